/*
 * Keeps the sessions in one hash behind a mutex. Open prunes expired entries, caps each user's
 * count and adds a new random id; Find drops an expired session only when it is looked up, and
 * only Touch renews its idle time.
 */
#include "standin/server/Sessions.h"

#include <QUuid>

QString TSessions::Open(qint64 AUserId)
{
    const QMutexLocker lock(&FMutex);
    // Expired sessions are dropped whenever a new one opens, so the table stays small.
    for (auto it = FSessions.begin(); it != FSessions.end();)
        it = Expired(*it) ? FSessions.erase(it) : std::next(it);
    int own = 0;
    auto leastRecent = FSessions.end();
    for (auto it = FSessions.begin(); it != FSessions.end(); ++it) {
        if (it->userId != AUserId)
            continue;
        ++own;
        if (leastRecent == FSessions.end() || it->lastUse < leastRecent->lastUse)
            leastRecent = it;
    }
    // Reached only with own at least 64, so leastRecent is one of the user's sessions; the one
    // used longest ago goes, and the new one keeps the count at 64.
    if (own >= MaxPerUser)
        FSessions.erase(leastRecent);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    FSessions.insert(id, TSession{AUserId, FClock()});
    return id;
}

std::optional<qint64> TSessions::Find(const QString& AId)
{
    const QMutexLocker lock(&FMutex);
    const auto it = FSessions.find(AId);
    if (it == FSessions.end())
        return std::nullopt;
    if (Expired(*it)) {
        FSessions.erase(it);
        return std::nullopt;
    }
    return it->userId;
}

void TSessions::Touch(const QString& AId)
{
    const QMutexLocker lock(&FMutex);
    const auto it = FSessions.find(AId);
    if (it != FSessions.end())
        it->lastUse = FClock();
}

void TSessions::Close(const QString& AId)
{
    const QMutexLocker lock(&FMutex);
    FSessions.remove(AId);
}
