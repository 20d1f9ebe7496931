#pragma once

#include <QString>

// The logged-in organisation user a request acts for.
struct TServerUser
{
    qint64 id = 0;
    qint64 orgaId = 0;
    QString email;
    QString rights; // one of the seven right names in upper case, or empty for none

    // The maker's own staff (the four rights that begin with ZQXT); they work for every organisation.
    bool IsStaff() const;
    // Whether the user's right reaches ARequired (a canonical name). The server states the chain itself,
    // apart from the client's, so that one mistake cannot pass on both sides.
    bool Reaches(const QString& ARequired) const;
};

// The right name that a stored rights value stands for: one of the seven names, letter case aside (ASCII
// letters only); empty for anything else, which grants no right.
QString CanonicalRight(const QString& AStored);
