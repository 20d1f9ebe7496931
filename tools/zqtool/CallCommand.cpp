/*
 * Runs one server method named on the command line over a REST connection and prints its answer.
 * call builds the connection from the host, port, optional CA file, user and password options,
 * then hands it to answerOf. answerOf picks the method by its exact name and returns text to
 * print; getOneTable prints as it reads instead. getOneTable streams the first data set's rows
 * through writeRowsAsJsonLines, which builds JSON lines with appendJsonString and writes them in
 * pieces. An unknown method, a missing argument, or a non-empty answer from postSelecedTable
 * raises an error instead of printing.
 */
#include "platform/rest/RestConnection.h"
#include "server/ZQServerFunctions.h"
#include "tools/zqtool/ChangeLogFile.h"
#include "tools/zqtool/Commands.h"
#include "tools/zqtool/ToolArgs.h"
#include "util/ZQError.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <numeric>

namespace {

// A JSON string as Qt writes it: quote, backslash and control characters escaped. Texts beyond ASCII go
// through Qt's writer itself, so that every text comes out exactly as Qt's JSON does.
void appendJsonString(QByteArray& ALine, QByteArrayView AUtf8)
{
    // Any byte of 0x80 or above marks UTF-8 beyond ASCII, and then the whole text goes through
    // Qt's writer rather than mixing two escapers within one string.
    if (std::any_of(AUtf8.begin(), AUtf8.end(), [](char c) { return uchar(c) >= 0x80; })) {
        // Wrapping the text in a one-element compact array and cutting off the first and last
        // characters, the brackets, leaves just the quoted string.
        const QByteArray array =
            QJsonDocument(QJsonArray{QString::fromUtf8(AUtf8)}).toJson(QJsonDocument::Compact);
        ALine += QByteArrayView(array).sliced(1, array.size() - 2);
        return;
    }
    static constexpr char Hex[] = "0123456789abcdef";
    ALine += '"';
    for (const char c : AUtf8) {
        switch (c) {
        case '"':
            ALine += "\\\"";
            break;
        case '\\':
            ALine += "\\\\";
            break;
        case '\b':
            ALine += "\\b";
            break;
        case '\f':
            ALine += "\\f";
            break;
        case '\n':
            ALine += "\\n";
            break;
        case '\r':
            ALine += "\\r";
            break;
        case '\t':
            ALine += "\\t";
            break;
        default:
            if (uchar(c) < 0x20) {
                ALine += "\\u00";
                ALine += Hex[uchar(c) >> 4];
                ALine += Hex[uchar(c) & 0xf];
            } else {
                // Printable ASCII, including 0x7f, is copied unchanged.
                ALine += c;
            }
        }
    }
    ALine += '"';
}

// Writes one JSON object per row, as Qt's JSON would write it (its members sorted by name, a name given
// twice holding the later value), in pieces of about 64 KiB, so that the output never holds more than a
// piece of the rows.
void writeRowsAsJsonLines(const TDataSetColumns& ARows)
{
    // Column indexes sorted by field name; stable_sort keeps equal names in column order, so of
    // two columns named alike the later one sorts last.
    QList<int> order(ARows.fields.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int ALeft, int ARight) {
        return ARows.fields[ALeft].name < ARows.fields[ARight].name;
    });
    QList<QPair<int, QByteArray>> members; // column and its "name":
    for (qsizetype i = 0; i < order.size(); ++i) {
        // Of a run of equal names only the last, the later column, is kept; e.g. columns a,b,a
        // sort to 0,2,1 and keep 2 for "a" and 1 for "b".
        if (i + 1 < order.size() && ARows.fields[order[i]].name == ARows.fields[order[i + 1]].name)
            continue;
        QByteArray key;
        appendJsonString(key, ARows.fields[order[i]].name.toUtf8());
        // The key is escaped once here and reused for every row.
        members.append({order[i], key + ':'});
    }
    const TColumnStore& columns = ARows.columns;
    QByteArray piece;
    for (qsizetype row = 0; row < columns.RowCount(); ++row) {
        piece += '{';
        for (qsizetype m = 0; m < members.size(); ++m) {
            const auto& [column, key] = members[m];
            if (m > 0)
                piece += ',';
            piece += key;
            // A null cell prints null whatever the column's type, so the switch below only sees
            // values.
            if (columns.IsNull(row, column)) {
                piece += "null";
                continue;
            }
            switch (columns.Type(column)) {
            case TFieldType::Text:
                appendJsonString(piece, columns.Text(row, column));
                break;
            case TFieldType::Integer:
                piece += QByteArray::number(columns.Value(row, column).toInt());
                break;
            case TFieldType::Boolean:
                piece += columns.Value(row, column).toBool() ? "true" : "false";
                break;
            case TFieldType::DateTime:
                // Date-times print as quoted ISO 8601 text with milliseconds.
                appendJsonString(
                    piece, columns.Value(row, column).toDateTime().toString(Qt::ISODateWithMs).toUtf8());
                break;
            }
        }
        piece += "}\n";
        // A piece is written and emptied once it reaches 65536 bytes; the row that crossed the
        // mark is in it, so a piece is at most that size plus one row.
        if (piece.size() >= 64 * 1024) {
            ZQToolCommands::writeBytes(piece);
            piece.clear();
        }
    }
    // The last, smaller piece; with no rows this writes an empty byte array.
    ZQToolCommands::writeBytes(piece);
}

