#include "standin/server/ScopedTables.h"

#include "standin/server/AccessRules.h"
#include "standin/server/Sqlite.h"
#include "util/ZQError.h"

#include <algorithm>

namespace {

struct TScopedVtab : sqlite3_vtab
{
    TScopedTables* tables;
    const TScopedTables::TTable* table;
    qint64 rowEstimate = -1; // the largest rowid of the data table, read at the first plan
};

// About how many rows the data table holds: its largest rowid, which its b-tree gives at once. Plans need
// it to start a join from the small table (a few links, then each customer by id) rather than from
// thousands of customers, each looking for its links.
qint64 rowEstimate(TScopedVtab& AVtab)
{
    if (AVtab.rowEstimate >= 0)
        return AVtab.rowEstimate;
    AVtab.rowEstimate = 100000;
    sqlite3_stmt* statement = nullptr;
    const QByteArray sql = QStringLiteral("SELECT max(rowid) FROM \"%1\"").arg(AVtab.table->name).toUtf8();
    if (sqlite3_prepare_v2(AVtab.tables->DataDb().Handle(), sql.constData(), int(sql.size()), &statement,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        AVtab.rowEstimate = std::max<qint64>(1, sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
    return AVtab.rowEstimate;
}

struct TScopedCursor : sqlite3_vtab_cursor
{
    sqlite3_stmt* statement = nullptr;
    QList<int> equalColumns;
    bool atEnd = true;
};

TScopedVtab* vtabOf(sqlite3_vtab_cursor* ACursor)
{
    return static_cast<TScopedVtab*>(ACursor->pVtab);
}

void setError(sqlite3_vtab* AVtab, const QString& AText)
{
    sqlite3_free(AVtab->zErrMsg);
    AVtab->zErrMsg = sqlite3_mprintf("%s", AText.toUtf8().constData());
}

int connect(sqlite3* ADb, void* AClient, int AArgc, const char* const* AArgv, sqlite3_vtab** AVtab,
            char** AError)
{
    auto* tables = static_cast<TScopedTables*>(AClient);
    const TScopedTables::TTable* table = AArgc >= 3 ? tables->Table(QString::fromUtf8(AArgv[2])) : nullptr;
    if (!table) {
        *AError = sqlite3_mprintf("no such table");
        return SQLITE_ERROR;
    }
    QStringList columns;
    for (qsizetype i = 0; i < table->columns.size(); ++i)
        columns << QStringLiteral("\"%1\" %2").arg(table->columns[i], table->types[i]);
    const QByteArray schema =
        QStringLiteral("CREATE TABLE x(%1)").arg(columns.join(QLatin1Char(','))).toUtf8();
    const int status = sqlite3_declare_vtab(ADb, schema.constData());
    if (status != SQLITE_OK)
        return status;
    auto* vtab = new TScopedVtab{};
    vtab->tables = tables;
    vtab->table = table;
    *AVtab = vtab;
    return SQLITE_OK;
}

// A separate function for creating: a module whose create and connect are the same could also be used as a
// table-valued function under its own name.
int create(sqlite3* ADb, void* AClient, int AArgc, const char* const* AArgv, sqlite3_vtab** AVtab,
           char** AError)
{
    return connect(ADb, AClient, AArgc, AArgv, AVtab, AError);
}

int disconnect(sqlite3_vtab* AVtab)
{
    sqlite3_free(AVtab->zErrMsg);
    delete static_cast<TScopedVtab*>(AVtab);
    return SQLITE_OK;
}

// Equality constraints of the plain binary collation go down to the data connection, where its indexes
// serve them (a join on id becomes a lookup); SQLite checks every constraint again itself.
int bestIndex(sqlite3_vtab* AVtab, sqlite3_index_info* AInfo)
{
    QByteArray columns;
    int arguments = 0;
    bool byId = false;
    for (int i = 0; i < AInfo->nConstraint; ++i) {
        const auto& constraint = AInfo->aConstraint[i];
        const char* collation = sqlite3_vtab_collation(AInfo, i);
        if (!constraint.usable || constraint.op != SQLITE_INDEX_CONSTRAINT_EQ || constraint.iColumn < 0 ||
            (collation && sqlite3_stricmp(collation, "BINARY") != 0))
            continue;
        AInfo->aConstraintUsage[i].argvIndex = ++arguments;
        AInfo->aConstraintUsage[i].omit = 0;
        columns += QByteArray::number(constraint.iColumn) + ',';
        byId = byId || static_cast<TScopedVtab*>(AVtab)->table->columns.value(constraint.iColumn) ==
                           QLatin1String("id");
    }
    AInfo->idxStr = sqlite3_mprintf("%s", columns.constData());
    AInfo->needToFreeIdxStr = 1;
    // Each equality is taken to keep a tenth of the rows, an id one row.
    qint64 rows = rowEstimate(*static_cast<TScopedVtab*>(AVtab));
    for (int i = 0; i < arguments; ++i)
        rows = std::max<qint64>(1, rows / 10);
    AInfo->estimatedRows = byId ? 1 : rows;
    AInfo->estimatedCost = byId ? 1.0 : double(rows) + (arguments > 0 ? 10.0 : 0.0);
    if (byId)
        AInfo->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** ACursor)
{
    *ACursor = new TScopedCursor;
    return SQLITE_OK;
}

void release(TScopedCursor* ACursor)
{
    if (!ACursor->statement)
        return;
    TScopedVtab* vtab = vtabOf(ACursor);
    vtab->tables->GiveBack(*vtab->table, ACursor->equalColumns, ACursor->statement);
    ACursor->statement = nullptr;
}

int close(sqlite3_vtab_cursor* ACursor)
{
    auto* cursor = static_cast<TScopedCursor*>(ACursor);
    release(cursor);
    delete cursor;
    return SQLITE_OK;
}

int step(TScopedCursor* ACursor)
{
    const int status = sqlite3_step(ACursor->statement);
    ACursor->atEnd = status != SQLITE_ROW;
    if (status == SQLITE_ROW || status == SQLITE_DONE)
        return SQLITE_OK;
    setError(ACursor->pVtab, QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(ACursor->statement))));
    return status;
}

int filter(sqlite3_vtab_cursor* ACursor, int, const char* AIndexText, int AArgc, sqlite3_value** AArgv)
{
    auto* cursor = static_cast<TScopedCursor*>(ACursor);
    TScopedVtab* vtab = vtabOf(ACursor);
    release(cursor);
    cursor->equalColumns.clear();
    for (const QByteArray& column : QByteArray(AIndexText ? AIndexText : "").split(',')) {
        if (!column.isEmpty())
            cursor->equalColumns << column.toInt();
    }
    QString error;
    cursor->statement = vtab->tables->Borrow(*vtab->table, cursor->equalColumns, error);
    if (!cursor->statement) {
        setError(vtab, error);
        return SQLITE_ERROR;
    }
    for (int i = 0; i < AArgc; ++i)
        sqlite3_bind_value(cursor->statement, i + 1, AArgv[i]);
    return step(cursor);
}

int next(sqlite3_vtab_cursor* ACursor)
{
    return step(static_cast<TScopedCursor*>(ACursor));
}

int eof(sqlite3_vtab_cursor* ACursor)
{
    return static_cast<TScopedCursor*>(ACursor)->atEnd;
}

// Each value by its own type rather than as a copied value: sqlite3_result_value allocates anew for every
// text, where a text given as transient goes into the buffer the result holds from the row before. A text
// is taken as its bytes, without the terminator sqlite3_column_text would add to it first.
int column(sqlite3_vtab_cursor* ACursor, sqlite3_context* AContext, int AColumn)
{
    sqlite3_value* value = sqlite3_column_value(static_cast<TScopedCursor*>(ACursor)->statement, AColumn);
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        sqlite3_result_null(AContext);
        break;
    case SQLITE_INTEGER:
        sqlite3_result_int64(AContext, sqlite3_value_int64(value));
        break;
    case SQLITE_FLOAT:
        sqlite3_result_double(AContext, sqlite3_value_double(value));
        break;
    case SQLITE_TEXT: {
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
        const int size = sqlite3_value_bytes(value);
        sqlite3_result_text64(AContext, size > 0 ? bytes : "", sqlite3_uint64(size), SQLITE_TRANSIENT,
                              SQLITE_UTF8); // an empty text has no bytes, and none would be a null
        break;
    }
    default: // a blob, which no table holds as the server writes them
        sqlite3_result_value(AContext, value);
    }
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* ACursor, sqlite_int64* ARowid)
{
    *ARowid = sqlite3_column_int64(static_cast<TScopedCursor*>(ACursor)->statement, 0);
    return SQLITE_OK;
}

sqlite3_module scopedModule()
{
    sqlite3_module module{};
    module.xCreate = create;
    module.xConnect = connect;
    module.xBestIndex = bestIndex;
    module.xDisconnect = disconnect;
    module.xDestroy = disconnect;
    module.xOpen = open;
    module.xClose = close;
    module.xFilter = filter;
    module.xNext = next;
    module.xEof = eof;
    module.xColumn = column;
    module.xRowid = rowid;
    return module; // no xUpdate: the tables are read-only
}

const sqlite3_module ScopedModule = scopedModule();

QString keyOf(const TScopedTables::TTable& ATable, const QList<int>& AEqualColumns)
{
    QString key = ATable.name;
    for (const int column : AEqualColumns)
        key += QLatin1Char(',') + QString::number(column);
    return key;
}

} // namespace

