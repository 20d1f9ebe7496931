#include "standin/server/ReadQuery.h"

#include "platform/data/PacketCodec.h"
#include "standin/server/Sqlite.h"
#include "util/ZQError.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSet>
#include <cstring>

namespace {

const QString Refused = QStringLiteral("Die Abfrage wurde abgelehnt: ");

// The functions a client's reads need. Every other one is refused: one call of a function runs without
// the statement's time bound (instr of two long texts is quadratic), and some hand out addresses
// (fts3_tokenizer) or build huge values (printf, zeroblob, randomblob, replace).
const QSet<QByteArray> AllowedFunctions = {
    "count",    "min",       "max",      "sum",   "total", "avg",    "group_concat", "coalesce",
    "ifnull",   "nullif",    "iif",      "lower", "upper", "length", "substr",       "substring",
    "trim",     "ltrim",     "rtrim",    "abs",   "round", "typeof", "date",         "time",
    "datetime", "julianday", "strftime", "like",  "char",  "unicode"};

// The query connection holds nothing but the scoped tables; this keeps a statement to reading them with
// the functions above. ADenied receives the name of a refused function.
int authorize(void* ADenied, int AAction, const char* AThird, const char* AFourth, const char*, const char*)
{
    switch (AAction) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        return AThird && (qstrnicmp(AThird, "sqlite_", 7) == 0 || qstrnicmp(AThird, "pragma_", 7) == 0)
                   ? SQLITE_DENY
                   : SQLITE_OK;
    case SQLITE_FUNCTION:
        if (AFourth && AllowedFunctions.contains(QByteArray(AFourth).toLower()))
            return SQLITE_OK;
        *static_cast<QByteArray*>(ADenied) = AFourth ? QByteArray(AFourth) : QByteArray();
        return SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

TFieldType typeOfDeclaration(const char* ADeclared)
{
    const QByteArray declared = QByteArray(ADeclared).toUpper();
    if (declared.contains("BOOL"))
        return TFieldType::Boolean;
    if (declared.contains("DATE") || declared.contains("TIME"))
        return TFieldType::DateTime;
    if (declared.contains("INT"))
        return TFieldType::Integer;
    return TFieldType::Text;
}

// Stops a statement on both connections once its time is up or the server is ending. A statement that
// has run a while runs only in its turn, a slice at a time; the time it waits for a turn or for the reader
// of its answer is not its own.
class TBudget
{
public:
    TBudget(TSqliteDb& AQuery, TSqliteDb& AData, int ASeconds, const std::atomic_bool& AStopping,
            TLongStatementTurns& ATurns)
        : FQuery(AQuery), FData(AData), FDeadline(qint64(ASeconds) * 1000), FStopping(AStopping),
          FTurns(ATurns)
    {
        FRunning.start();
        sqlite3_progress_handler(FQuery.Handle(), 1000, &TBudget::Check, this);
        sqlite3_progress_handler(FData.Handle(), 1000, &TBudget::Check, this);
    }
    ~TBudget()
    {
        sqlite3_progress_handler(FQuery.Handle(), 0, nullptr, nullptr);
        sqlite3_progress_handler(FData.Handle(), 0, nullptr, nullptr);
        Pause();
    }
    TBudget(const TBudget&) = delete;
    TBudget& operator=(const TBudget&) = delete;

    // Moves the end on by time that was not the statement's own.
    void Extend(qint64 AMilliseconds)
    {
        FDeadline = QDeadlineTimer(FDeadline.remainingTime() + AMilliseconds);
    }

    // Around a wait for something else (the answer's reader): the turn is free meanwhile.
    void Pause()
    {
        if (FHasTurn)
            FTurns.Give();
        FHasTurn = false;
    }
    void Resume()
    {
        if (FLong && !FHasTurn) {
            Extend(FTurns.Take());
            FHasTurn = true;
            FSlice.start();
        }
    }

    // Why the statement was stopped; empty when it was not.
    QString Reason(int ASeconds) const
    {
        if (FStopping)
            return QStringLiteral("der Server wird beendet.");
        if (FDeadline.hasExpired())
            return QStringLiteral("sie dauert länger als %1 Sekunden.").arg(ASeconds);
        return {};
    }

private:
    static int Check(void* ABudget)
    {
        auto* budget = static_cast<TBudget*>(ABudget);
        if (budget->FStopping || budget->FDeadline.hasExpired())
            return 1;
        budget->TakeTurns();
        return 0;
    }

    void TakeTurns()
    {
        if (!FLong && FRunning.elapsed() >= LongAfterMilliseconds) {
            FLong = true;
            Resume();
        } else if (FHasTurn && FSlice.elapsed() >= SliceMilliseconds) {
            Pause();
            Resume();
        }
    }

    // A statement that has run this long takes turns; a turn lasts a slice.
    static constexpr qint64 LongAfterMilliseconds = 100;
    static constexpr qint64 SliceMilliseconds = 20;

    TSqliteDb& FQuery;
    TSqliteDb& FData;
    QDeadlineTimer FDeadline;
    const std::atomic_bool& FStopping;
    TLongStatementTurns& FTurns;
    QElapsedTimer FRunning;
    QElapsedTimer FSlice;
    bool FLong = false;    // takes turns
    bool FHasTurn = false; // and has one now
};

// One snapshot of the data for all tables of a statement.
class TReadTransaction
{
public:
    explicit TReadTransaction(TSqliteDb& AData) : FData(AData) { FData.Exec(QStringLiteral("BEGIN")); }
    ~TReadTransaction() { sqlite3_exec(FData.Handle(), "ROLLBACK", nullptr, nullptr, nullptr); }
    TReadTransaction(const TReadTransaction&) = delete;
    TReadTransaction& operator=(const TReadTransaction&) = delete;

private:
    TSqliteDb& FData;
};

} // namespace

TReadQuery::TReadQuery(TSqliteDb& AData, const TQueryLimits& ALimits, const std::atomic_bool& AStopping,
                       TLongStatementTurns& ATurns)
    : FTables(AData), FLimits(ALimits), FStopping(AStopping), FTurns(ATurns)
{
    sqlite3* query = FTables.QueryDb().Handle();
    // A stored text is at most 1 MiB; a value made in a statement may be twice that. LIKE on it then
    // stays within a second or two however the pattern reads.
    sqlite3_limit(query, SQLITE_LIMIT_LENGTH, 2 * 1024 * 1024);
    sqlite3_limit(query, SQLITE_LIMIT_SQL_LENGTH, 1024 * 1024);
    sqlite3_limit(query, SQLITE_LIMIT_ATTACHED, 0);
    // LIKE compares in time of the text's length times the pattern's: short patterns keep it bounded.
    sqlite3_limit(query, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 256);
    sqlite3_db_config(query, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_set_authorizer(query, authorize, &FDeniedFunction);
}

QByteArray TReadQuery::Run(const TServerUser& AUser, const QString& ATable, const QString& ASql,
                           const PacketCodec::TDataSetEncoder::TPieceSink& ASink)
{
    FTables.SetUser(AUser);
    TSqliteDb& query = FTables.QueryDb();
    const TReadTransaction snapshot(FTables.DataDb()); // ends after the statement, which reads in it
    const QByteArray sql = ASql.toUtf8();
    sqlite3_stmt* prepared = nullptr;
    const char* tail = nullptr;
    FDeniedFunction.clear();
    if (sqlite3_prepare_v2(query.Handle(), sql.constData(), int(sql.size()), &prepared, &tail) != SQLITE_OK)
        throw EZQError(Refused + (FDeniedFunction.isEmpty()
                                      ? query.ErrorText()
                                      : QStringLiteral("die Funktion %1 ist nicht erlaubt.")
                                            .arg(QString::fromUtf8(FDeniedFunction))));
    if (!prepared)
        throw EZQError(QStringLiteral("Die Abfrage ist leer."));
    TSqliteStatement statement(query, prepared);
    // EXPLAIN shows the engine's inner workings, heap addresses among them.
    if (sqlite3_stmt_isexplain(prepared))
        throw EZQError(Refused + QStringLiteral("EXPLAIN ist nicht erlaubt."));

    sqlite3_stmt* second = nullptr;
    const int secondStatus =
        sqlite3_prepare_v2(query.Handle(), tail, int(sql.constData() + sql.size() - tail), &second, nullptr);
    sqlite3_finalize(second);
    if (secondStatus != SQLITE_OK || second)
        throw EZQError(Refused + QStringLiteral("nur eine einzelne SELECT-Anweisung ist erlaubt."));
    if (!sqlite3_stmt_readonly(prepared))
        throw EZQError(Refused + QStringLiteral("nur lesende Anweisungen sind erlaubt."));

    TBudget budget(query, FTables.DataDb(), FLimits.seconds, FStopping, FTurns);
    PacketCodec::TDataSetEncoder::TPieceSink timedSink;
    if (ASink) {
        timedSink = [&](QByteArray ABase64) {
            budget.Pause();
            QElapsedTimer waiting;
            waiting.start();
            ASink(std::move(ABase64));
            budget.Extend(waiting.elapsed());
            budget.Resume();
        };
    }
    try {
        return Encode(prepared, ATable, timedSink);
    } catch (const EZQError&) {
        const QString reason = budget.Reason(FLimits.seconds);
        if (!reason.isEmpty())
            throw EZQError(Refused + reason);
        throw;
    }
}

QByteArray TReadQuery::Encode(sqlite3_stmt* AStatement, const QString& ATable,
                              const PacketCodec::TDataSetEncoder::TPieceSink& ASink)
{
    const auto step = [&] {
        const int status = sqlite3_step(AStatement);
        if (status != SQLITE_ROW && status != SQLITE_DONE)
            throw EZQError(Refused + QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(AStatement))));
        return status == SQLITE_ROW;
    };
    bool hasRow = step();
    TFieldDefs fields;
    for (int i = 0; i < sqlite3_column_count(AStatement); ++i) {
        TFieldDef field;
        field.name = QString::fromUtf8(sqlite3_column_name(AStatement, i));
        const char* table = sqlite3_column_table_name(AStatement, i);
        const char* column = sqlite3_column_origin_name(AStatement, i);
        const bool ownColumn = table && QString::fromUtf8(table).compare(ATable, Qt::CaseInsensitive) == 0;
        field.joined = !ownColumn;
        field.key = ownColumn && column && qstrcmp(column, "id") == 0;
        const char* declaration = sqlite3_column_decltype(AStatement, i);
        field.type = declaration ? typeOfDeclaration(declaration)
                     : hasRow && sqlite3_column_type(AStatement, i) == SQLITE_INTEGER ? TFieldType::Integer
                                                                                      : TFieldType::Text;
        fields << field;
    }

