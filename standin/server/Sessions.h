#pragma once

#include "util/SteadyClock.h"

#include <QHash>
#include <QMutex>
#include <optional>

// The open sessions and the user each belongs to, shared by all request threads. A session only names its
// user: every request proves again that it comes from him (RestService). A session ends when it has been
// idle longer than the idle time, or when its user opens more than MaxPerUser: the least recently used
// gives way, so requests without a session cannot fill the table.
class TSessions
{
public:
    explicit TSessions(int AIdleSeconds, TSteadyClock AClock = SteadyMilliseconds)
        : FIdleMilliseconds(qint64(AIdleSeconds) * 1000), FClock(std::move(AClock))
    {
    }

    // More than a user's programs on a few machines keep open at once.
    static constexpr int MaxPerUser = 64;

    QString Open(qint64 AUserId);
    // The user of a live session, without touching it; none for an unknown or expired one, which is then
    // gone.
    std::optional<qint64> Find(const QString& AId);
    // Restarts the session's idle time.
    void Touch(const QString& AId);
    void Close(const QString& AId);
    qint64 IdleMilliseconds() const { return FIdleMilliseconds; }

private:
    struct TSession
    {
        qint64 userId;
        qint64 lastUse; // by the clock
    };

    bool Expired(const TSession& ASession) const { return FClock() - ASession.lastUse > FIdleMilliseconds; }

    const qint64 FIdleMilliseconds;
    const TSteadyClock FClock;
    QMutex FMutex;
    QHash<QString, TSession> FSessions;
};