TScopedTables::TScopedTables(TSqliteDb& AData)
    : FData(AData), FQueryDb(std::make_unique<TSqliteDb>(QStringLiteral(":memory:")))
{
    for (const QString& name : AccessRules::ReadableTables()) {
        TTable table{name, {}, {}};
        TSqliteStatement info(FData,
                              QStringLiteral("SELECT name, type FROM pragma_table_info('%1')").arg(name));
        while (info.Step()) {
            table.columns << info.Text(0);
            table.types << info.Text(1);
        }
        if (table.columns.value(0) != QLatin1String("id"))
            throw EZQError(QStringLiteral("the table %1 does not begin with its id").arg(name));
        FTables << table;
    }
    if (sqlite3_create_module_v2(FQueryDb->Handle(), "zqscoped", &ScopedModule, this, nullptr) != SQLITE_OK)
        throw EZQError(FQueryDb->ErrorText());
    for (const TTable& table : std::as_const(FTables))
        FQueryDb->Exec(QStringLiteral("CREATE VIRTUAL TABLE temp.%1 USING zqscoped").arg(table.name));
}

TScopedTables::~TScopedTables()
{
    FQueryDb.reset(); // closes the virtual tables' cursors before their statements go
    DropStatements();
}

void TScopedTables::DropStatements()
{
    for (const QList<sqlite3_stmt*>& statements : std::as_const(FIdle)) {
        for (sqlite3_stmt* statement : statements)
            sqlite3_finalize(statement);
    }
    FIdle.clear();
}

