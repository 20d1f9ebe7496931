#pragma once

#include <QByteArray>
#include <QTcpServer>

// An HTTP server on loopback that misbehaves on purpose: every HEAD announces ASize bytes, every GET
// sends the headers of ASize bytes and then only the first AHalf of the body, after which it closes the
// connection (Die) or keeps it open and silent (Stall); or it answers every request with ABody as it
// stands (Plain, for texts that are almost a download list).
class TFaultyHttpServer : public QTcpServer
{
    Q_OBJECT

public:
    enum class TBehaviour
    {
        Die,
        Stall,
        Plain
    };

    TFaultyHttpServer(TBehaviour ABehaviour, qint64 ASize, const QByteArray& ABody = {});

    // "http://user:password@127.0.0.1:port" + APath.
    QString Address(const QString& APath) const;

private:
    void Answer(QTcpSocket* ASocket, bool AHead);

    TBehaviour FBehaviour;
    qint64 FSize;
    QByteArray FBody;
};
