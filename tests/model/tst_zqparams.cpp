/*
 * Checks HasRight, which tells whether a user's right reaches a required one, through a
 * data-driven table. rights_data turns each tuple into a named row holding the user right, the
 * required right and the expected result, and rights runs once for each row. The rows lay down a
 * chain ZQXTADMIN, ZQXTENTWICKLER, ZQXTINSTALLER, ADMIN, STANDARD, PRAXISUSER, where each right
 * reaches itself and every right below it. ZQXTABRECHNUNG is reached only by ZQXTADMIN and itself.
 * Letter case does not matter, and empty, unknown or blank-padded rights match nothing.
 */
#include "model/ZQParams.h"

#include <QTest>

// The chain of the user rights, stated case by case: who reaches what, and what reaches nothing.
class TestZQParams : public QObject
{
    Q_OBJECT

private slots:
    void rights_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("required");
        QTest::addColumn<bool>("passes");
        // The plain tuples keep the table compact. The loop converts them with fromLatin1, which
        // is enough because every name here is ASCII.
        const QList<std::tuple<const char*, const char*, const char*, bool>> cases = {
            {"the top reaches the bottom", "ZQXTADMIN", "PRAXISUSER", true},
            {"the top reaches accounting", "ZQXTADMIN", "ZQXTABRECHNUNG", true},
            {"a right reaches itself", "STANDARD", "STANDARD", true},
            {"developer reaches installer", "ZQXTENTWICKLER", "ZQXTINSTALLER", true},
            {"installer reaches admin", "ZQXTINSTALLER", "ADMIN", true},
            {"admin reaches standard", "ADMIN", "STANDARD", true},
            {"standard reaches practice user", "STANDARD", "PRAXISUSER", true},
            {"developer is below the top", "ZQXTENTWICKLER", "ZQXTADMIN", false},
            {"admin is below installer", "ADMIN", "ZQXTINSTALLER", false},
            {"standard is below admin", "STANDARD", "ADMIN", false},
            {"practice user is below standard", "PRAXISUSER", "STANDARD", false},
            {"accounting reaches itself", "ZQXTABRECHNUNG", "ZQXTABRECHNUNG", true},
            {"accounting is off the chain", "ZQXTABRECHNUNG", "PRAXISUSER", false},
            {"the developer does not reach accounting", "ZQXTENTWICKLER", "ZQXTABRECHNUNG", false},
            {"lower-case user right", "admin", "ADMIN", true},
            {"lower-case required right", "ADMIN", "admin", true},
            {"mixed case", "ZqXtInStAlLeR", "standard", true},
            {"empty user right", "", "PRAXISUSER", false},
            {"unknown user right", "SUPERUSER", "PRAXISUSER", false},
            {"unknown required right", "ZQXTADMIN", "SUPERUSER", false},
            {"empty required right", "ZQXTADMIN", "", false},
            {"right with blanks", " ADMIN", "ADMIN", false},
        };
        // The first element becomes the row name that QtTest prints when that row fails.
        for (const auto& [name, user, required, passes] : cases)
            QTest::newRow(name) << QString::fromLatin1(user) << QString::fromLatin1(required) << passes;
    }

    void rights()
    {
        QFETCH(QString, user);
        QFETCH(QString, required);
        QFETCH(bool, passes);
        QCOMPARE(HasRight(user, required), passes);
    }
};

QTEST_GUILESS_MAIN(TestZQParams)
#include "tst_zqparams.moc"
