/*
 * Checks how JsonScanner reads JSON text without building a document. ObjectMembers yields an
 * object's members in the order they appear in the text, or nothing when the text is not one
 * complete, well-formed object. MemberText picks the text of one member's value. ArrayElements
 * splits that text into views of its elements. The tests chain MemberText into ArrayElements.
 */
#include "platform/json/JsonScanner.h"

#include <QTest>

// Object members in the order of the text, array elements as they stand, and refusal of what is neither.
class TestJsonScanner : public QObject
{
    Q_OBJECT

private slots:
    void objectMembers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("keys"); // empty with "refused" for a refusal
        QTest::addColumn<bool>("refused");
        QTest::newRow("order of the text")
            << QByteArray("{\"b\":1,\"a\":2,\"c\":3}") << QStringList{"b", "a", "c"} << false;
        QTest::newRow("blanks everywhere")
            << QByteArray(" {\n \"z\" : \"x\" ,\t\"y\":null }\r\n") << QStringList{"z", "y"} << false;
        // The braces, brackets and escaped quote inside strings must not end a value early, so
        // only the top-level keys "k" and "j" are found.
        QTest::newRow("nested values") << QByteArray("{\"k\":{\"x\":[1,{\"}\":\"]\"}]},\"j\":\"\\\"}\"}")
                                       << QStringList{"k", "j"} << false;
        // Keys are compared decoded: the escapes give "ü" followed by a quote.
        QTest::newRow("escaped key") << QByteArray("{\"\\u00fc\\\"\":true}") << QStringList{"ü\""} << false;
        QTest::newRow("empty") << QByteArray("{}") << QStringList{} << false;
        QTest::newRow("an array") << QByteArray("[1]") << QStringList{} << true;
        QTest::newRow("cut short") << QByteArray("{\"a\":[1,2") << QStringList{} << true;
        QTest::newRow("open string") << QByteArray("{\"a\":\"x") << QStringList{} << true;
        QTest::newRow("key without value") << QByteArray("{\"a\"}") << QStringList{} << true;
        QTest::newRow("bare key") << QByteArray("{a:1}") << QStringList{} << true;
        QTest::newRow("bad literal") << QByteArray("{\"a\":tru}") << QStringList{} << true;
        QTest::newRow("trailing comma") << QByteArray("{\"a\":1,}") << QStringList{} << true;
        QTest::newRow("text after the end") << QByteArray("{\"a\":1} x") << QStringList{} << true;
        QTest::newRow("deep nesting")
            << QByteArray("{\"a\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}")
            << QStringList{} << true; // Qt's parser refuses this depth
        // These four rows end the text at different points, with nothing, a blank or a comma still
        // pending; each must be refused rather than read as an empty or partial object.
        QTest::newRow("nothing") << QByteArray() << QStringList{} << true;
        QTest::newRow("only the opening") << QByteArray("{") << QStringList{} << true;
        QTest::newRow("opening and blank") << QByteArray("{ ") << QStringList{} << true;
        QTest::newRow("after a comma") << QByteArray("{\"a\":1,") << QStringList{} << true;
    }

    void objectMembers()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, keys);
        QFETCH(bool, refused);
        const auto members = JsonScanner::ObjectMembers(text);
        // A refusal is an empty result, so its negation equals the expected "refused" flag.
        QCOMPARE(!members, refused);
        if (refused)
            return;
        QStringList found;
        for (const auto& member : *members)
            found << member.first;
        QCOMPARE(found, keys);
    }

    void arrayElementsAndMemberText()
    {
        const QByteArray answer = "{\"other\":[0], \"result\" : [ {\"T\":\"x\"} , null,\"s\" ]}";
        // The "other" member comes first and the colon has blanks around it, so the scanner must
        // pass over a whole value to reach "result".
        const auto result = JsonScanner::MemberText(answer, u"result");
        QVERIFY(result);
        const auto elements = JsonScanner::ArrayElements(*result);
        QVERIFY(elements);
        QCOMPARE(elements->size(), 3);
        // Element views exclude the blanks around them, so " {\"T\":\"x\"} " compares as the bare
        // object.
        QCOMPARE(elements->at(0), QByteArrayView("{\"T\":\"x\"}"));
        QCOMPARE(elements->at(1), QByteArrayView("null"));
        QVERIFY(!JsonScanner::MemberText(answer, u"missing"));
        QVERIFY(!JsonScanner::ArrayElements("[1,"));
        QVERIFY(!JsonScanner::ArrayElements("["));
        // Blanks inside and around an empty array still give zero elements, not a refusal.
        QCOMPARE(JsonScanner::ArrayElements(" [ ] ")->size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestJsonScanner)
#include "tst_jsonscanner.moc"
