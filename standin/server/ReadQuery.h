#pragma once

#include "platform/data/DataSetEncoder.h"
#include "platform/data/FieldDef.h"
#include "standin/server/LongStatementTurns.h"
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
    TReadQuery(TSqliteDb& AData, const TQueryLimits& ALimits, const std::atomic_bool& AStopping,
               TLongStatementTurns& ATurns);

    // The packet of the rows the statement selects, streamed from SQLite. A column taken from another
    // table than ATable, or computed, is marked joined, the id of ATable as its key; a computed column is
    // typed by its first row's value. With a sink, the packet goes out through it in pieces of
    // PieceBytes while the rows are read, and the rest is returned; the time the sink waits for its reader
    // does not count against the statement's bound.
    QByteArray Run(const TServerUser& AUser, const QString& ATable, const QString& ASql,
                   const PacketCodec::TDataSetEncoder::TPieceSink& ASink = {});

    static constexpr qsizetype PieceBytes = 48 * 1024; // compressed: 64 KiB of base64

private:
    QByteArray Encode(sqlite3_stmt* AStatement, const QString& ATable,
                      const PacketCodec::TDataSetEncoder::TPieceSink& ASink);

    TScopedTables FTables;
    TQueryLimits FLimits;
    const std::atomic_bool& FStopping;
    TLongStatementTurns& FTurns;
    QByteArray FDeniedFunction; // the function the authorizer refused while preparing
};
