/*
 * Client calls to the server's session and table methods. Each method describes its server method
 * with Command (a member name, the HTTP verb, the method path, and a parameter list whose last
 * entry is the result) and sends it with Call, CallInto or Request. Results are read from the
 * first element of the answer array, and a value of the wrong JSON type raises EZQError with a
 * message for the user. The three forms of getOneTable share one command, so direct, streamed and
 * batched loads send the same call.
 */
#include "server/ZQServerFunctions.h"

#include "platform/data/PacketCodec.h"
#include "platform/rest/RestConnection.h"
#include "util/ZQError.h"

using TParam = TServerMethodCommand::TParam;
using TType = TServerMethodCommand::TParamType;

namespace {

// An input parameter: the false flag marks it as not the result, and the server declares it as a
// string.
TParam text(const char* AName)
{
    return {QLatin1String(AName), false, TType::Text, QStringLiteral("string")};
}

// The result entry: it has no name, the true flag marks it as the result, and ATypeName is the
// type the server declares.
TParam returns(TType AType, const char* ATypeName)
{
    return {QString(), true, AType, QLatin1String(ATypeName)};
}

// Takes the first element of the result array as text. Any other JSON type, such as a number or
// null, raises the invalid-answer error.
QString textResult(const QJsonArray& AResult)
{
    if (!AResult.first().isString())
        throw EZQError(QStringLiteral("Die Antwort des Servers ist ungültig."));
    return AResult.first().toString();
}

} // namespace

bool TFFunctionsMainClient::Connected()
{
    const auto& command = Command("FConnectedCommand", "GET", QStringLiteral("TFFunctionsMain.Connected"),
                                  {returns(TType::Boolean, "Boolean")});
    const QJsonArray result = Call(command, {});
    // The first result element must be a JSON boolean. A string "true" is refused rather than
    // converted.
    if (!result.first().isBool())
        throw EZQError(QStringLiteral("Die Antwort des Servers ist ungültig."));
    return result.first().toBool();
}

void TFFunctionsMainClient::Disconnect()
{
    Call(Command("FDisconnectCommand", "GET", QStringLiteral("TFFunctionsMain.Disconnect"), {}), {});
}

QString TFFunctionsDatabaseClient::getOrgaID()
{
    return textResult(
        Call(Command("FgetOrgaIDCommand", "GET", QStringLiteral("TFFunctionsDatabase.getOrgaID"),
                     {returns(TType::Text, "string")}),
             {}));
}

QString TFFunctionsDatabaseClient::getUserID()
{
    // Goes through the same request that can be sent together with others, then reads it with
    // UserIDOf. The direct path and the batched path therefore read the answer the same way.
    return UserIDOf(Execute(getUserIDRequest()));
}

TRestRequest TFFunctionsDatabaseClient::getUserIDRequest()
{
    return Request(Command("FgetUserIDCommand", "GET", QStringLiteral("TFFunctionsDatabase.getUserID"),
                           {returns(TType::Text, "string")}),
                   {});
}

QString TFFunctionsDatabaseClient::UserIDOf(const QByteArray& AAnswer)
{
    return textResult(ResultOf(AAnswer));
}

TDecodedDataSetList TFFunctionsDatabaseClient::getOneTable(const QString& ATableName, const QString& ASQL)
{
    // The reader takes the body while it arrives, and Finish hands over the decoded data sets.
    TDataSetAnswerReader reader;
    getOneTableInto(ATableName, ASQL, reader);
    return reader.Finish();
}

void TFFunctionsDatabaseClient::getOneTableInto(const QString& ATableName, const QString& ASQL,
                                                THttpBodySink& ASink)
{
    CallInto(getOneTableCommand(), {ATableName, ASQL}, ASink);
}

TRestRequest TFFunctionsDatabaseClient::getOneTableRequest(const QString& ATableName, const QString& ASQL,
                                                           THttpBodySink& ASink)
{
    return Request(getOneTableCommand(), {ATableName, ASQL}, &ASink);
}

const TServerMethodCommand& TFFunctionsDatabaseClient::getOneTableCommand()
{
    // Shared by getOneTable, getOneTableInto and getOneTableRequest. The argument lists they pass
    // follow this parameter order: table name first, then SQL.
    return Command("FgetOneTableCommand", "GET", QStringLiteral("TFFunctionsDatabase.getOneTable"),
                   {text("ATableName"), text("ASQL"), returns(TType::JsonValue, "TFDJSONDataSets")});
}

QString TFFunctionsDatabaseClient::postSelecedTable(const QString& ASelectedTables,
                                                    const TDeltaList& ADeltaList)
{
    // Sent by POST, unlike the other methods. The delta list goes as a JSON value declared
    // TFDJSONDeltas, encoded by PacketCodec::DeltaListToJson.
    const auto& command = Command(
        "FpostSelecedTableCommand", "POST", QStringLiteral("TFFunctionsDatabase.\"postSelecedTable\""),
        {text("ASelectedTables"),
         {QStringLiteral("ADeltaList"), false, TType::JsonValue, QStringLiteral("TFDJSONDeltas")},
         returns(TType::Text, "string")});
    return textResult(Call(command, {ASelectedTables, PacketCodec::DeltaListToJson(ADeltaList)}));
}

void TFFunctionsDatabaseClient::postError(const QString& AFunctionname, const QString& AErrorString)
{
    // The result of this call is ignored.
    Call(Command("FpostErrorCommand", "GET", QStringLiteral("TFFunctionsDatabase.postError"),
                 {text("AFunctionname"), text("AErrorString")}),
         {AFunctionname, AErrorString});
}