void TScopedTables::SetUser(const TServerUser& AUser)
{
    if (AUser.id == FUser.id && AUser.orgaId == FUser.orgaId && AUser.rights == FUser.rights)
        return;
    DropStatements();
    FUser = AUser;
}

const TScopedTables::TTable* TScopedTables::Table(const QString& AName) const
{
    for (const TTable& table : FTables) {
        if (table.name == AName)
            return &table;
    }
    return nullptr;
}

sqlite3_stmt* TScopedTables::Borrow(const TTable& ATable, const QList<int>& AEqualColumns, QString& AError)
{
    QList<sqlite3_stmt*>& idle = FIdle[keyOf(ATable, AEqualColumns)];
    if (!idle.isEmpty())
        return idle.takeLast();
    QStringList selected;
    for (const QString& column : ATable.columns)
        selected << AccessRules::ColumnExpression(FUser, ATable.name, column);
    QString sql =
        QStringLiteral("SELECT %1 FROM main.%2 WHERE (%3)")
            .arg(selected.join(QLatin1Char(',')), ATable.name, AccessRules::RowCondition(FUser, ATable.name));
    for (qsizetype i = 0; i < AEqualColumns.size(); ++i)
        sql += QStringLiteral(" AND \"%1\"=?%2").arg(ATable.columns.value(AEqualColumns[i])).arg(i + 1);
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(FData.Handle(), utf8.constData(), int(utf8.size()), &statement, nullptr) !=
        SQLITE_OK) {
        AError = FData.ErrorText();
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

void TScopedTables::GiveBack(const TTable& ATable, const QList<int>& AEqualColumns, sqlite3_stmt* AStatement)
{
    sqlite3_reset(AStatement);
    sqlite3_clear_bindings(AStatement);
    FIdle[keyOf(ATable, AEqualColumns)].append(AStatement);
}
