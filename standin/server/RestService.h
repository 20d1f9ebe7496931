#pragma once

#include "standin/server/HttpMessage.h"
#include "standin/server/LoginThrottle.h"
#include "standin/server/ReadQuery.h"
#include "standin/server/Sessions.h"

#include <QThreadStorage>
#include <atomic>

// The REST methods of the central server: TFFunctionsMain and TFFunctionsDatabase with basic
// authentication, sessions in the "Pragma" header and JSON answers (docs/protocol.md). Handle may run on
// many threads at once; each thread has connections of its own to the database.
class TRestService
{
public:
    TRestService(const QString& ADatabasePath, int ASessionIdleSeconds, const TQueryLimits& ALimits);
    // Closes the connections of the calling thread; those of other threads close when their thread ends.
    ~TRestService();

    // The answer to one request. Never throws.
    THttpResponse Handle(const THttpRequest& ARequest);
    // Whether a request's head names a user with the right password (and, with a session, that session's
    // user); a wrong password counts as a guess. Asked before a large body is read.
    bool Admits(const THttpRequest& AHead);
    // Makes running statements end at once and later ones refuse; for the end of the server.
    void Stop() { FStopping = true; }

    // The most characters of a text that postError keeps, and the most rows the error log keeps for one
    // user.
    static constexpr int MaxErrorTextChars = 4000;
    static constexpr int MaxErrorLogRowsPerUser = 1000;
    // The most that a posted change log may inflate to.
    static constexpr qsizetype MaxChangeLogBytes = 16 * 1024 * 1024;

private:
    struct TAnswer;
    struct TThreadDatabases;
    TThreadDatabases& Databases();
    TAnswer Dispatch(const THttpRequest& ARequest);
    TAnswer Call(const TServerUser& AUser, const QString& AMethod, const QStringList& AArguments,
                 const QByteArray& ABody);
    std::optional<TServerUser> LoadUser(const QString& ACondition, const QVariant& AKey,
                                        const QString& AEmail, const QString& APassword);

    QString FDatabasePath;
    TQueryLimits FLimits;
    TSessions FSessions;
    TLoginThrottle FThrottle;
    std::atomic_bool FStopping = false;
    QThreadStorage<TThreadDatabases*> FDatabases;
};
