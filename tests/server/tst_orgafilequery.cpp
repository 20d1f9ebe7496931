/*
 * Checks that GetOrgaFileIDsSQL, given an organisation id, builds the query selecting the ids of
 * the files linked to that organisation through its software.
 */
#include "server/OrgaFileQuery.h"

#include <QTest>

class TestOrgaFileQuery : public QObject
{
    Q_OBJECT

private slots:
    void namesTheOrganisationsFiles()
    {
        QCOMPARE(
            GetOrgaFileIDsSQL(QStringLiteral("17")),
            QStringLiteral("SELECT f.id FROM Filename f, Consoftwarefilename sf, Conorgasoftware os WHERE "
                           "(f.id=sf.filename_id AND sf.software_id=os.software_id AND os.orga_id = 17 )"));
    }
};

QTEST_GUILESS_MAIN(TestOrgaFileQuery)
#include "tst_orgafilequery.moc"
