#include "standin/server/ChangeApplier.h"

#include "model/ZQParams.h"
#include "standin/server/AccessRules.h"
#include "standin/server/Schema.h"
#include "standin/server/Sqlite.h"
#include "util/ZQError.h"

#include <QDateTime>

namespace {

// What a user who is no administrator may change in his own account.
const QStringList OwnAccountColumns = {"email", "name", "password", "chachedupdateid", "changeddate"};

void require(const QString& AReason)
{
    if (!AReason.isEmpty())
        throw EZQError(AReason);
}

// Every post writes a new change id into its row, so it tells nothing about which columns changed.
const QString ChangeIdColumn = QStringLiteral("chachedupdateid");

const QString ChangedMeanwhile =
    QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert. Bitte die Ansicht "
                   "aktualisieren und die Änderung erneut eingeben.");
// A row that is gone and a row the user may not see get the same answer: nobody learns which ids exist
// in other organisations.
const QString DeletedMeanwhile = QStringLiteral(
    "Der Datensatz wurde inzwischen von einem anderen Benutzer gelöscht oder ist für Sie nicht "
    "zugänglich. Bitte die Ansicht aktualisieren.");

// Whether a stored value is the one the client loaded: the same moment for a date, the same number, the
// same text. No value and the empty text are alike, as the client's edits do not tell them apart.
bool sameValue(const QVariant& AStored, const QVariant& AOriginal)
{
    switch (AOriginal.typeId()) {
    case QMetaType::QDateTime:
        return !AStored.isNull() &&
               QDateTime::fromString(AStored.toString(), Qt::ISODateWithMs) == AOriginal.toDateTime();
    case QMetaType::Bool:
        return !AStored.isNull() && (AStored.toLongLong() != 0) == AOriginal.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong: {
        bool ok = false;
        const qint64 stored = AStored.toLongLong(&ok);
        return ok && stored == AOriginal.toLongLong();
    }
    case QMetaType::Double:
        return !AStored.isNull() && AStored.toDouble() == AOriginal.toDouble();
    default:
        return AStored.toString() == AOriginal.toString();
    }
}

// Refuses a change or deletion of a row that is gone or that the user cannot read; asked before the
// rights, which speak of rows the user sees.
void requireRowThere(TSqliteDb& ADb, const TServerUser& AUser, const QString& ATable, qint64 AId)
{
    TSqliteStatement row(ADb, QStringLiteral("SELECT 1 FROM main.%1 WHERE id=? AND (%2)")
                                  .arg(ATable, AccessRules::RowCondition(AUser, ATable)));
    row.Bind(1, AId);
    if (!row.Step())
        throw EZQError(DeletedMeanwhile);
}

// The column of that name as the database spells it, letter case ignored as SQLite does; empty when the
// table has none.
QString columnNamed(const QStringList& AColumns, const QString& AName)
{
    for (const QString& column : AColumns) {
        if (column.compare(AName, Qt::CaseInsensitive) == 0)
            return column;
    }
    return {};
}

// Refuses the change unless the row is still there and still holds the values the client loaded: another
// user's change in between would be lost otherwise. The change must carry the original of every column in
// AMustCarry (those it changes; for a deletion every column), so that leaving one out cannot skip the
// check; the originals of other columns are compared too.
void requireUnchangedRow(TSqliteDb& ADb, const TServerUser& AUser, const QString& ATable,
                         const QStringList& AColumns, qint64 AId, const QMap<QString, QVariant>& AOriginals,
                         const QStringList& AMustCarry)
{
    QMap<QString, QVariant> originals;
    for (auto it = AOriginals.constBegin(); it != AOriginals.constEnd(); ++it) {
        const QString column = columnNamed(AColumns, it.key());
        // The same column twice, in two letter cases: only one of them would be compared.
        if (originals.contains(column))
            throw EZQError(ChangedMeanwhile);
        if (!column.isEmpty() && column != ChangeIdColumn && column != QLatin1String("id"))
            originals.insert(column, it.value());
    }
    for (const QString& column : AMustCarry) {
        if (column != ChangeIdColumn && column != QLatin1String("id") && !originals.contains(column))
            throw EZQError(ChangedMeanwhile);
    }
    QStringList selected = {QStringLiteral("id")};
    // As the user reads the column: a column he may not read (another user's password) reads as null.
    for (auto it = originals.constBegin(); it != originals.constEnd(); ++it)
        selected << AccessRules::ColumnExpression(AUser, ATable, it.key());
    TSqliteStatement row(
        ADb,
        QStringLiteral("SELECT %1 FROM main.%2 WHERE id=?").arg(selected.join(QLatin1Char(',')), ATable));
    row.Bind(1, AId);
    if (!row.Step())
        throw EZQError(DeletedMeanwhile);
    int index = 1;
    for (auto it = originals.constBegin(); it != originals.constEnd(); ++it, ++index) {
        if (!sameValue(row.Value(index), it.value()))
            throw EZQError(ChangedMeanwhile);
    }
}

