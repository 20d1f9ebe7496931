#include "standin/server/RestService.h"

#include "config/DESCrypt.h"
#include "platform/data/PacketCodec.h"
#include "platform/rest/SessionPragma.h"
#include "standin/server/ChangeApplier.h"
#include "standin/server/HttpBodyStream.h"
#include "standin/server/Sqlite.h"
#include "util/ZQError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

// The status, body, session and delay that Handle turns into an HTTP response.
struct TRestService::TAnswer
{
    TAnswer() = default;
    TAnswer(int AStatus, QJsonObject ABody, QString ASession, int ADelayMilliseconds)
        : status(AStatus), body(std::move(ABody)), session(std::move(ASession)),
          delayMilliseconds(ADelayMilliseconds)
    {
    }

    int status = 200;
    QJsonObject body;
    QString session;
    int delayMilliseconds = 0;
    QByteArray text; // the body as JSON text already, in place of `body`
};

// How a streamed answer starts: its head carries the request's session.
struct TRestService::TStreaming
{
    // A reference to Handle's AStart, which outlives every use, because OneTable finishes within
    // Handle. Handle reads `started` to tell whether the head has gone.
    const TStartAnswer& start;
    QString session;
    bool started = false;
};

// `data` is declared before `query`, so it is built first and `query` can take it by reference.
struct TRestService::TThreadDatabases
{
    TThreadDatabases(const QString& APath, const TQueryLimits& ALimits, const std::atomic_bool& AStopping,
                     TLongStatementTurns& ATurns)
        : data(APath), query(data, ALimits, AStopping, ATurns)
    {
    }
    TSqliteDb data;
    TReadQuery query;
};

namespace {

const QString WrongLogin = QStringLiteral("Benutzername oder Passwort ist falsch.");

QJsonObject result(const QJsonArray& AValues)
{
    return {{QStringLiteral("result"), AValues}};
}

QJsonObject failure(const QString& AText)
{
    return {{QStringLiteral("error"), AText}};
}

// The stored value must have 13 characters, and its first two are the salt that the hasher reuses.
// The given password matches only if hashing it reproduces the whole stored value.
bool passwordMatches(const QString& APassword, const QString& AStored)
{
    // An empty stored password lets nobody in.
    if (AStored.size() != 13)
        return false;
    TDESCrypt hasher;
    hasher.SetInput(APassword);
    hasher.SetSalt(AStored.left(2));
    return hasher.Execute() && hasher.Output() == AStored;
}

} // namespace

TRestService::TRestService(const QString& ADatabasePath, int ASessionIdleSeconds, const TQueryLimits& ALimits)
    : FDatabasePath(ADatabasePath), FLimits(ALimits), FSessions(ASessionIdleSeconds)
{
}

TRestService::~TRestService()
{
    // Setting null deletes the calling thread's object. Pool threads' objects are deleted by
    // QThreadStorage when those threads end.
    FDatabases.setLocalData(nullptr);
}

TRestService::TThreadDatabases& TRestService::Databases()
{
    // Created on a thread's first request and kept, since the pool's threads never expire.
    if (!FDatabases.hasLocalData())
        FDatabases.setLocalData(new TThreadDatabases(FDatabasePath, FLimits, FStopping, FLongStatements));
    return *FDatabases.localData();
}

THttpResponse TRestService::Handle(const THttpRequest& ARequest, const TStartAnswer& AStart)
{
    TStreaming streaming{AStart, {}};
    TAnswer answer;
    try {
        answer = Dispatch(ARequest, streaming);
    } catch (const EZQError& error) {
        answer = {500, failure(error.Message()), {}, 0};
    } catch (const std::exception& error) {
        answer = {500, failure(QStringLiteral("Interner Fehler des Servers: %1").arg(error.what())), {}, 0};
    } catch (...) {
        answer = {500, failure(QStringLiteral("Interner Fehler des Servers.")), {}, 0};
    }
    // The head has already gone out through AStart, so the listener expects nothing more from this
    // return.
    if (streaming.started)
        return {};
    THttpResponse response;
    response.status = answer.status;
    response.body = answer.text.isEmpty() ? QJsonDocument(answer.body).toJson(QJsonDocument::Compact)
                                          : std::move(answer.text);
    response.headers = Headers(answer.session);
    response.delayMilliseconds = answer.delayMilliseconds;
    return response;
}

