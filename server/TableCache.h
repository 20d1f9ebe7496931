#pragma once

#include "platform/data/Containers.h"
#include "platform/data/DataTable.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class THttpBodySink;
class TServerSession;
struct TRestOutcome;
struct TRestRequest;

// The descriptor of one in-memory table: the query and order of its last load.
struct TMemTable
{
    QString FName;
    QString FSQL;
    QString FOrder;
};

// One load of a table: the server table's name, the query and the order.
struct TTableLoad
{
    QString table;
    QString sql;
    QString order;

    bool operator==(const TTableLoad&) const = default;
};

// One in-memory table ("mt" + name) per server table, loaded through the session from SQL texts. Each
// table remembers the query and order of its last load, so that it can be loaded again.
class TTableCache
{
public:
    // A row to find again after a load: a column and its value.
    struct TRowKey
    {
        QString field;
        QVariant value;
    };

    // The tables belong to ATableOwner.
    TTableCache(TServerSession& ASession, QObject* ATableOwner);

    // The table of that server table name (any case); throws EZQError for an unknown name.
    TDataTable& Table(const QString& ATablename);
    // A table by its own name ("mt…"), case ignored; null when there is none.
    TDataTable* FindComponent(const QString& AName) const;
    const QList<TDataTable*>& Tables() const { return FTables; }
    const QList<TMemTable>& MemTableList() const { return FMemTableList; }
    TMemTable* Descriptor(const QString& AName);

    // Loads the rows of ASQL in the order AOrderBY and makes the first of the rows named by AKeep current
    // that is there (else the first row); then the table's after-scroll hook runs once. The table stays as
    // it was when the rows cannot be had.
    void Load(const QString& ATablename, const QString& ASQL, const QString& AOrderBY,
              const QList<TRowKey>& AKeep = {});
    // Loads the tables as Load does, their answers asked for together: one round trip for all of them. A
    // load that fails leaves its table as it was and the others loaded; the first failure is raised.
    // AOthers go in the same round trip; their outcomes are given back, for the caller to judge.
    QList<TRestOutcome> LoadTogether(const QList<TTableLoad>& ALoads,
                                     const QList<TRestRequest>& AOthers = {});
    // Asks for the loads' answers now, without waiting: the next LoadTogether of the same loads takes
    // them (see TRestConnection::SendAhead).
    void SendAhead(const QList<TTableLoad>& ALoads);
    // Loads the table anew with its last query and order, keeping the current row by its id where it is
    // still there.
    void Refresh(const QString& ATablename);
    // The rows of ASQL, without loading them into the table.
    TDataSetRows Rows(const QString& ATablename, const QString& ASQL);
    // Takes every table's hooks of the page left and its filters away.
    void ResetFunctions();

    // The id of the current row; null when there is none.
    static QVariant CurrentId(const TDataTable& ATable);

    // Above this many bytes of rows, a table's rows go before the answer that replaces them is decoded,
    // rather than stay beside its rows and double the memory.
    static constexpr qsizetype ReplaceBeforeDecodingBytes = 16 * 1024 * 1024;

private:
    // One table's answer as its load reads it: decoded while it arrives, or gathered first for a table
    // whose rows are to make way before it is decoded.
    class TTableAnswer;

    // The answer to ASQL handed to the sink ANewSink gives for each call. The session is tested only when
    // the server or the way to it refuses the call: then an expired session is renewed and the call made
    // once more, and an unreachable server or a refused login raise the user's words, as a test before
    // every load did, with half the round trips.
    void Fetch(const QString& ATablename, const QString& ASQL,
               const std::function<THttpBodySink&()>& ANewSink);
    // The same for several loads at once; AAnswers hold their answers.
    QList<TRestOutcome> FetchTogether(const QList<TTableLoad>& ALoads, const QList<TRestRequest>& AOthers,
                                      std::vector<std::unique_ptr<TTableAnswer>>& AAnswers,
                                      QList<TRestOutcome>& AOtherOutcomes);
    // Puts the rows of AAnswer into the load's table; its rows stay when the answer has none to give.
    void Replace(const TTableLoad& ALoad, TTableAnswer& AAnswer, const QList<TRowKey>& AKeep);
    void Apply(const TTableLoad& ALoad, TDecodedDataSetList& AAnswer, const QList<TRowKey>& AKeep);

    // Loads asked for by SendAhead: their answers and the requests that read into them.
    struct TLoadsAhead
    {
        QList<TTableLoad> loads;
        std::vector<std::unique_ptr<TTableAnswer>> answers;
        QList<TRestRequest> requests;
    };
    // The requests for ALoads, each reading into a new answer of AAnswers.
    QList<TRestRequest> Requests(const QList<TTableLoad>& ALoads,
                                 std::vector<std::unique_ptr<TTableAnswer>>& AAnswers);

    TServerSession& FSession;
    std::shared_ptr<TLoadsAhead> FAhead;
    QList<TDataTable*> FTables;
    QList<TMemTable> FMemTableList;
};
