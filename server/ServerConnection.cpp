/*
 * The constructor builds the session, and the table cache over it, then hooks every cached table's
 * post and delete to this object. BeforeSend, or a table's own rule that ends in it, stamps the
 * row with chachedupdateid. AfterChanged then sends the table's change log through postTable and
 * reloads the table. The reload locates the posted row by that stamp, or else the former current
 * row by its id. LogIn fills the user id, name, rights and organisation that OrgaID and the
 * before-post rules read.
 */
#include "server/ServerConnection.h"

#include "model/ZQParams.h"
#include "platform/rest/RestConnection.h"
#include "server/ServerTables.h"
#include "server/ZQServerFunctions.h"
#include "util/SystemTools.h"
#include "util/ZQError.h"

#include <QDateTime>
#include <QLocale>
#include <utility>

TFServCon::TFServCon(const TMyProxyConf& AProxy, QObject* AParent)
    : QObject(AParent), FSession(AProxy), FCache(FSession, this)
{
    // The tables are children of this object, so the hooks that capture this never outlive it.
    WireTables();
}

TFServCon::~TFServCon() = default;

void TFServCon::WireTables()
{
    for (TDataTable* table : FCache.Tables()) {
        table->AfterPost = [this](TDataTable& ATable) {
            AfterChanged(ATable);
        };
        table->AfterDelete = [this](TDataTable& ATable) {
            AfterChanged(ATable);
        };
        // Matched by exact object name: the user and customer tables set orga_id before stamping,
        // and every other table is only stamped.
        if (table->objectName() == MemTableName(ZQParams::TableOrgauser))
            table->BeforePost = [this](TDataTable& ATable) {
                mtorgauserBeforePost(ATable);
            };
        else if (table->objectName() == MemTableName(ZQParams::TableCustomer))
            table->BeforePost = [this](TDataTable& ATable) {
                mtcustomerBeforePost(ATable);
            };
        else
            table->BeforePost = [this](TDataTable& ATable) {
                BeforeSend(ATable);
            };
    }
}

bool TFServCon::LogIn(const std::function<QList<TTableLoad>()>& AWithOrganisation)
{
    using namespace ZQParams;
    if (!isConnected())
        return false;
    // The pages' tables are asked for together, each on a connection of its own.
    RestCon().ConnectAhead();
    const QList<TRestOutcome> id =
        FCache.LoadTogether({{TableOrgauser, QStringLiteral("Select * From ") + TableOrgauser, {}}},
                            {FunctionsDB().getUserIDRequest()});
    // LoadTogether has already raised any failure of the users load, so only the user-id request's
    // outcome is left to check.
    if (id.first().failure)
        std::rethrow_exception(id.first().failure);
    FServerLoginUserID = TFFunctionsDatabaseClient::UserIDOf(id.first().body);
    bool numeric = false;
    const int userId = FServerLoginUserID.toInt(&numeric);
    if (!numeric)
        throw EZQError(QStringLiteral("\"%1\" ist keine gültige Benutzernummer.").arg(FServerLoginUserID));
    TDataTable& users = Table(TableOrgauser);
    // A user missing from the loaded rows still counts as logged in, but name, rights,
    // organisation and the organisation table stay unset.
    if (!users.Locate(QStringLiteral("id"), userId))
        return true;
    FServerLoginRights = QLocale().toUpper(users.Value(QStringLiteral("rights")).toString());
    FServerLoginName = users.Value(QStringLiteral("name")).toString();
    FOrgaID = users.Value(QStringLiteral("orga_id")).toString();
    QString organisations = QStringLiteral("Select * From ") + TableOrga;
    // Only rights containing ZQXT, compared in upper case, see every organisation; anyone else
    // loads just their own.
    if (!FServerLoginRights.contains(QLatin1String("ZQXT")))
        organisations += QStringLiteral(" Where id=") + FOrgaID;
    QList<TTableLoad> loads = {{TableOrga, organisations, {}}};
    // AWithOrganisation is called only after FOrgaID is set, so its loads can use the
    // organisation.
    if (AWithOrganisation)
        loads += AWithOrganisation();
    getTables(loads);
    return true;
}

QString TFServCon::OrgaID()
{
    // Empty means no organisation has been chosen: the user's own is fetched, and the whole
    // organisation table is loaded with that row made current. Without a connection, the empty
    // value is returned.
    if (FOrgaID.isEmpty() && isConnected()) {
        FOrgaID = FunctionsDB().getOrgaID();
        getOneTable(ZQParams::TableOrga, QStringLiteral("Select * From ") + ZQParams::TableOrga, QString());
        Table(ZQParams::TableOrga).Locate(QStringLiteral("id"), FOrgaID);
    }
    return FOrgaID;
}

void TFServCon::getOneTable(const QString& ATablename, const QString& ASQL, const QString& AOrderBY)
{
    FCache.Load(ATablename, ASQL, AOrderBY);
}

