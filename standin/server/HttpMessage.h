#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

class THttpBodyStream;

// One HTTP request as the listener received it: the target is the raw path (and query) of the request
// line, so that every percent-encoded byte reaches the handler as the client sent it.
struct THttpRequest
{
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;
    QString peer; // the client's address

    // The value of the first header of that name (lower case); empty when there is none.
    QByteArray Header(const QByteArray& ALowerName) const
    {
        for (const auto& [name, value] : headers) {
            if (name == ALowerName)
                return value;
        }
        return {};
    }
};

// The user name and password of a request's basic authentication; empty when it has none.
QPair<QString, QString> BasicCredentials(const THttpRequest& ARequest);

struct THttpResponse
{
    int status = 200;
    QByteArray body;
    // A file sent as the body instead, streamed in pieces; its size is the answer's length.
    QString bodyFile;
    // A body written by a worker while it is sent, chunked; it follows `body`, which is its beginning.
    std::shared_ptr<THttpBodyStream> bodyStream;
    // The answer to a HEAD request: the headers, with the length of the body that a GET would get.
    bool headOnly = false;
    QList<QPair<QByteArray, QByteArray>> headers;
    // How long the listener holds the answer back (slowing down password guessing), in milliseconds.
    int delayMilliseconds = 0;
};
