/*
 * Fills a fresh database with demo rows and writes the matching files below a download area.
 * Create inserts every table in one transaction, parents before the tables that point at them, and
 * its numeric foreign ids name rows by their place in the inserts above them. CreateDownloads and
 * CreateNews then write small files on disk, with CreateDownloads reading the Filename and
 * Filenameversion rows back for its paths. AddLargeFile and AddCustomers add benchmark data on
 * top, each in its own transaction.
 */
#include "standin/server/DemoData.h"

#include "config/DESCrypt.h"
#include "download/DownloadUrls.h"
#include "standin/server/Sqlite.h"
#include "util/ZQError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantList>

namespace {

// The Orga id of the second organisation Create inserts; AddCustomers puts its customers there as
// well.
constexpr int PartnerOrga = 2;

// One prepared INSERT serves every row: each row's values are bound by position (1-based), so a
// row must hold one value per column, in the order of AColumns.
void insertRows(TSqliteDb& ADb, const QString& ATable, const QStringList& AColumns,
                const QList<QVariantList>& ARows)
{
    // One placeholder per column; three columns give "?,?,?".
    QStringList marks(AColumns.size(), QStringLiteral("?"));
    TSqliteStatement insert(ADb,
                            QStringLiteral("INSERT INTO main.%1 (%2) VALUES (%3)")
                                .arg(ATable, AColumns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (const QVariantList& row : ARows) {
        for (int i = 0; i < row.size(); ++i)
            insert.Bind(i + 1, row[i]);
        insert.Step();
        // Resetting lets the same prepared statement run again with the next row's bindings.
        insert.Reset();
    }
}

} // namespace

namespace DemoData {

void Create(TSqliteDb& ADb)
{
    // All inserts of Create commit together.
    ADb.Exec(QStringLiteral("BEGIN"));
    insertRows(ADb, "Orgatype", {"name"}, {{"Hersteller"}, {"Vertriebspartner"}});
    insertRows(
        ADb, "Orga", {"name", "postcode", "city", "street", "orgashortcode", "email", "orgatype_id"},
        {{"ZQ Software GmbH", "20095", "Hamburg", "Mönckebergstraße 7", "ZQ", "info@zq-software.de", 1},
         {"Praxis-Service Nord", "24103", "Kiel", "Holstenstraße 12", "PSN", "kontakt@ps-nord.de", 2},
         {"MediPartner Süd", "80331", "München", "Marienplatz 3", "MPS", "service@medipartner.de", 2}});
    // Hashed once and stored for every demo user, so they all share the same password.
    const QString password = HashPassword(QStringLiteral("zqdemo"));
    // orga_id 1 is the first organisation inserted above and 3 the third; the rights column holds
    // right names.
    insertRows(ADb, "Orgauser", {"email", "name", "password", "active", "rights", "orga_id"},
               {{"zqxtadmin@zq-software.de", "Anna Admin", password, true, "ZQXTADMIN", 1},
                {"entwickler@zq-software.de", "Erik Entwickler", password, true, "ZQXTENTWICKLER", 1},
                {"installer@zq-software.de", "Ines Installer", password, true, "ZQXTINSTALLER", 1},
                {"abrechnung@zq-software.de", "Bernd Buchhaltung", password, true, "ZQXTABRECHNUNG", 1},
                {"admin@ps-nord.de", "Nora Nord", password, true, "ADMIN", PartnerOrga},
                {"standard@ps-nord.de", "Stefan Standard", password, true, "STANDARD", PartnerOrga},
                {"praxis@ps-nord.de", "Paula Praxis", password, true, "PRAXISUSER", PartnerOrga},
                {"admin@medipartner.de", "Max Süd", password, true, "ADMIN", 3}});
    insertRows(ADb, "Customertype", {"name"}, {{"Arztpraxis"}, {"Zahnarztpraxis"}, {"MVZ"}});
    insertRows(
        ADb, "Softwaresystem", {"name", "filebased", "manufacturer"},
        {{"MediStar", 0, "MediStar AG"}, {"PraxPlan", 1, "PraxPlan GmbH"}, {"DentaSoft", 0, "Denta KG"}});
    insertRows(ADb, "Customer",
               {"customername", "street", "postcode", "city", "phone", "email", "contactperson", "orga_id",
                "customertype_id", "softwaresystem_id", "customernumber"},
               {{"Praxis Dr. Berger", "Lindenallee 4", "24105", "Kiel", "0431 11223", "praxis@berger.de",
                 "Dr. Berger", PartnerOrga, 1, 1, "K-1001"},
                {"Zahnarztpraxis Möller", "Hafenstraße 9", "24937", "Flensburg", "0461 4455",
                 "info@zahn-moeller.de", "Dr. Möller", PartnerOrga, 2, 3, "K-1002"},
                {"MVZ Ostufer", "Werftstraße 20", "24148", "Kiel", "0431 9988", "mvz@ostufer.de",
                 "Frau Jansen", PartnerOrga, 3, 2, "K-1003"},
                {"Praxis Dr. Adler", "Am Markt 1", "23552", "Lübeck", "0451 3030", "adler@praxis-luebeck.de",
                 "Dr. Adler", PartnerOrga, 1, 2, "K-1004"},
                {"Hausarztpraxis Zander", "Dorfstraße 8", "25746", "Heide", "0481 2121",
                 "zander@heide-praxis.de", "Dr. Zander", PartnerOrga, 1, 1, "K-1005"},
                {"Praxis Dr. Huber", "Leopoldstraße 50", "80802", "München", "089 123456", "huber@praxis.de",
                 "Dr. Huber", 3, 1, 1, "S-2001"},
                {"Zahnärzte am Dom", "Domplatz 2", "93047", "Regensburg", "0941 5566", "dom@zahn.de",
                 "Dr. Weiß", 3, 2, 3, "S-2002"}});
    // Links customers 1 and 3 to the seventh Orgauser row, the user with the PRAXISUSER right.
    insertRows(ADb, "Concustomeruser", {"customer_id", "orgauser_id"}, {{1, 7}, {3, 7}});
    insertRows(ADb, "Software", {"name", "description", "confluenceshortcode", "shortcode"},
               {{"ZQ Praxis", "Praxisverwaltung", "ZQP", "ZQP"},
                {"ZQ Labor", "Laboranbindung", "ZQL", "ZQL"},
                {"ZQ Connect", "Partnerportal", "ZQC", "ZQC"}});
    // Each pair links an organisation to a software row; organisation 1 gets all three.
    insertRows(ADb, "Conorgasoftware", {"orga_id", "software_id"},
               {{2, 1}, {2, 2}, {3, 1}, {1, 1}, {1, 2}, {1, 3}});
    // CreateDownloads uses category as the folder below downloads/ and filename as the file name.
    insertRows(
        ADb, "Filename",
        {"filename", "filepathonserver", "category", "changeddate", "description", "differentversions"},
        {{"ZQPraxisSetup.exe", "Praxis", "Praxis", "2026-11-02T09:00:00.000", "Installation ZQ Praxis", true},
         {"ZQPraxisHandbuch.pdf", "Praxis", "Dokumente", "2026-10-15T10:00:00.000", "Handbuch zu ZQ Praxis",
          false},
         {"ZQLaborClient.zip", "Labor", "Labor", "2026-09-20T14:30:00.000", "Laborclient", true},
         {"ZQConnectSetup.exe", "Connect", "Connect", "2026-12-01T08:00:00.000", "Installation ZQ Connect",
          true},
         {"Sonderfreigabe.txt", "Extra", "Extra", "2026-08-01T12:00:00.000", "Direkte Freigabe", false}});
    // filename_id points at the Filename rows above: the first file gets two versions, while the
    // second and fifth get none.
    insertRows(ADb, "Filenameversion", {"updateversion", "releasedate", "changelog", "filename_id"},
               {{"5.1.0", "2026-09-01T08:00:00.000", "Neue Terminplanung", 1},
                {"5.2.0", "2026-11-02T09:00:00.000", "Schnellere Suche\nFehlerbehebungen", 1},
                {"2.0.3", "2026-09-20T14:30:00.000", "Neue Laborschnittstelle", 3},
                {"1.0.0", "2026-12-01T08:00:00.000", "Erste Ausgabe", 4}});
    insertRows(ADb, "Consoftwarefilename", {"filename_id", "software_id"}, {{1, 1}, {2, 1}, {3, 2}, {4, 3}});
    // The fifth file is linked directly to organisation 2 alone.
    insertRows(ADb, "Conorgafilename", {"filename_id", "orga_id"}, {{5, 2}});
    insertRows(ADb, "Updateversion",
               {"releasedate", "orga_id", "filename", "version", "forholeorga", "forallorga", "url"},
               {{"2026-11-05T10:00:00.000", PartnerOrga, "ZQPraxisSetup.exe", "5.2.0", false, false,
                 "\\downloads\\Praxis\\Versionen\\5.2.0\\ZQPraxisSetup.exe"}});
    // Links the single Updateversion row to customers 1 and 2.
    insertRows(ADb, "Conupversionpraxis", {"updateversion_id", "customer_id"}, {{1, 1}, {1, 2}});
    ADb.Exec(QStringLiteral("COMMIT"));
}

// Writes one page per News entry; for shortcode ZQP the page is AFolder/News/ZQP/HTML/ZQP.html.
// mkpath makes the nested folders first, and EZQError is thrown when the folder or the file cannot
// be made.
void CreateNews(const QString& AFolder)
{
    struct TNews
    {
        const char* shortcode;
        const char* product;
        const char* items;
    };
    static constexpr TNews News[] = {
        {"ZQP", "ZQ Praxis",
         "<li><b>Version 5.2.0</b>: schnellere Patientensuche und ein neuer Terminkalender.</li>"
         "<li>Schulungstermine für das erste Quartal sind freigeschaltet.</li>"},
        {"ZQL", "ZQ Labor", "<li><b>Version 2.0.3</b>: neue Laborschnittstelle nach LDT 3.2.</li>"},
        {"ZQC", "ZQ Connect", "<li><b>Version 1.0</b>: das Partnerportal ist da.</li>"},
    };
    for (const TNews& news : News) {
        const QString folder = QStringLiteral("%1/News/%2/HTML").arg(AFolder, QLatin1String(news.shortcode));
        QFile page(folder + QStringLiteral("/%1.html").arg(QLatin1String(news.shortcode)));
        if (!QDir().mkpath(folder) || !page.open(QIODevice::WriteOnly))
            throw EZQError(QStringLiteral("cannot write %1").arg(page.fileName()));
        // %1 becomes the product name in the title and heading, and %2 the entry's list items; the
        // page is written as UTF-8.
        page.write(
            QStringLiteral(
                "<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>%1 – Neuigkeiten"
                "</title><style>body{font-family:sans-serif;margin:2em;color:#333}h1{color:crimson}"
                "</style></head><body><h1>Neuigkeiten zu %1</h1><ul>%2</ul></body></html>\n")
                .arg(QLatin1String(news.product), QString::fromUtf8(news.items))
                .toUtf8());
    }
}

namespace {

// Makes the parent folders first, and throws unless the file opens and all bytes of AContent are
// written.
void writeFile(const QString& APath, const QByteArray& AContent)
{
    QFile file(APath);
    if (!QDir().mkpath(QFileInfo(APath).path()) || !file.open(QIODevice::WriteOnly) ||
        file.write(AContent) != AContent.size())
        throw EZQError(QStringLiteral("cannot write %1").arg(APath));
}

} // namespace

// For each Filename row, writes downloads/<category>/<filename>, then one file per version of that
// row under downloads/<category>/Versionen/, named by DownloadUrls::VersionFileName.
void CreateDownloads(TSqliteDb& ADb, const QString& AFolder)
{
    const QString downloads = AFolder + QStringLiteral("/downloads/");
    TSqliteStatement files(ADb, QStringLiteral("SELECT id, filename, category FROM main.Filename"));
    while (files.Step()) {
        const QString name = files.Text(1), category = files.Text(2);
        writeFile(downloads + category + QLatin1Char('/') + name,
                  QStringLiteral("%1 (neueste Version)\n").arg(name).toUtf8());
        // Prepared anew for each file and stepped while the outer query is still open, bound to
        // the current file's id.
        TSqliteStatement versions(ADb, QStringLiteral("SELECT updateversion FROM main.Filenameversion WHERE "
                                                      "filename_id=?"));
        versions.Bind(1, files.Integer(0));
        while (versions.Step())
            writeFile(downloads + category + QStringLiteral("/Versionen/") +
                          DownloadUrls::VersionFileName(name, versions.Text(0)),
                      QStringLiteral("%1, Version %2\n").arg(name, versions.Text(0)).toUtf8());
    }
    // Created even though nothing is written into it, so that the folder exists.
    if (!QDir().mkpath(downloads + QStringLiteral("Exedatei")))
        throw EZQError(QStringLiteral("cannot create %1Exedatei").arg(downloads));
}

void AddLargeFile(TSqliteDb& ADb, const QString& AFolder, int AMebibytes)
{
    // Listed in every organisation's download center, so that anyone can watch a long download.
    ADb.Exec(QStringLiteral("BEGIN"));
    // The row is fixed except for its description, which names the size.
    TSqliteStatement listed(
        ADb, QStringLiteral("INSERT INTO main.Filename (filename, filepathonserver, category, changeddate, "
                            "description, differentversions) VALUES ('Large.bin', 'Bench', 'Bench', "
                            "'2026-12-01T08:00:00.000', ?, 0)"));
    listed.Bind(1, QStringLiteral("Große Testdatei (%1 MiB) für einen langen Download").arg(AMebibytes));
    listed.Step();
    TSqliteStatement everyOrga(ADb, QStringLiteral("INSERT INTO main.Conorgafilename (filename_id, orga_id) "
                                                   "SELECT ?, id FROM main.Orga"));
    // The id of the Filename row just inserted; the INSERT … SELECT adds one link row for each
    // Orga row present now, so three organisations give three links.
    everyOrga.Bind(1, ADb.LastInsertId());
    everyOrga.Step();
    // The listing is committed before the file is written, so a failure below leaves the row
    // listed without a complete file.
    ADb.Exec(QStringLiteral("COMMIT"));

    const QString path = AFolder + QStringLiteral("/downloads/Bench/Large.bin");
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly))
        throw EZQError(QStringLiteral("cannot write %1").arg(path));
    // Every byte written, so that the server reads the whole size from the disk.
    QByteArray block(1024 * 1024, '\0');
    // The block is filled with a pattern computed from each byte's position instead of zeros.
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 7 + i / 4096);
    // Writes the 1 MiB block AMebibytes times; for example, 100 gives 104857600 bytes, and 0
    // leaves an empty file.
    for (int i = 0; i < AMebibytes; ++i) {
        if (file.write(block) != block.size())
            throw EZQError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
}

// One prepared INSERT is reused for all ACount customers inside a single transaction.
void AddCustomers(TSqliteDb& ADb, int ACount)
{
    ADb.Exec(QStringLiteral("BEGIN"));
    TSqliteStatement insert(
        ADb, QStringLiteral("INSERT INTO main.Customer (customername, street, postcode, city, phone, "
                            "email, contactperson, orga_id, customertype_id, softwaresystem_id, "
                            "customernumber) VALUES (?,?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 1; i <= ACount; ++i) {
        // For i = 205 this gives street number 6 (205 % 200 + 1), postcode 20205, phone "040
        // 100205", customer type and software system 2 (1 + 205 % 3) and number "T-205". Street
        // numbers stay within 1 to 200, postcodes within 20000 to 28999 and both ids within 1 to
        // 3; a second call repeats the same names and numbers.
        const QVariantList row = {QStringLiteral("Testpraxis %1").arg(i),
                                  QStringLiteral("Teststraße %1").arg(i % 200 + 1),
                                  QStringLiteral("%1").arg(20000 + i % 9000),
                                  QStringLiteral("Teststadt"),
                                  QStringLiteral("040 %1").arg(100000 + i),
                                  QStringLiteral("praxis%1@test.de").arg(i),
                                  QStringLiteral("Dr. Test %1").arg(i),
                                  PartnerOrga,
                                  1 + i % 3,
                                  1 + i % 3,
                                  QStringLiteral("T-%1").arg(i)};
        for (int column = 0; column < row.size(); ++column)
            insert.Bind(column + 1, row[column]);
        insert.Step();
        insert.Reset();
    }
    ADb.Exec(QStringLiteral("COMMIT"));
}

} // namespace DemoData
