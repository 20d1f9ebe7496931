#include "standin/server/AccessRules.h"

#include "model/ZQParams.h"
#include "standin/server/Sqlite.h"

namespace {

// Users below STANDARD see only the customers assigned to them.
bool SeesAssignedCustomersOnly(const TServerUser& AUser)
{
    return !AUser.Reaches(ZQParams::RightStandard);
}

} // namespace

namespace AccessRules {

const QStringList& ReadableTables()
{
    // Built once on first use and returned by reference.
    static const QStringList tables = {
        "Orgatype",        "Orga",           "Orgauser",          "Customer",
        "Customertype",    "Softwaresystem", "Concustomeruser",   "Software",
        "Conorgasoftware", "Filename",       "Filenameversion",   "Consoftwarefilename",
        "Conorgafilename", "Updateversion",  "Conupversionpraxis"};
    return tables;
}

QString RowCondition(const TServerUser& AUser, const QString& ATable)
{
    // "1" is true for every row, so staff read whole tables.
    if (AUser.IsStaff())
        return QStringLiteral("1");
    const QString orga = QString::number(AUser.orgaId);
    const QString user = QString::number(AUser.id);
    // Conditions on other tables are lookups of one row by key (correlated EXISTS), so a statement that
    // reads the table row by row stays linear in the rows it reads.
    if (ATable == QLatin1String("Orga"))
        return QStringLiteral("id=") + orga;
    // These tables carry orga_id themselves, so a direct comparison suffices.
    if (ATable == QLatin1String("Orgauser") || ATable == QLatin1String("Conorgasoftware") ||
        ATable == QLatin1String("Conorgafilename") || ATable == QLatin1String("Updateversion"))
        return QStringLiteral("orga_id=") + orga;
    // Worked example: user id 7 in orga 3 without standard rights gets "orga_id=3 AND EXISTS (...
    // l.customer_id=Customer.id AND l.orgauser_id=7)". With standard rights, only "orga_id=3"
    // remains.
    if (ATable == QLatin1String("Customer"))
        return QStringLiteral("orga_id=") + orga +
               (SeesAssignedCustomersOnly(AUser)
                    ? QStringLiteral(" AND EXISTS (SELECT 1 FROM main.Concustomeruser l WHERE "
                                     "l.customer_id=Customer.id AND l.orgauser_id=%1)")
                          .arg(user)
                    : QString());
    // Link rows have no orga of their own, so they are bound through their customer's orga.
    // Restricted users also see only their own links.
    if (ATable == QLatin1String("Concustomeruser"))
        return QStringLiteral("EXISTS (SELECT 1 FROM main.Customer c WHERE c.id=Concustomeruser.customer_id "
                              "AND c.orga_id=%1)")
                   .arg(orga) +
               (SeesAssignedCustomersOnly(AUser) ? QStringLiteral(" AND orgauser_id=") + user : QString());
    // Bound through the orga of the row's update version.
    if (ATable == QLatin1String("Conupversionpraxis"))
        return QStringLiteral("EXISTS (SELECT 1 FROM main.Updateversion u WHERE "
                              "u.id=Conupversionpraxis.updateversion_id AND u.orga_id=%1)")
            .arg(orga);
    // Every other table, for example Orgatype or Software, is readable in full.
    return QStringLiteral("1");
}

QString ColumnExpression(const TServerUser& AUser, const QString& ATable, const QString& AColumn)
{
    if (ATable == QLatin1String("Orgauser") && AColumn == QLatin1String("password"))
        // Null, not empty: a password set to the empty text is then a change that reaches the server.
        return QStringLiteral("CASE WHEN id=%1 THEN password END").arg(AUser.id);
    // Any other column is read unchanged, quoted as an SQL identifier.
    return QLatin1Char('"') + AColumn + QLatin1Char('"');
}

QString CheckWritableRow(TSqliteDb& ADb, const TServerUser& AUser, const QString& ATable, qint64 AId,
                         bool ADeleting)
{
    using namespace ZQParams;
    // Admin rights gate every table except Customer and the user's own Orgauser row.
    const bool admin = AUser.Reaches(RightAdmin);
    // In the user's words: no table, no id.
    const QString refused = QStringLiteral("Keine Berechtigung für diesen Datensatz.");
    QString sql;
    if (ATable == TableCustomer) {
        // Deleting a customer needs standard rights. Editing does not.
        if (ADeleting && !AUser.Reaches(RightStandard))
            return refused;
        sql = QStringLiteral("SELECT orga_id=:orga OR :staff FROM main.Customer WHERE id=:id");
        // Restricted users need both their orga and a link row to that customer.
        if (!AUser.IsStaff() && SeesAssignedCustomersOnly(AUser))
            sql = QStringLiteral(
                "SELECT orga_id=:orga AND id IN (SELECT customer_id FROM main.Concustomeruser WHERE "
                "orgauser_id=:user) FROM main.Customer WHERE id=:id");
    } else if (ATable == TableOrgauser) {
        if (!admin)
            return AId == AUser.id && !ADeleting ? QString() : refused;
        // Admins outside staff may change only users of their orga whose rights are not among the
        // listed ones. upper() makes that comparison ignore case.
        sql = QStringLiteral("SELECT (orga_id=:orga OR :staff) AND (:staff OR upper(rights) NOT IN "
                             "('ZQXTADMIN','ZQXTENTWICKLER','ZQXTINSTALLER','ZQXTABRECHNUNG')) FROM "
                             "main.Orgauser WHERE id=:id");
    } else if (ATable == TableConcustomeruser) {
        if (!admin)
            return refused;
        sql = QStringLiteral(
            "SELECT :staff OR (c.orga_id=:orga AND u.orga_id=:orga) FROM main.Concustomeruser cu "
            "JOIN main.Customer c ON c.id=cu.customer_id JOIN main.Orgauser u ON u.id=cu.orgauser_id WHERE "
            "cu.id=:id");
    } else if (ATable == TableUpdateversion) {
        if (!admin)
            return refused;
        sql = QStringLiteral("SELECT orga_id=:orga OR :staff FROM main.Updateversion WHERE id=:id");
    } else if (ATable == TableConupversionpraxis) {
        if (!admin)
            return refused;
        sql = QStringLiteral(
            "SELECT :staff OR (u.orga_id=:orga AND c.orga_id=:orga) FROM main.Conupversionpraxis p "
            "JOIN main.Updateversion u ON u.id=p.updateversion_id JOIN main.Customer c ON c.id=p.customer_id "
            "WHERE p.id=:id");
    } else {
        return QStringLiteral("Dieser Datensatz kann nicht geändert werden.");
    }
    // Placeholders are replaced as text before the statement is prepared. For a staff user
    // ":staff" becomes 1, so "orga_id=3 OR 1" is true for any row that exists. ":user" occurs only
    // in the assigned-customers query.
    sql.replace(QLatin1String(":id"), QString::number(AId))
        .replace(QLatin1String(":orga"), QString::number(AUser.orgaId))
        .replace(QLatin1String(":staff"), AUser.IsStaff() ? QStringLiteral("1") : QStringLiteral("0"))
        .replace(QLatin1String(":user"), QString::number(AUser.id));
    TSqliteStatement check(ADb, sql);
    // No result row means WHERE id= matched nothing, or for the link tables a join partner is
    // gone.
    if (!check.Step())
        return QStringLiteral("Diesen Datensatz gibt es nicht mehr. Bitte die Ansicht aktualisieren.");
    // A nonzero first column grants the write. Zero refuses it with the shared message.
    return check.Integer(0) ? QString() : refused;
}

} // namespace AccessRules