QList<QPair<QByteArray, QByteArray>> TRestService::Headers(const QString& ASession) const
{
    QList<QPair<QByteArray, QByteArray>> headers = {{"Content-Type", "application/json"}};
    if (!ASession.isEmpty())
        headers.append({"Pragma", "dssession=" + ASession.toLatin1() + ",dssessionexpires=" +
                                      QByteArray::number(FSessions.IdleMilliseconds())});
    return headers;
}

TRestService::TAnswer TRestService::OneTable(const TServerUser& AUser, const QString& ATable,
                                             const QString& ASql, TStreaming& AStreaming)
{
    // The packet goes into the text as it stands (base64 needs no escaping): a JSON object around its
    // megabytes would copy them three times.
    const QByteArray name = QJsonDocument(QJsonArray{ATable}).toJson(QJsonDocument::Compact);
    // The table name is encoded as a JSON array and its brackets stripped, so it is quoted and
    // escaped. For Customer the prefix is {"result":[{"Customer":" and the packet text follows it.
    const QByteArray prefix = "{\"result\":[{" + name.mid(1, name.size() - 2) + ":\"";
    const QByteArray suffix = "\"}]}";
    // A refused write means the reader is gone. Throwing ends the query.
    const auto write = [](THttpBodyStream& AStream, QByteArray AText) {
        if (!AStream.Write(std::move(AText)))
            throw EZQError(QStringLiteral("Die Antwort wird nicht mehr abgeholt."));
    };
    std::shared_ptr<THttpBodyStream> stream;
    QByteArray held; // the text's beginning, until it is long enough to be streamed
    PacketCodec::TDataSetEncoder::TPieceSink sink;
    if (AStreaming.start) {
        // Pieces collect in `held` until they reach StreamAfterBytes (256 KiB). Then one head
        // carries the prefix and all held text, the stream is made, `started` is set and AStart is
        // called. Later pieces go straight to the stream.
        sink = [&](QByteArray ABase64) {
            if (stream) {
                write(*stream, std::move(ABase64));
                return;
            }
            held += ABase64;
            if (held.size() < StreamAfterBytes)
                return;
            THttpResponse head;
            head.headers = Headers(AStreaming.session);
            head.body = prefix + std::exchange(held, {});
            head.bodyStream = stream = std::make_shared<THttpBodyStream>();
            AStreaming.started = true;
            AStreaming.start(head);
        };
    }
    try {
        const QByteArray rest = Databases().query.Run(AUser, ATable, ASql, sink);
        // Below the threshold the whole text is returned at once, so an error raised inside Run
        // still becomes a proper 500 answer.
        if (!stream) {
            TAnswer answer;
            answer.text = prefix + held + rest + suffix;
            return answer;
        }
        write(*stream, rest + suffix);
        stream->End(true);
    } catch (...) {
        // Ends the stream as failed, so the cut-off body is not taken as complete.
        if (stream)
            stream->End(false);
        throw;
    }
    // Empty because the answer went through the stream; Handle returns no response when `started`
    // is set.
    return {};
}

std::optional<TServerUser> TRestService::LoadUser(const QString& ACondition, const QVariant& AKey,
                                                  const QString& AEmail, const QString& APassword)
{
    // Only the fixed condition text is spliced into the SQL; the key is bound as parameter 1.
    TSqliteStatement lookup(Databases().data,
                            QStringLiteral("SELECT id, orga_id, rights, password, active, email FROM "
                                           "main.Orgauser WHERE ") +
                                ACondition);
    lookup.Bind(1, AKey);
    // Refuses an empty e-mail, a missing row, an inactive user, or an e-mail that differs from the
    // row's apart from case. The last check makes a session lookup by id also match the named
    // e-mail. Only then is the password compared.
    if (AEmail.isEmpty() || !lookup.Step() || !lookup.Value(4).toBool() ||
        lookup.Text(5).compare(AEmail, Qt::CaseInsensitive) != 0 ||
        !passwordMatches(APassword, lookup.Text(3)))
        return std::nullopt;
    return TServerUser{lookup.Integer(0), lookup.Integer(1), lookup.Text(5), CanonicalRight(lookup.Text(2))};
}

