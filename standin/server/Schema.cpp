#include "standin/server/Schema.h"

#include "standin/server/Sqlite.h"

#include <QHash>

namespace {

// Columns without NOT NULL have a default, so a row may be inserted without them; the change id and the
// dates a page never sets default to empty and to the moment of the insert.
constexpr char SchemaSql[] = R"sql(
CREATE TABLE IF NOT EXISTS Orgatype (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT);
CREATE TABLE IF NOT EXISTS Orga (
  id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, postcode TEXT NOT NULL, city TEXT NOT NULL,
  street TEXT NOT NULL, orgashortcode TEXT, oeserverurl TEXT, email TEXT, updateid TEXT,
  orgatype_id INTEGER REFERENCES Orgatype(id), chachedupdateid TEXT, plxserverurl TEXT);
CREATE TABLE IF NOT EXISTS Orgauser (
  id INTEGER PRIMARY KEY AUTOINCREMENT, email TEXT NOT NULL, name TEXT NOT NULL, password TEXT NOT NULL DEFAULT '',
  active BOOLEAN DEFAULT 1, changeddate DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S.000', 'now', 'localtime')),
  rights TEXT NOT NULL DEFAULT 'STANDARD', chachedupdateid TEXT, orga_id INTEGER REFERENCES Orga(id));
CREATE UNIQUE INDEX IF NOT EXISTS OrgauserEmail ON Orgauser(email COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS Customertype (id INTEGER PRIMARY KEY AUTOINCREMENT, chachedupdateid TEXT, name TEXT);
CREATE TABLE IF NOT EXISTS Softwaresystem (
  id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, filebased INTEGER, chachedupdateid TEXT, manufacturer TEXT);
CREATE TABLE IF NOT EXISTS Customer (
  id INTEGER PRIMARY KEY AUTOINCREMENT, customername TEXT NOT NULL, street TEXT NOT NULL, postcode TEXT NOT NULL,
  city TEXT NOT NULL, phone TEXT, email TEXT, contactperson TEXT, commentfield TEXT, inetinfo TEXT,
  openingtimes TEXT, customernumber TEXT, loginid TEXT, orga_id INTEGER REFERENCES Orga(id),
  customertype_id INTEGER REFERENCES Customertype(id), chachedupdateid TEXT,
  softwaresystem_id INTEGER REFERENCES Softwaresystem(id));
CREATE INDEX IF NOT EXISTS CustomerOrga ON Customer(orga_id);
CREATE TABLE IF NOT EXISTS Concustomeruser (
  id INTEGER PRIMARY KEY AUTOINCREMENT, customer_id INTEGER REFERENCES Customer(id) ON DELETE CASCADE,
  orgauser_id INTEGER REFERENCES Orgauser(id) ON DELETE CASCADE, chachedupdateid TEXT);
CREATE INDEX IF NOT EXISTS ConcustomeruserCustomer ON Concustomeruser(customer_id);
CREATE INDEX IF NOT EXISTS ConcustomeruserUser ON Concustomeruser(orgauser_id);
CREATE TABLE IF NOT EXISTS Software (
  id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, description TEXT, confluenceshortcode TEXT,
  chachedupdateid TEXT, shortcode TEXT);
CREATE TABLE IF NOT EXISTS Conorgasoftware (
  id INTEGER PRIMARY KEY AUTOINCREMENT, orga_id INTEGER REFERENCES Orga(id), software_id INTEGER REFERENCES Software(id),
  chachedupdateid TEXT);
CREATE TABLE IF NOT EXISTS Filename (
  id INTEGER PRIMARY KEY AUTOINCREMENT, filename TEXT NOT NULL, filepathonserver TEXT, category TEXT,
  changeddate DATETIME, description TEXT, chachedupdateid TEXT, differentversions BOOLEAN DEFAULT 0);
CREATE TABLE IF NOT EXISTS Filenameversion (
  id INTEGER PRIMARY KEY AUTOINCREMENT, updateversion TEXT NOT NULL, releasedate DATETIME NOT NULL, changelog TEXT,
  filename_id INTEGER REFERENCES Filename(id), chachedupdateid TEXT);
CREATE INDEX IF NOT EXISTS FilenameversionFile ON Filenameversion(filename_id);
CREATE TABLE IF NOT EXISTS Consoftwarefilename (
  id INTEGER PRIMARY KEY AUTOINCREMENT, filename_id INTEGER REFERENCES Filename(id),
  software_id INTEGER REFERENCES Software(id), chachedupdateid TEXT);
CREATE TABLE IF NOT EXISTS Conorgafilename (
  id INTEGER PRIMARY KEY AUTOINCREMENT, filename_id INTEGER REFERENCES Filename(id), orga_id INTEGER REFERENCES Orga(id),
  chachedupdateid TEXT);
CREATE TABLE IF NOT EXISTS Updateversion (
  id INTEGER PRIMARY KEY AUTOINCREMENT, releasedate DATETIME, orga_id INTEGER REFERENCES Orga(id), filename TEXT,
  version TEXT, forholeorga BOOLEAN DEFAULT 0, forallorga BOOLEAN DEFAULT 0, chachedupdateid TEXT, url TEXT);
CREATE TABLE IF NOT EXISTS Conupversionpraxis (
  id INTEGER PRIMARY KEY AUTOINCREMENT, updateversion_id INTEGER REFERENCES Updateversion(id) ON DELETE CASCADE,
  customer_id INTEGER REFERENCES Customer(id) ON DELETE CASCADE, chachedupdateid TEXT);
CREATE INDEX IF NOT EXISTS ConupversionpraxisVersion ON Conupversionpraxis(updateversion_id);
CREATE INDEX IF NOT EXISTS ConupversionpraxisCustomer ON Conupversionpraxis(customer_id);
CREATE TABLE IF NOT EXISTS ErrorLog (
  id INTEGER PRIMARY KEY AUTOINCREMENT, loggedat DATETIME, orgauser_id INTEGER, functionname TEXT, errortext TEXT);
CREATE INDEX IF NOT EXISTS ErrorLogUser ON ErrorLog(orgauser_id, id);
)sql";

} // namespace

