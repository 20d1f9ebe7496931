#pragma once

#include "platform/data/Containers.h"
#include "platform/rest/DataSetAnswerReader.h"
#include "platform/rest/ServerMethodProxy.h"

// The session methods of the server (TFFunctionsMain).
class TFFunctionsMainClient : public TServerMethodProxy
{
public:
    using TServerMethodProxy::TServerMethodProxy;

    bool Connected();
    void Disconnect();
};

// The table methods of the server (TFFunctionsDatabase).
class TFFunctionsDatabaseClient : public TServerMethodProxy
{
public:
    using TServerMethodProxy::TServerMethodProxy;

    QString getOrgaID();
    QString getUserID();
    // The request of getUserID, for sending it together with others, and what its answer says.
    TRestRequest getUserIDRequest();
    static QString UserIDOf(const QByteArray& AAnswer);
    // The data sets the statement ASQL selects from ATableName; empty for a null answer.
    TDecodedDataSetList getOneTable(const QString& ATableName, const QString& ASQL);
    // The same answer handed to ASink (a TDataSetAnswerReader, say) while it arrives.
    void getOneTableInto(const QString& ATableName, const QString& ASQL, THttpBodySink& ASink);
    // The request of getOneTableInto, for sending it together with others.
    TRestRequest getOneTableRequest(const QString& ATableName, const QString& ASQL, THttpBodySink& ASink);
    // Applies the change log stored under ASelectedTables; empty text on success, else the server's reason.
    QString postSelecedTable(const QString& ASelectedTables, const TDeltaList& ADeltaList);
    void postError(const QString& AFunctionname, const QString& AErrorString);

private:
    const TServerMethodCommand& getOneTableCommand();
};