void TFServCon::postTable(const QString& ATablename, bool ADriectGetTable)
{
    TDataTable& table = Table(ATablename);
    // With posting switched off, nothing is sent and nothing is reloaded.
    if (DeactivatePost)
        return;
    FSession.EnsureConnected();
    table.CheckBrowseMode();
    // After a deletion this is the row that took the deleted one's place.
    const QVariant current = TTableCache::CurrentId(table);
    const TChangeLog log = table.ChangeLog();
    const QString answer = FunctionsDB().postSelecedTable(ATablename, {{ATablename, log}});
    // A non-empty answer is the server's error text. The expected password is dropped so that a
    // later post does not adopt it.
    if (!answer.isEmpty()) {
        FExpectedOwnPassword.reset();
        throw EZQError(answer);
    }
    AdoptOwnCredentials(ATablename, log);
    // Skipping the reload leaves the table with its local rows.
    if (!ADriectGetTable || DeactivateDirectGetTable)
        return;
    const TMemTable* descriptor = FCache.Descriptor(table.objectName());
    // The posted row by its stamp (a new row has no id yet), otherwise the row that was current.
    const QString stamp = std::exchange(ChachedUpdateID, QString());
    FCache.Load(ATablename, descriptor ? descriptor->FSQL : QString(),
                descriptor ? descriptor->FOrder : QString(),
                {{QStringLiteral("chachedupdateid"), stamp.isEmpty() ? QVariant() : QVariant(stamp)},
                 {QStringLiteral("id"), current}});
}

void TFServCon::AdoptOwnCredentials(const QString& ATablename, const TChangeLog& APosted)
{
    // Taken and cleared first, the expected password counts for this post only, whichever table it
    // is.
    const std::optional<QString> password = std::exchange(FExpectedOwnPassword, std::nullopt);
    if (ATablename.compare(ZQParams::TableOrgauser, Qt::CaseInsensitive) != 0)
        return;
    bool changed = false;
    for (const TDelta& delta : APosted) {
        // Only modifications of the logged-in user's own row count, with the key compared as text.
        // The posted password only signals the change; the login uses the value given to
        // ExpectOwnPassword.
        if (delta.kind != TDelta::TKind::Modify || delta.key.toString() != FServerLoginUserID)
            continue;
        if (delta.values.contains(QStringLiteral("email"))) {
            SetLoginUsername(delta.values.value(QStringLiteral("email")).toString());
            changed = true;
        }
        if (password && delta.values.contains(QStringLiteral("password"))) {
            SetLoginPassword(*password);
            changed = true;
        }
    }
    if (changed)
        emit OwnCredentialsChanged();
}

void TFServCon::AfterChanged(TDataTable& DataSet)
{
    // Hooks receive the in-memory table, but postTable and the refresh callback take the server
    // name.
    const QString tablename = ServerTableName(DataSet.objectName());
    postTable(tablename, true);
    if (OnRefreshControlActivate && OnRefreshControls)
        OnRefreshControls(tablename, true);
}

void TFServCon::BeforeSend(TDataTable& DataSet)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    // A new GUID followed by the local date and time. postTable takes and clears it to find the
    // new row after reloading.
    ChachedUpdateID = GetNewGUID() + locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                      locale.toString(now.time(), QLocale::LongFormat);
    DataSet.SetValue(QStringLiteral("chachedupdateid"), ChachedUpdateID);
}

void TFServCon::mtorgauserBeforePost(TDataTable& DataSet)
{
    // The logged-in user's own account stays in its organisation, whichever one he is working for.
    if (DataSet.State() == TDataTable::TState::Insert ||
        DataSet.Value(QStringLiteral("id")).toString() != FServerLoginUserID)
        DataSet.SetValue(QStringLiteral("orga_id"), OrgaID());
    BeforeSend(DataSet);
}

void TFServCon::mtcustomerBeforePost(TDataTable& DataSet)
{
    // Every customer row, new or edited, gets the chosen organisation.
    DataSet.SetValue(QStringLiteral("orga_id"), OrgaID());
    BeforeSend(DataSet);
}

void TFServCon::SetFilter(const QString& ATablename, const QString& Filter)
{
    TDataTable& table = Table(ATablename);
    table.SetFilter(Filter);
    table.SetFiltered(true);
    if (OnRefreshControlActivate && OnRefreshControls)
        OnRefreshControls(ATablename, true);
}

void TFServCon::SetDataSetFirst(TDataTable& DataSet)
{
    // First is called only when the table has rows.
    if (!DataSet.IsEmpty())
        DataSet.First();
}

void TFServCon::FilterRefresh(TDataTable& DataSet)
{
    {
        // The views hear of the new rows once, not of the unfiltered ones between.
        const TDataTable::TControlsDisabled quiet(DataSet);
        // Switching filtering off and on again runs the filter anew over the current rows.
        DataSet.SetFiltered(false);
        DataSet.SetFiltered(true);
    }
    SetDataSetFirst(DataSet);
}
