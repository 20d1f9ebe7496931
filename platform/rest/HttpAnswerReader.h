#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <memory>

// Takes the body of a successful answer (2xx) while it arrives, instead of it being gathered: a large
// answer is read while the server still sends it.
class THttpBodySink
{
public:
    virtual ~THttpBodySink() = default;
    // The body's next bytes. Never throws: a body it cannot read is its own to report once the answer is in,
    // so that the connection stays in step with the server.
    virtual void Take(QByteArrayView ABytes) = 0;
};

// A server's HTTP/1.1 answer: status, reason, headers and, unless a sink took it, the body.
struct THttpAnswer
{
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;

    QByteArray Header(const QByteArray& ALowerName) const;
};

// Reads an answer from its bytes as they arrive, without a socket: the head, then the body as the head
// describes it (chunked, of a length, or up to the connection's end). Every byte is looked at once however
// the answer is split. Damaged or too large answers throw EZQError.
class THttpAnswerReader
{
public:
    // The most an answer's head and body may hold.
    static constexpr qsizetype MaxHeadBytes = 64 * 1024;
    // Far above the largest table a page loads (100,000 customers are a few MiB), far below what would
    // take the machine's memory.
    static constexpr qsizetype MaxBodyBytes = 256 * 1024 * 1024;

    // ASink takes the body of a successful answer (200 to 202) instead of the answer.
    explicit THttpAnswerReader(THttpBodySink* ASink);
    ~THttpAnswerReader();

    // Takes what it can from the front of ABuffer; true once the answer is whole.
    bool Take(QByteArray& ABuffer);
    // The connection ended after ABuffer: true when that completes the answer (a body without a length).
    bool TakeEnd(QByteArray& ABuffer);

    bool HeadIn() const { return FHeadBytes > 0; }
    // The head's size, once it is in.
    qsizetype HeadBytes() const { return FHeadBytes; }
    // The body's size as the head announces it; -1 when it does not.
    qint64 BodyLength() const { return FLength; }
    // Whether the connection may carry the next request.
    bool KeepAlive() const { return FKeepAlive; }
    THttpAnswer& Answer() { return FAnswer; }

private:
    enum class TBody
    {
        None,
        Length,
        Chunked,
        UntilEnd
    };
    void TakeHead(QByteArray& ABuffer, qsizetype AHeadEnd);
    void TakeBody(QByteArrayView ABytes);
    bool TakeChunks(QByteArray& ABuffer);

    THttpBodySink* FSink;
    THttpAnswer FAnswer;
    TBody FBody = TBody::None;
    qsizetype FHeadBytes = 0;
    qint64 FLength = -1;
    qint64 FBodyBytes = 0;
    bool FKeepAlive = false;
    bool FTrailer = false; // a chunked body's last chunk is in; its trailer follows
};
