#pragma once

#include "standin/server/HttpMessage.h"
#include "standin/server/LoginThrottle.h"
#include "standin/server/ReadQuery.h"
#include "standin/server/Sessions.h"

#include <QThread>
#include <QThreadStorage>
#include <atomic>
#include <functional>

// The REST methods of the central server: TFFunctionsMain and TFFunctionsDatabase with basic
// authentication, sessions in the "Pragma" header and JSON answers (docs/protocol.md). Handle may run on
// many threads at once; each thread has connections of its own to the database.
class TRestService
{
public:
    TRestService(const QString& ADatabasePath, int ASessionIdleSeconds, const TQueryLimits& ALimits);
    // Closes the connections of the calling thread; those of other threads close when their thread ends.
    ~TRestService();

    // Sends the head of an answer whose body follows while it is made, through the response's stream.
    using TStartAnswer = std::function<void(const THttpResponse& AHead)>;

    // The answer to one request. Never throws. A large table is streamed when AStart is given: then the
    // head has gone through AStart and the returned answer is void.
    THttpResponse Handle(const THttpRequest& ARequest, const TStartAnswer& AStart = {});
    // Whether a request's head names a user with the right password (and, with a session, that session's
    // user); a wrong password counts as a guess. Asked before a large body is read.
    bool Admits(const THttpRequest& AHead);
    // Makes running statements end at once and later ones refuse; for the end of the server.
    void Stop() { FStopping = true; }
    // The pool whose threads run the requests: one that waits for a long statement's turn counts as free.
    void SetWorkers(QThreadPool* AWorkers) { FLongStatements.SetWorkers(AWorkers); }

    // The most characters of a text that postError keeps, and the most rows the error log keeps for one
    // user.
    static constexpr int MaxErrorTextChars = 4000;
    static constexpr int MaxErrorLogRowsPerUser = 1000;
    // The most that a posted change log may inflate to.
    static constexpr qsizetype MaxChangeLogBytes = 16 * 1024 * 1024;
    // A table's text up to this size is sent whole, so that a statement refused within it is answered
    // with its reason; a larger one is sent while its rows are read (a later refusal cuts the answer off).
    static constexpr qsizetype StreamAfterBytes = 256 * 1024;

private:
    struct TAnswer;
    struct TThreadDatabases;
    TThreadDatabases& Databases();
    struct TStreaming;
    TAnswer Dispatch(const THttpRequest& ARequest, TStreaming& AStreaming);
    TAnswer Call(const TServerUser& AUser, const QString& AMethod, const QStringList& AArguments,
                 const QByteArray& ABody, TStreaming& AStreaming);
    TAnswer OneTable(const TServerUser& AUser, const QString& ATable, const QString& ASql,
                     TStreaming& AStreaming);
    QList<QPair<QByteArray, QByteArray>> Headers(const QString& ASession) const;
    std::optional<TServerUser> LoadUser(const QString& ACondition, const QVariant& AKey,
                                        const QString& AEmail, const QString& APassword);

    QString FDatabasePath;
    TQueryLimits FLimits;
    TSessions FSessions;
    TLoginThrottle FThrottle;
    std::atomic_bool FStopping = false;
    // Long statements share half the processor (at least one core), so that short requests keep the rest.
    TLongStatementTurns FLongStatements{std::max(1, QThread::idealThreadCount() / 2)};
    QThreadStorage<TThreadDatabases*> FDatabases;
};