bool TRestService::Admits(const THttpRequest& AHead)
{
    // A peer and e-mail still being made to wait are refused before any lookup.
    const auto [email, password] = BasicCredentials(AHead);
    if (FThrottle.Wait(AHead.peer, email) > 0)
        return false;
    const QString session = SessionIdOfPragma(AHead.Header("pragma"));
    std::optional<TServerUser> user;
    if (session.isEmpty()) {
        user = LoadUser(QStringLiteral("email=? COLLATE NOCASE"), email, email, password);
    } else if (const std::optional<qint64> userId = FSessions.Find(session)) {
        user = LoadUser(QStringLiteral("id=?"), *userId, email, password);
    }
    if (!user)
        FThrottle.Failed(AHead.peer, email);
    return user.has_value();
}

TRestService::TAnswer TRestService::Dispatch(const THttpRequest& ARequest, TStreaming& AStreaming)
{
    // Checked before parsing, so nothing new starts once Stop was called.
    if (FStopping)
        return {503, failure(QStringLiteral("Der Server wird beendet.")), {}, 0};
    // For /datasnap/rest/TFFunctionsDatabase/getOneTable/Customer/SELECT%20... the query string is
    // cut off and empty first and last segments are dropped. The method becomes
    // TFFunctionsDatabase.getOneTable and the arguments are Customer and the decoded SQL.
    QList<QByteArray> segments = ARequest.target.split('?').first().split('/');
    if (!segments.isEmpty() && segments.first().isEmpty())
        segments.removeFirst();
    if (!segments.isEmpty() && segments.last().isEmpty())
        segments.removeLast();
    if (segments.size() < 4 || segments[0] != "datasnap" || segments[1] != "rest")
        return {404, failure(QStringLiteral("Unbekannter Pfad")), {}, 0};
    const QString method =
        QString::fromUtf8(segments[2]) + QLatin1Char('.') + QUrl::fromPercentEncoding(segments[3]);
    QStringList arguments;
    for (qsizetype i = 4; i < segments.size(); ++i)
        arguments << QUrl::fromPercentEncoding(segments[i]);

    const auto [email, password] = BasicCredentials(ARequest);
    QString session = SessionIdOfPragma(ARequest.Header("pragma"));
    std::optional<TServerUser> user;
    if (!session.isEmpty()) {
        const std::optional<qint64> userId = FSessions.Find(session);
        // An unknown or idle-expired session gets a 403 answer with a SessionExpired key in place
        // of error.
        if (!userId)
            return {403,
                    {{QStringLiteral("SessionExpired"), QStringLiteral("Session %1 expired").arg(session)}},
                    {},
                    0};
        // A password tried through an open session is a guess like any other.
        if (const int wait = FThrottle.Wait(ARequest.peer, email); wait > 0)
            return {403, failure(QStringLiteral("Die Anmeldedaten passen nicht zur Sitzung.")), {}, wait};
        user = LoadUser(QStringLiteral("id=?"), *userId, email, password);
        // Neither ended nor renewed: the session stays its user's.
        if (!user)
            return {403,
                    failure(QStringLiteral("Die Anmeldedaten passen nicht zur Sitzung.")),
                    {},
                    FThrottle.Failed(ARequest.peer, email)};
        // Disconnect closes the session only after its user has been proven.
        if (method == QLatin1String("TFFunctionsMain.Disconnect")) {
            FSessions.Close(session);
            return {200, result({}), {}, 0};
        }
        // Any other authenticated call renews the session's idle time.
        FSessions.Touch(session);
    } else {
        // Without a session there is nothing to close, so Disconnect succeeds without checking
        // credentials.
        if (method == QLatin1String("TFFunctionsMain.Disconnect"))
            return {200, result({}), {}, 0};
        if (const int wait = FThrottle.Wait(ARequest.peer, email); wait > 0)
            return {403, failure(WrongLogin), {}, wait};
        user = LoadUser(QStringLiteral("email=? COLLATE NOCASE"), email, email, password);
        if (!user)
            return {403, failure(WrongLogin), {}, FThrottle.Failed(ARequest.peer, email)};
        // A good login resets the throttle for this peer and e-mail, and a new session is opened
        // for the user.
        FThrottle.Succeeded(ARequest.peer, email);
        session = FSessions.Open(user->id);
    }
    // Set before Call, so a streamed head carries the session too.
    AStreaming.session = session;
    TAnswer answer = Call(*user, method, arguments, ARequest.body, AStreaming);
    answer.session = session;
    return answer;
}

