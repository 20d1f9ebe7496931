#pragma once

#include "util/ZQError.h"

#include <QByteArray>

// A request that got no answer: no connection, a broken or damaged answer, a timeout. The text is
// "Error in request execution: " and the network layer's words.
class ERestTransportError : public EZQError
{
public:
    using EZQError::EZQError;
};

// A request ended before its answer was whole, because the user cancelled it or because the server sent
// nothing for too long; the text says which, in the user's words. Asking again at once would not help.
class ERestInterrupted : public EZQError
{
public:
    using EZQError::EZQError;
};

// An answer with a failure status. Its kind says what the server meant: a session it no longer knows, a
// refusal in its own words (the answer's "error" text), or a bare status (from a proxy, or a server that
// gave no reason). The text is the status line, followed by the server's words when it has any; the status
// code and the body come along.
class ERestError : public EZQError
{
public:
    enum class TKind
    {
        Status,
        Refusal,
        SessionExpired
    };

    ERestError(const QString& AMessage, int AStatus, const QByteArray& ABody, TKind AKind)
        : EZQError(AMessage), FStatus(AStatus), FBody(ABody), FKind(AKind)
    {
    }

    int Status() const { return FStatus; }
    const QByteArray& Body() const { return FBody; }
    TKind Kind() const { return FKind; }

private:
    int FStatus;
    QByteArray FBody;
    TKind FKind;
};
