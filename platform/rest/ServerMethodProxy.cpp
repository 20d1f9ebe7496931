/*
 * Builds REST requests from a server method's prepared command and its arguments, sends them
 * through the shared TRestConnection and reads the answer's "result" array. Command keeps one
 * command per field key; Request derives the path and body; Call, CallInto and Execute pass the
 * connection's exceptions through unchanged.
 */
#include "platform/rest/ServerMethodProxy.h"

#include "platform/json/JsonScanner.h"
#include "platform/rest/RestConnection.h"
#include "util/ZQError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

const QString InvalidAnswer = QStringLiteral("Die Antwort des Servers ist ungültig.");

// The arguments that name tables: the only ones the log shows of a request.
bool NamesTables(const TServerMethodCommand::TParam& AParam)
{
    return AParam.name == QLatin1String("ATableName") || AParam.name == QLatin1String("ASelectedTables");
}

} // namespace

// A null gives the bare segment null, the same as the text "null". Only "." is added to what is
// encoded: "a.b c" becomes "a%2Eb%20c".
QByteArray TServerMethodProxy::EncodeSegment(const QVariant& AText)
{
    if (AText.isNull())
        return "null";
    return QUrl::toPercentEncoding(AText.toString(), QByteArray(), ".");
}

const TServerMethodCommand& TServerMethodProxy::Command(const char* AField, const QByteArray& AVerb,
                                                        const QString& AText,
                                                        const QList<TServerMethodCommand::TParam>& AParams)
{
    // The first call for AField creates the command; later calls return it and ignore their verb,
    // text and parameters.
    std::unique_ptr<TServerMethodCommand>& command = FCommands[AField];
    if (!command)
        command = std::make_unique<TServerMethodCommand>(TServerMethodCommand{AVerb, AText, AParams});
    return *command;
}

TRestRequest TServerMethodProxy::Request(const TServerMethodCommand& ACommand,
                                         const QList<QVariant>& AArguments, THttpBodySink* ASink,
                                         const QByteArray& AAccept)
{
    QString method = ACommand.text;
    // The first "." of the command text becomes a path separator: "TServerMethods.GetData" gives
    // "TServerMethods/GetData/".
    method.replace(method.indexOf(QLatin1Char('.')), 1, QLatin1Char('/'));
    QByteArray path = method.toUtf8().replace('"', "%22") + '/';

    QJsonArray bodyValues;
    QString subject;
    // Counts only in parameters, since the arguments hold no return values; a missing argument
    // reads as a null QVariant and so as "null" in the path.
    qsizetype argument = 0;
    for (const TServerMethodCommand::TParam& param : ACommand.params) {
        if (param.isReturn)
            continue;
        const QVariant value = AArguments.value(argument++);
        if (NamesTables(param))
            subject = value.toString();
        // With POST, the first JSON value and every parameter after it go into the body. For POST
        // (ATableName text, AData JSON, AFlag boolean), the table name ends the path and the body
        // holds AData and AFlag; other verbs put everything in the path.
        const bool inBody =
            ACommand.verb == "POST" &&
            (param.type == TServerMethodCommand::TParamType::JsonValue || !bodyValues.isEmpty());
        if (inBody)
            bodyValues.append(QJsonValue::fromVariant(value));
        else
            path += EncodeSegment(value) + '/';
    }
    QByteArray body;
    // One body value is sent as it stands; several are wrapped, as {"_parameters":[{...},true]} in
    // the example above.
    if (bodyValues.size() == 1)
        body = bodyValues[0].isObject()
                   ? QJsonDocument(bodyValues[0].toObject()).toJson(QJsonDocument::Compact)
                   : QJsonDocument(bodyValues[0].toArray()).toJson(QJsonDocument::Compact);
    else if (bodyValues.size() > 1)
        body = QJsonDocument(QJsonObject{{QStringLiteral("_parameters"), bodyValues}})
                   .toJson(QJsonDocument::Compact);

    return {ACommand.verb, path, body, AAccept, ASink, subject};
}

QJsonArray TServerMethodProxy::Call(const TServerMethodCommand& ACommand, const QList<QVariant>& AArguments,
                                    const QByteArray& AAccept)
{
    return ResultOf(FConnection.Execute(Request(ACommand, AArguments, nullptr, AAccept)));
}

QByteArray TServerMethodProxy::Execute(const TRestRequest& ARequest)
{
    return FConnection.Execute(ARequest);
}

QJsonArray TServerMethodProxy::ResultOf(const QByteArray& AAnswer)
{
    // Text that does not parse gives an empty object, so it fails the same check as an answer
    // without a "result" array.
    const QJsonValue result = QJsonDocument::fromJson(AAnswer).object().value(QLatin1String("result"));
    if (!result.isArray())
        throw EZQError(InvalidAnswer);
    return result.toArray();
}

QByteArrayView TServerMethodProxy::FirstResult(QByteArrayView AAnswer)
{
    // Reads the text without building a QJsonDocument; a missing or empty array throws.
    const std::optional<QByteArrayView> result = JsonScanner::MemberText(AAnswer, u"result");
    const auto elements = result ? JsonScanner::ArrayElements(*result) : std::nullopt;
    if (!elements || elements->isEmpty())
        throw EZQError(InvalidAnswer);
    return elements->first();
}

void TServerMethodProxy::CallInto(const TServerMethodCommand& ACommand, const QList<QVariant>& AArguments,
                                  THttpBodySink& ASink)
{
    // The answer goes to ASink, so the returned bytes are dropped.
    FConnection.Execute(Request(ACommand, AArguments, &ASink));
}
