#pragma once

#include "platform/data/FieldDef.h"
#include "standin/server/ScopedTables.h"

#include <QByteArray>
#include <atomic>

class TSqliteDb;

// The bounds of one client statement; beyond them it is refused.
struct TQueryLimits
{
    int seconds = 10;
    qint64 rows = 1000000;
    qint64 answerBytes = 64 * 1024 * 1024; // the packet before compression
};

// Runs a client's SQL text: exactly one read-only SELECT over the user's scoped tables, within the limits.
// Anything else raises EZQError and has no effect. One instance per thread: it owns its connections'
// state while a statement runs.
class TReadQuery
{
public:
    TReadQuery(TSqliteDb& AData, const TQueryLimits& ALimits, const std::atomic_bool& AStopping);

    // The packet of the rows the statement selects, streamed from SQLite. A column taken from another
    // table than ATable, or computed, is marked joined, the id of ATable as its key; a computed column is
    // typed by its first row's value.
    QByteArray Run(const TServerUser& AUser, const QString& ATable, const QString& ASql);

private:
    QByteArray Encode(sqlite3_stmt* AStatement, const QString& ATable);

    TScopedTables FTables;
    TQueryLimits FLimits;
    const std::atomic_bool& FStopping;
    QByteArray FDeniedFunction; // the function the authorizer refused while preparing
};
