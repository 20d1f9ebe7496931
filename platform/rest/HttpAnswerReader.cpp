/*
 * Parses an HTTP/1.x answer bit by bit from a buffer the caller keeps filling. Take finds the head
 * once, then passes the body to TakeBody in the way the head chose: none, by length, chunked, or
 * until the connection ends. It removes what it used from the front of the buffer. TakeBody holds
 * the MaxBodyBytes limit and sends bytes to the sink or into the answer, and TakeEnd completes an
 * answer whose body ends with the connection.
 */
#include "platform/rest/HttpAnswerReader.h"

#include "util/ZQError.h"

#include <QScopeGuard>

namespace {

const QString Damaged = QStringLiteral("The server's answer is damaged");

// A chunk's size line is a few hex digits; anything much longer is no chunked body.
constexpr qsizetype MaxChunkLineBytes = 4096;

QString TooLarge()
{
    return QStringLiteral("Die Antwort des Servers ist größer als %1 MiB und wird nicht angenommen.")
        .arg(THttpAnswerReader::MaxBodyBytes / (1024 * 1024));
}

} // namespace

QByteArray THttpAnswer::Header(const QByteArray& ALowerName) const
{
    // Linear search where the first header of a name wins, so a later duplicate is never returned;
    // names were lowercased by TakeHead, so ALowerName must be lowercase too.
    for (const auto& [name, value] : headers) {
        if (name == ALowerName)
            return value;
    }
    return {};
}

THttpAnswerReader::THttpAnswerReader(THttpBodySink* ASink) : FSink(ASink) {}

THttpAnswerReader::~THttpAnswerReader() = default;

bool THttpAnswerReader::Take(QByteArray& ABuffer)
{
    // The head is parsed only once; later calls go straight to the body state kept in FBody.
    if (!HeadIn()) {
        const qsizetype headEnd = ABuffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            // No blank line yet: wait for more bytes, unless the partial head is already past
            // MaxHeadBytes.
            if (ABuffer.size() > MaxHeadBytes)
                throw EZQError(Damaged);
            return false;
        }
        TakeHead(ABuffer, headEnd);
    }
    switch (FBody) {
    case TBody::None:
        return true;
    case TBody::Chunked:
        return TakeChunks(ABuffer);
    case TBody::Length: {
        // Takes no more than the bytes still owed, so the bytes after this answer stay in ABuffer:
        // with length 100, 60 read and 70 buffered, 40 are taken.
        const qsizetype taken = qsizetype(std::min<qint64>(FLength - FBodyBytes, ABuffer.size()));
        TakeBody(QByteArrayView(ABuffer).first(taken));
        ABuffer.remove(0, taken);
        return FBodyBytes == FLength;
    }
    case TBody::UntilEnd:
        TakeBody(ABuffer);
        ABuffer.clear();
        // Such a body is never whole through Take; only TakeEnd completes it.
        return false;
    }
    return false;
}

bool THttpAnswerReader::TakeEnd(QByteArray& ABuffer)
{
    const bool whole = Take(ABuffer);
    // Once the connection has ended, a body without a length is complete as soon as the head is
    // in, even if it is empty.
    return whole || (HeadIn() && FBody == TBody::UntilEnd);
}

void THttpAnswerReader::TakeHead(QByteArray& ABuffer, qsizetype AHeadEnd)
{
    // Lines are split on LF and trimmed afterwards, so the CR of each CRLF leaves nothing behind
    // in names or values.
    const QList<QByteArray> lines = ABuffer.left(AHeadEnd).split('\n');
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    bool ok = false;
    FAnswer.status = status.value(1).toInt(&ok);
    if (!status.first().startsWith("HTTP/1.") || !ok)
        throw EZQError(Damaged);
    FAnswer.reason = status.mid(2).join(' ');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            FAnswer.headers.append(
                {lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
    }
    // The four bytes of the blank line count as head, so HeadBytes plus BodyLength is the answer's
    // whole size.
    FHeadBytes = AHeadEnd + 4;
    ABuffer.remove(0, FHeadBytes);
    // An HTTP/1.0 answer never keeps the connection, whatever its headers say.
    FKeepAlive = status.first() == "HTTP/1.1" && FAnswer.Header("connection").toLower() != "close";
    if (FAnswer.status < 200 || FAnswer.status > 202)
        FSink = nullptr; // a failure's body is the failure's text, read whole

    // Chunked wins over Content-Length when both are given.
    if (FAnswer.Header("transfer-encoding").toLower().contains("chunked")) {
        FBody = TBody::Chunked;
    } else if (const QByteArray length = FAnswer.Header("content-length"); !length.isEmpty()) {
        FLength = length.toLongLong(&ok);
        if (!ok || FLength < 0)
            throw EZQError(Damaged);
        if (FLength > MaxBodyBytes)
            throw EZQError(TooLarge());
        FBody = FLength > 0 ? TBody::Length : TBody::None;
    } else if (FAnswer.status >= 200 && FAnswer.status != 204 && FAnswer.status != 304) {
        FBody = TBody::UntilEnd; // no length: the body ends with the connection
    }
}

void THttpAnswerReader::TakeBody(QByteArrayView ABytes)
{
    // Compared against the room left rather than as a sum, so the check cannot overflow.
    if (ABytes.size() > MaxBodyBytes - FBodyBytes)
        throw EZQError(TooLarge());
    FBodyBytes += ABytes.size();
    if (FSink)
        FSink->Take(ABytes);
    else
        FAnswer.body += ABytes;
}

bool THttpAnswerReader::TakeChunks(QByteArray& ABuffer)
{
    qsizetype pos = 0;
    // Whether it returns or throws, the chunks parsed so far leave the buffer, in step with
    // FBodyBytes and FTrailer.
    const auto consumed = qScopeGuard([&] { ABuffer.remove(0, pos); });
    while (true) {
        const qsizetype lineEnd = ABuffer.indexOf("\r\n", pos);
        if (lineEnd < 0) {
            if (ABuffer.size() - pos > MaxChunkLineBytes)
                throw EZQError(Damaged);
            return false;
        }
        // After the zero-size chunk, trailer lines are skipped up to the empty line that ends the
        // answer.
        if (FTrailer) {
            const bool empty = lineEnd == pos;
            pos = lineEnd + 2;
            if (empty)
                return true;
            continue;
        }
        bool ok = false;
        // Extensions after ';' are dropped and the size is read as hex: "1a;x=y" gives 26.
        const qlonglong size =
            ABuffer.mid(pos, lineEnd - pos).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            throw EZQError(Damaged);
        if (size > MaxBodyBytes - FBodyBytes)
            throw EZQError(TooLarge());
        if (size == 0) {
            FTrailer = true;
            pos = lineEnd + 2;
            continue;
        }
        // The chunk's data and its closing CRLF must both be in; otherwise pos still points at the
        // size line, which is parsed again on the next call.
        if (ABuffer.size() < lineEnd + 2 + size + 2)
            return false;
        TakeBody(QByteArrayView(ABuffer).sliced(lineEnd + 2, size));
        pos = lineEnd + 2 + size + 2;
    }
}