TRestService::TAnswer TRestService::Call(const TServerUser& AUser, const QString& AMethod,
                                         const QStringList& AArguments, const QByteArray& ABody,
                                         TStreaming& AStreaming)
{
    // A missing argument yields an empty string. The argument counts below are checked before any
    // method uses it.
    const auto argument = [&](int AIndex) {
        return AArguments.value(AIndex);
    };
    TThreadDatabases& databases = Databases();
    // A known method with the wrong number of arguments falls through to the 404 at the end.
    if (AMethod == QLatin1String("TFFunctionsMain.Connected"))
        return {200, result({true}), {}, 0};
    if (AMethod == QLatin1String("TFFunctionsDatabase.getUserID"))
        return {200, result({QString::number(AUser.id)}), {}, 0};
    if (AMethod == QLatin1String("TFFunctionsDatabase.getOrgaID"))
        return {200, result({QString::number(AUser.orgaId)}), {}, 0};
    if (AMethod == QLatin1String("TFFunctionsDatabase.getOneTable") && AArguments.size() == 2)
        return OneTable(AUser, argument(0), argument(1), AStreaming);
    if (AMethod == QLatin1String("TFFunctionsDatabase.\"postSelecedTable\"") && AArguments.size() == 1) {
        QJsonParseError parseError;
        const QJsonDocument body = QJsonDocument::fromJson(ABody, &parseError);
        if (parseError.error != QJsonParseError::NoError || !body.isObject())
            return {
                400, failure(QStringLiteral("Der Inhalt der Anfrage ist kein gültiges JSON-Objekt.")), {}, 0};
        TDeltaList deltas;
        try {
            // The size bound is handed to the decoder, and its refusals become 400 answers with
            // their message.
            deltas = PacketCodec::DeltaListFromJson(body.object(), MaxChangeLogBytes);
        } catch (const EZQError& error) {
            return {400, failure(error.Message()), {}, 0};
        }
        // Only the first entry named like the argument is applied; other tables in the body are
        // ignored.
        const auto entry = std::find_if(deltas.begin(), deltas.end(),
                                        [&](const auto& AEntry) { return AEntry.first == argument(0); });
        const QString answer =
            entry == deltas.end()
                ? QStringLiteral("Keine Änderungen für die Tabelle %1 übermittelt.").arg(argument(0))
                : ApplyChangeLog(databases.data, AUser, argument(0), entry->second);
        return {200, result({answer}), {}, 0};
    }
    if (AMethod == QLatin1String("TFFunctionsDatabase.postError") && AArguments.size() == 2) {
        // strftime with 'now' gives UTC time, not local time.
        TSqliteStatement log(
            databases.data,
            QStringLiteral("INSERT INTO main.ErrorLog (loggedat, orgauser_id, functionname, errortext) "
                           "VALUES (strftime('%Y-%m-%dT%H:%M:%S', 'now'), ?, ?, ?)"));
        log.Bind(1, AUser.id);
        log.Bind(2, argument(0).left(MaxErrorTextChars));
        log.Bind(3, argument(1).left(MaxErrorTextChars));
        log.Step();
        // Each user keeps his newest entries: nobody's posts push out another's.
        TSqliteStatement trim(
            databases.data,
            QStringLiteral("DELETE FROM main.ErrorLog WHERE orgauser_id=? AND id <= (SELECT id "
                           "FROM main.ErrorLog WHERE orgauser_id=? ORDER BY id DESC LIMIT 1 "
                           "OFFSET ?)"));
        trim.Bind(1, AUser.id);
        trim.Bind(2, AUser.id);
        trim.Bind(3, MaxErrorLogRowsPerUser);
        trim.Step();
        return {200, result({}), {}, 0};
    }
    // Unknown methods, and known ones with the wrong argument count, end here.
    return {404, failure(QStringLiteral("Unbekannte Methode %1").arg(AMethod)), {}, 0};
}
