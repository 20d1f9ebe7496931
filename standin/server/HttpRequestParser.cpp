#include "standin/server/HttpRequestParser.h"

#include <algorithm>
#include <cstring>

namespace {

bool isToken(const QByteArray& AText)
{
    if (AText.isEmpty())
        return false;
    for (const char c : AText) {
        if (c <= ' ' || c >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c))
            return false;
    }
    return true;
}

// The path and query of a request target. A request a proxy forwards names the whole address (absolute
// form), which a server must take as well; anything else but a path is refused (empty).
QByteArray originForm(const QByteArray& ATarget)
{
    if (ATarget.startsWith('/'))
        return ATarget;
    const qsizetype schemeEnd = ATarget.indexOf("://");
    const QByteArray scheme = ATarget.left(schemeEnd).toLower();
    if (schemeEnd <= 0 || (scheme != "http" && scheme != "https"))
        return {};
    const qsizetype authorityStart = schemeEnd + 3;
    qsizetype pathStart = authorityStart;
    while (pathStart < ATarget.size() && ATarget[pathStart] != '/' && ATarget[pathStart] != '?')
        ++pathStart;
    if (pathStart == authorityStart)
        return {};
    const QByteArray rest = ATarget.mid(pathStart);
    return rest.startsWith('/') ? rest : '/' + rest;
}

} // namespace

THttpRequestParser::TState THttpRequestParser::Fail(int AStatus)
{
    FFailureStatus = AStatus;
    FKeepAlive = false;
    return TState::Failed;
}

THttpRequestParser::TState THttpRequestParser::Feed(QByteArray& ABuffer)
{
    if (FFailureStatus != 0)
        return TState::Failed;
    if (!FHeadDone) {
        // A head that arrives in many pieces is searched once, not from its start for every piece.
        const qsizetype end = ABuffer.indexOf("\r\n\r\n", std::max<qsizetype>(0, FHeadSearched - 3));
        if (end < 0) {
            FHeadSearched = ABuffer.size();
            return ABuffer.size() > FMaxHeadBytes ? Fail(431) : TState::Incomplete;
        }
        FHeadSearched = 0;
        if (end > FMaxHeadBytes)
            return Fail(431);
        const TState state = ParseHead(ABuffer.left(end));
        ABuffer.remove(0, end + 4);
        if (state == TState::Failed)
            return state;
        FHeadDone = true;
        return TState::HeadComplete;
    }
    if (ABuffer.size() < FBodyLength - FRequest.body.size()) {
        FRequest.body += ABuffer;
        ABuffer.clear();
        return TState::Incomplete;
    }
    const qsizetype rest = FBodyLength - FRequest.body.size();
    FRequest.body += ABuffer.left(rest);
    ABuffer.remove(0, rest);
    return TState::Complete;
}

THttpRequestParser::TState THttpRequestParser::ParseHead(const QByteArray& AHead)
{
    const QList<QByteArray> lines = AHead.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !isToken(requestLine[0]) ||
        (requestLine[2] != "HTTP/1.1" && requestLine[2] != "HTTP/1.0"))
        return Fail(400);
    FRequest.method = requestLine[0];
    FRequest.target = originForm(requestLine[1]);
    if (FRequest.target.isEmpty())
        return Fail(400);
    bool keepAlive = requestLine[2] == "HTTP/1.1";
    bool hasLength = false;
    bool closeAsked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).toLower();
        if (colon <= 0 || !isToken(name))
            return Fail(400);
        const QByteArray value = line.mid(colon + 1).trimmed();
        // A bare CR or a control character would split the value differently for another reader.
        if (std::any_of(value.begin(), value.end(),
                        [](char AChar) { return (uchar(AChar) < 0x20 && AChar != '\t') || AChar == '\x7F'; }))
            return Fail(400);
        if (name == "content-length") {
            bool ok = false;
            const qlonglong length = value.toLongLong(&ok);
            if (!ok || length < 0 || (hasLength && length != FBodyLength) || value.startsWith('+'))
                return Fail(400);
            if (length > FMaxBodyBytes)
                return Fail(413);
            FBodyLength = qsizetype(length);
            hasLength = true;
        } else if (name == "transfer-encoding") {
            return Fail(501);
        } else if (name == "connection") {
            // A list of options: "close" among them ends the connection after the answer.
            for (const QByteArray& option : value.toLower().split(',')) {
                if (option.trimmed() == "close")
                    closeAsked = true;
                else if (option.trimmed() == "keep-alive")
                    keepAlive = true;
            }
        }
        FRequest.headers.append({name, value});
    }
    FKeepAlive = keepAlive && !closeAsked;
    return TState::Incomplete;
}

THttpRequest THttpRequestParser::Take()
{
    THttpRequest request = std::move(FRequest);
    FRequest = {};
    FHeadDone = false;
    FBodyLength = 0;
    return request;
}

QPair<QString, QString> BasicCredentials(const THttpRequest& ARequest)
{
    const QByteArray header = ARequest.Header("authorization");
    if (!header.startsWith("Basic "))
        return {};
    const QString decoded = QString::fromUtf8(QByteArray::fromBase64(header.mid(6)));
    const qsizetype colon = decoded.indexOf(QLatin1Char(':'));
    return colon < 0 ? QPair<QString, QString>()
                     : QPair<QString, QString>(decoded.left(colon), decoded.mid(colon + 1));
}