// The link tables clients write: each pair is linked once at most.
struct TLinkPair
{
    const char* table;
    const char* left;
    const char* right;
};
constexpr TLinkPair LinkPairs[] = {{"Concustomeruser", "customer_id", "orgauser_id"},
                                   {"Conupversionpraxis", "updateversion_id", "customer_id"}};

// Refuses a link row whose pair another row links already, once it is written.
void requireSingleLink(TSqliteDb& ADb, const QString& ATable, qint64 AId)
{
    for (const TLinkPair& link : LinkPairs) {
        if (ATable != QLatin1String(link.table))
            continue;
        TSqliteStatement others(ADb, QStringLiteral("SELECT count(*) FROM main.%1 o, main.%1 r WHERE r.id=? "
                                                    "AND o.id<>r.id AND o.%2 IS r.%2 AND o.%3 IS r.%3")
                                         .arg(ATable, QLatin1String(link.left), QLatin1String(link.right)));
        others.Bind(1, AId);
        if (others.Step() && others.Value(0).toLongLong() > 0)
            throw EZQError(QStringLiteral("Diese Zuordnung besteht bereits."));
    }
}

qint64 keyOf(const TDelta& ADelta)
{
    bool ok = false;
    const qint64 key = ADelta.key.toLongLong(&ok);
    if (!ok)
        throw EZQError(QStringLiteral("Eine Änderung ohne gültige id wurde abgelehnt."));
    return key;
}

// The most bytes (UTF-8) of one stored text.
constexpr qsizetype MaxValueBytes = 1024 * 1024;

void checkValues(const TDelta& ADelta, const QStringList& AColumns, const QString& ATable)
{
    for (auto it = ADelta.values.constBegin(); it != ADelta.values.constEnd(); ++it) {
        if (it.key() == QLatin1String("id") || !AColumns.contains(it.key()))
            throw EZQError(QStringLiteral("Die Spalte \"%1\" der Tabelle %2 kann nicht geschrieben werden.")
                               .arg(it.key(), ATable));
        if (it.value().typeId() == QMetaType::QString &&
            it.value().toString().toUtf8().size() > MaxValueBytes)
            throw EZQError(QStringLiteral("Der Wert der Spalte \"%1\" ist länger als %2 KiB.")
                               .arg(it.key())
                               .arg(MaxValueBytes / 1024));
        // Scope decisions compare whole right names, so only those may be stored.
        if (ATable == ZQParams::TableOrgauser && it.key() == QLatin1String("rights") &&
            CanonicalRight(it.value().toString()).isEmpty())
            throw EZQError(
                QStringLiteral("Das Benutzerrecht \"%1\" gibt es nicht.").arg(it.value().toString()));
    }
}

// Whether a value is none at all to the user: missing, or a text of blanks only.
bool isBlank(const QVariant& AValue)
{
    return AValue.isNull() ||
           (AValue.typeId() == QMetaType::QString && AValue.toString().trimmed().isEmpty());
}

// A row without a value that it must hold is refused before the database would, in the words of the page;
// whatever a client sends, an empty text or blanks are no value either.
void requireFilled(const TDelta& ADelta, const QStringList& ARequired, const QString& ATable)
{
    for (const QString& column : ARequired) {
        const bool given = ADelta.values.contains(column);
        if ((ADelta.kind == TDelta::TKind::Insert && !given) || (given && isBlank(ADelta.values[column])))
            throw EZQError(QStringLiteral("Bitte das Feld \"%1\" ausfüllen: ohne es kann der Datensatz nicht "
                                          "gespeichert werden.")
                               .arg(Schema::Caption(ATable, column)));
    }
}