QString answerOf(TRestConnection& AConnection, const QString& AMethod, const TToolArgs& AArgs)
{
    // Positional 0 is the method name itself, so a method's own arguments start at 1.
    const auto argument = [&](int AIndex, const char* AWhat) {
        return AArgs.requiredPositional(AIndex, QLatin1String(AWhat));
    };
    // Connected and Disconnect use the main client; the methods after them use the database client
    // built below.
    if (AMethod == QLatin1String("Connected"))
        return TFFunctionsMainClient(AConnection).Connected() ? QStringLiteral("true\n")
                                                              : QStringLiteral("false\n");
    if (AMethod == QLatin1String("Disconnect")) {
        TFFunctionsMainClient(AConnection).Disconnect();
        return {};
    }
    TFFunctionsDatabaseClient functions(AConnection);
    if (AMethod == QLatin1String("getOrgaID"))
        return functions.getOrgaID() + QLatin1Char('\n');
    if (AMethod == QLatin1String("getUserID"))
        return functions.getUserID() + QLatin1Char('\n');
    if (AMethod == QLatin1String("getOneTable")) {
        // The rows of the first data set are written as they arrive, so that the tool holds a piece of them
        // at a time, however many there are.
        TDataSetAnswerReader reader([](qsizetype AIndex, const TDataSetColumns& ARows) {
            // Only the data set with index 0 is written; later data sets reach this callback and
            // are ignored.
            if (AIndex == 0)
                writeRowsAsJsonLines(ARows);
        });
        functions.getOneTableInto(argument(1, "table name"), argument(2, "SQL text"), reader);
        // Nothing is returned, as the rows are already on standard output.
        reader.Finish();
        return {};
    }
    if (AMethod == QLatin1String("postSelecedTable")) {
        const QString table = argument(1, "table name");
        // The change log from the file is sent as the one entry under the same table name; an
        // empty answer means accepted, anything else is the server's refusal and is raised as
        // EFailed, so the tool ends with status 1.
        const QString answer =
            functions.postSelecedTable(table, {{table, ChangeLogFile::Read(argument(2, "change log file"))}});
        if (!answer.isEmpty())
            throw ZQToolCommands::EFailed(answer);
        return {};
    }
    if (AMethod == QLatin1String("postError")) {
        functions.postError(argument(1, "function name"), argument(2, "error text"));
        return {};
    }
    // Methods are matched case-sensitively and exactly; anything else lists the known methods with
    // their arguments.
    throw EZQError(
        QStringLiteral(
            "unknown method \"%1\"; zqtool call knows Connected, Disconnect, getOrgaID, "
            "getUserID, getOneTable TABLE SQL, postSelecedTable TABLE FILE, postError FUNCTION TEXT")
            .arg(AMethod));
}

} // namespace

namespace ZQToolCommands {

void call(const QStringList& AWords)
{
    // The five names are the options that take values; 3 is the positional limit, enough for a
    // method and its two arguments.
    const TToolArgs args(AWords, {"host", "port", "ca", "user", "password"}, 3);
    TRestConnection connection;
    connection.Host = args.requiredOption(QStringLiteral("host"));
    connection.Port = args.intOption(QStringLiteral("port"));
    if (args.has(QStringLiteral("ca"))) {
        // A --ca file must hold at least one certificate, else the call stops before connecting;
        // its certificates are then added to the connection.
        const QList<QSslCertificate> authority = QSslCertificate::fromPath(args.option(QStringLiteral("ca")));
        if (authority.isEmpty())
            throw EZQError(QStringLiteral("no certificate in \"%1\"").arg(args.option(QStringLiteral("ca"))));
        connection.AddCaCertificates(authority);
    }
    connection.SetUserName(args.requiredOption(QStringLiteral("user")));
    connection.SetPassword(args.requiredOption(QStringLiteral("password")));
    // The answer is printed only after the method returns; methods that print themselves return
    // empty text, so this writes nothing for them.
    const QString answer = answerOf(connection, args.requiredPositional(0, QStringLiteral("method")), args);
    writeStandardOutput(answer);
}

} // namespace ZQToolCommands