    PacketCodec::TDataSetEncoder encoder(fields, ASink, PieceBytes);
    qint64 rows = 0;
    for (; hasRow; hasRow = step()) {
        if (++rows > FLimits.rows)
            throw EZQError(Refused + QStringLiteral("sie liefert mehr als %1 Zeilen.").arg(FLimits.rows));
        for (int i = 0; i < fields.size(); ++i) {
            sqlite3_value* value = sqlite3_column_value(AStatement, i);
            switch (sqlite3_value_type(value)) {
            case SQLITE_NULL:
                encoder.AddNull();
                break;
            case SQLITE_INTEGER:
                if (fields[i].type == TFieldType::Boolean)
                    encoder.AddBoolean(sqlite3_value_int64(value) != 0);
                else
                    encoder.AddInteger(sqlite3_value_int64(value));
                break;
            default: {
                // The bytes as they are: a text needs no terminator here, which the scoped tables' values
                // do not carry (adding one would grow each of them anew). The database's texts are UTF-8.
                const auto* text = static_cast<const char*>(sqlite3_value_blob(value));
                const QByteArrayView utf8(text, sqlite3_value_bytes(value));
                if (fields[i].type == TFieldType::DateTime)
                    encoder.AddDateTime(utf8);
                else
                    encoder.AddText(utf8);
            }
            }
        }
        encoder.EndRow();
        if (encoder.Size() > FLimits.answerBytes)
            throw EZQError(Refused + QStringLiteral("die Antwort wird größer als %1 MiB.")
                                         .arg(FLimits.answerBytes / (1024 * 1024)));
    }
    return encoder.Finish();
}