void applyOne(TSqliteDb& ADb, const TServerUser& AUser, const QString& ATable, const QStringList& AColumns,
              const QStringList& ARequired, const TDelta& ADelta)
{
    checkValues(ADelta, AColumns, ATable);
    requireFilled(ADelta, ARequired, ATable);
    const QStringList names = ADelta.values.keys();
    switch (ADelta.kind) {
    case TDelta::TKind::Insert: {
        QStringList marks(names.size(), QStringLiteral("?"));
        TSqliteStatement insert(
            ADb, names.isEmpty()
                     ? QStringLiteral("INSERT INTO main.%1 DEFAULT VALUES").arg(ATable)
                     : QStringLiteral("INSERT INTO main.%1 (%2) VALUES (%3)")
                           .arg(ATable, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        for (int i = 0; i < names.size(); ++i)
            insert.Bind(i + 1, ADelta.values[names[i]]);
        insert.Step();
        require(AccessRules::CheckWritableRow(ADb, AUser, ATable, ADb.LastInsertId(), false));
        requireSingleLink(ADb, ATable, ADb.LastInsertId());
        break;
    }
    case TDelta::TKind::Modify: {
        const qint64 id = keyOf(ADelta);
        requireRowThere(ADb, AUser, ATable, id);
        require(AccessRules::CheckWritableRow(ADb, AUser, ATable, id, false));
        requireUnchangedRow(ADb, AUser, ATable, AColumns, id, ADelta.originals, names);
        if (ATable == ZQParams::TableOrgauser && !AUser.Reaches(ZQParams::RightAdmin)) {
            for (const QString& name : names) {
                if (!OwnAccountColumns.contains(name))
                    throw EZQError(
                        QStringLiteral("Die Spalte \"%1\" darf nur ein Administrator ändern.").arg(name));
            }
        }
        if (names.isEmpty())
            break;
        QStringList assignments;
        for (const QString& name : names)
            assignments << name + QStringLiteral("=?");
        TSqliteStatement update(ADb, QStringLiteral("UPDATE main.%1 SET %2 WHERE id=?")
                                         .arg(ATable, assignments.join(QLatin1Char(','))));
        for (int i = 0; i < names.size(); ++i)
            update.Bind(i + 1, ADelta.values[names[i]]);
        update.Bind(int(names.size()) + 1, id);
        update.Step();
        require(AccessRules::CheckWritableRow(ADb, AUser, ATable, id, false));
        requireSingleLink(ADb, ATable, id);
        break;
    }
    case TDelta::TKind::Delete: {
        const qint64 id = keyOf(ADelta);
        requireRowThere(ADb, AUser, ATable, id);
        require(AccessRules::CheckWritableRow(ADb, AUser, ATable, id, true));
        requireUnchangedRow(ADb, AUser, ATable, AColumns, id, ADelta.originals, AColumns);
        // An update takes its releases with it: none may point at an update that is gone.
        if (ATable == ZQParams::TableUpdateversion) {
            TSqliteStatement releases(
                ADb, QStringLiteral("DELETE FROM main.Conupversionpraxis WHERE updateversion_id=?"));
            releases.Bind(1, id);
            releases.Step();
        }
        TSqliteStatement remove(ADb, QStringLiteral("DELETE FROM main.%1 WHERE id=?").arg(ATable));
        remove.Bind(1, id);
        remove.Step();
        break;
    }
    }
}

} // namespace

QString ApplyChangeLog(TSqliteDb& ADb, const TServerUser& AUser, const QString& ATable,
                       const TChangeLog& ALog)
{
    if (!Schema::WritableTables().contains(ATable))
        return QStringLiteral("Dieser Datensatz kann nicht geändert werden.");
    const QStringList columns = Schema::Columns(ADb, ATable);
    const QStringList required = Schema::RequiredColumns(ADb, ATable);
    ADb.Exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        for (const TDelta& delta : ALog)
            applyOne(ADb, AUser, ATable, columns, required, delta);
        ADb.Exec(QStringLiteral("COMMIT"));
        return {};
    } catch (const ESqliteError& error) {
        ADb.Exec(QStringLiteral("ROLLBACK"));
        if (error.Code() != SQLITE_CONSTRAINT)
            return error.Message();
        // The database's own words would name other rows' tables and columns ("UNIQUE constraint failed:
        // Orgauser.email"): the user reads what it means. Required values are checked before, so a user's
        // remaining constraint is the unique e-mail address.
        if (ATable == ZQParams::TableOrgauser)
            return QStringLiteral(
                "Diese E-Mail-Adresse kann nicht verwendet werden. Bitte eine andere eingeben.");
        return QStringLiteral(
            "Die Änderung widerspricht einer Regel der Datenbank und wurde nicht gespeichert.");
    } catch (const EZQError& error) {
        ADb.Exec(QStringLiteral("ROLLBACK"));
        return error.Message();
    }
}