namespace Schema {

void Create(TSqliteDb& ADb)
{
    // Exec is given all the statements of the script in one text.
    ADb.Exec(QString::fromUtf8(SchemaSql));
}

const QStringList& WritableTables()
{
    // A static list built on first use and returned by reference, so callers share one copy.
    static const QStringList tables = {"Orgauser", "Concustomeruser", "Customer", "Updateversion",
                                       "Conupversionpraxis"};
    return tables;
}

QStringList Columns(TSqliteDb& ADb, const QString& ATable)
{
    // The table name is bound as a parameter, not spliced into the SQL. The main. prefix reads the
    // main database's table.
    TSqliteStatement info(ADb, QStringLiteral("SELECT name FROM main.pragma_table_info(?)"));
    info.Bind(1, ATable);
    QStringList columns;
    // An unknown table gives no rows, so the result is an empty list.
    while (info.Step())
        columns << info.Text(0);
    return columns;
}

QStringList RequiredColumns(TSqliteDb& ADb, const QString& ATable)
{
    // Columns that must be given on insert: NOT NULL, no default, not the key. For Orgauser these
    // are email and name, since password, changeddate and rights have defaults. For Customer they
    // are customername, street, postcode and city.
    TSqliteStatement info(ADb, QStringLiteral("SELECT name FROM main.pragma_table_info(?) WHERE \"notnull\" "
                                              "AND dflt_value IS NULL AND pk=0"));
    info.Bind(1, ATable);
    QStringList columns;
    while (info.Step())
        columns << info.Text(0);
    return columns;
}

QString Caption(const QString& ATable, const QString& AColumn)
{
    static const QHash<QString, QString> captions = {{"Customer.customername", "Kundenname"},
                                                     {"Customer.street", "Straße"},
                                                     {"Customer.postcode", "PLZ"},
                                                     {"Customer.city", "Ort"},
                                                     {"Orgauser.email", "E-Mail Adresse"},
                                                     {"Orgauser.name", "Name"}};
    // The key is "Table.column". Caption("Customer", "city") gives "Ort", and a pair that is not
    // listed gives the column name itself.
    return captions.value(ATable + QLatin1Char('.') + AColumn, AColumn);
}

} // namespace Schema
