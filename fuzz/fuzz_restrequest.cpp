// libFuzzer target: any bytes as what a client sends to the REST port, through the request parser and the
// request handler, against a demo database. A request without credentials gets the demo administrator's,
// so that the methods behind the login are reached.
#include "standin/server/DemoData.h"
#include "standin/server/HttpRequestParser.h"
#include "standin/server/RestService.h"
#include "standin/server/Schema.h"
#include "standin/server/Sqlite.h"

#include <QTemporaryDir>
#include <cstdint>

namespace {

TRestService& service()
{
    static QTemporaryDir folder;
    static const QString database = [] {
        const QString path = folder.filePath(QStringLiteral("zq.sqlite3"));
        TSqliteDb db(path);
        Schema::Create(db);
        DemoData::Create(db);
        return path;
    }();
    static TRestService rest(database, 1800, TQueryLimits{1, 10000, 4 * 1024 * 1024});
    return rest;
}

// The next state of the parser past the head, which a connection checks before it reads the body.
THttpRequestParser::TState feed(THttpRequestParser& AParser, QByteArray& ABytes)
{
    const THttpRequestParser::TState state = AParser.Feed(ABytes);
    return state == THttpRequestParser::TState::HeadComplete ? AParser.Feed(ABytes) : state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    QByteArray bytes(reinterpret_cast<const char*>(AData), qsizetype(ASize));
    THttpRequestParser parser(64 * 1024, 1024 * 1024);
    for (int i = 0; i < 4 && feed(parser, bytes) == THttpRequestParser::TState::Complete; ++i) {
        THttpRequest request = parser.Take();
        if (request.Header("authorization").isEmpty())
            request.headers.append(
                {"authorization", "Basic " + QByteArray("admin@ps-nord.de:zqdemo").toBase64()});
        service().Handle(request);
    }
    return 0;
}
