#pragma once

#include "server/ServerSession.h"
#include "server/TableCache.h"

#include <QObject>
#include <functional>
#include <optional>

// Told when a table changed or was filtered: the table name without "mt", and a flag that is always true.
using TP_RefreshControls = std::function<void(const QString& ATablename, bool AFlag)>;

// The program's gateway to the server, as the pages know it: a front over the login and session
// (TServerSession) and the in-memory tables (TTableCache). It holds the session variables of the logged-in
// user and the rules of posting: every post and delete goes to the server at once, stamped, with the
// organisation set where the table needs it.
class TFServCon : public QObject
{
    Q_OBJECT

public:
    // Takes the proxy settings as they are at this moment.
    explicit TFServCon(const TMyProxyConf& AProxy, QObject* AParent = nullptr);
    // Ends the server session.
    ~TFServCon() override;

    TRestConnection& RestCon() { return FSession.RestCon(); }
    // Every access makes a new proxy and frees the one before.
    TFFunctionsMainClient& FunctionsMain() { return FSession.FunctionsMain(); }
    TFFunctionsDatabaseClient& FunctionsDB() { return FSession.FunctionsDB(); }

    void SetLoginUsername(const QString& AValue) { FSession.SetLoginUsername(AValue); }
    void SetLoginPassword(const QString& AValue) { FSession.SetLoginPassword(AValue); }
    const QString& LoginUsername() const { return FSession.LoginUsername(); }
    const QString& LoginPassword() const { return FSession.LoginPassword(); }
    // The password that the next post of the user's own row stores (as its hash): once the server has
    // taken it, the calls after it log in with it.
    void ExpectOwnPassword(const QString& APassword) { FExpectedOwnPassword = APassword; }

    // The connection test: true when the server accepts the login and session. An expired session is
    // renewed once and gives false; an unreachable server and a refused login raise EZQError with the
    // user's words.
    bool isConnected() { return FSession.isConnected(); }
    // The login: the connection test, then the user's id and the users together, then the organisations
    // together with the loads AWithOrganisation gives once the organisation is known (the first page's
    // tables). False, with nothing set, when the connection test gives false.
    bool LogIn(const std::function<QList<TTableLoad>()>& AWithOrganisation = {});
    // The session variables of the logged-in user: his id, name, rights and organisation.
    void SetSessionVariable() { LogIn(); }
    void Disconnect() { FSession.Disconnect(); }
    void postError(const QString& AFunctionname, const QString& AErrorString)
    {
        FSession.postError(AFunctionname, AErrorString);
    }

    // The chosen organisation; reading fetches the user's own when it is empty.
    QString OrgaID();
    void SetOrgaID(const QString& AValue) { FOrgaID = AValue; }
    const QString& ServerLoginUserID() const { return FServerLoginUserID; }
    const QString& ServerLoginName() const { return FServerLoginName; }
    const QString& ServerLoginRights() const { return FServerLoginRights; }

    // The in-memory table "mt" + ATablename (any case); throws EZQError for an unknown name.
    TDataTable& Table(const QString& ATablename) { return FCache.Table(ATablename); }
    // A component of the module by name, case ignored; null when there is none.
    TDataTable* FindComponent(const QString& AName) const { return FCache.FindComponent(AName); }
    const QList<TMemTable>& MemTableList() const { return FCache.MemTableList(); }

    // Loads the table from ASQL in the order AOrderBY; the first row is current, and the table's
    // after-scroll hook runs once for it.
    void getOneTable(const QString& ATablename, const QString& ASQL, const QString& AOrderBY);
    // Loads the tables as getOneTable does, asked for together: a page's tables in one round trip. A load
    // that fails leaves its table as it was and the others loaded; the first failure is raised.
    void getTables(const QList<TTableLoad>& ALoads) { FCache.LoadTogether(ALoads); }
    // Asks for the loads' answers now; the next getTables of the same loads takes them instead of asking.
    void SendAhead(const QList<TTableLoad>& ALoads) { FCache.SendAhead(ALoads); }
    void postTable(const QString& ATablename, bool ADriectGetTable);
    // Loads the table anew with its last query and order, keeping the current row by its id where it is
    // still there.
    void RefreshTable(const QString& ATablename) { FCache.Refresh(ATablename); }
    TDataSetRows getDataSetFromTable(const QString& ATablename, const QString& ASQL)
    {
        return FCache.Rows(ATablename, ASQL);
    }
    void SetFilter(const QString& ATablename, const QString& Filter);
    void ResetFunctions() { FCache.ResetFunctions(); }
    static void SetDataSetFirst(TDataTable& DataSet);
    static void FilterRefresh(TDataTable& DataSet);

    void AfterChanged(TDataTable& DataSet);
    void BeforeSend(TDataTable& DataSet);
    void mtorgauserBeforePost(TDataTable& DataSet);
    void mtcustomerBeforePost(TDataTable& DataSet);

    QString ChachedUpdateID;
    bool DeactivatePost = false;
    bool DeactivateDirectGetTable = false;
    TP_RefreshControls OnRefreshControls;
    bool OnRefreshControlActivate = false;

signals:
    // The server took a change of the logged-in user's own e-mail address or password: the calls from now
    // on log in with LoginUsername and LoginPassword.
    void OwnCredentialsChanged();

private:
    // Hooks every table's posts and deletions to the server, with the rules of its table.
    void WireTables();
    // A posted change of the user's own e-mail address or password holds for the calls after it.
    void AdoptOwnCredentials(const QString& ATablename, const TChangeLog& APosted);

    TServerSession FSession;
    TTableCache FCache;
    std::optional<QString> FExpectedOwnPassword;
    QString FOrgaID;
    QString FServerLoginUserID;
    QString FServerLoginName;
    QString FServerLoginRights;
};
