#pragma once

#include "platform/data/Containers.h"
#include "platform/data/DataSetPacketReader.h"
#include "platform/rest/HttpExchange.h"

#include <functional>
#include <memory>

// The answer of a method that gives a data-set container, {"result":[{NAME:PACKET, ...}]}, read while it
// arrives: each packet is decoded while its text comes in, so that the tables are whole the moment the
// answer is. An answer that begins in another form is gathered and read whole at the end. An error met
// on the way is kept and raised by Finish, after the connection has taken the whole answer.
class TDataSetAnswerReader : public THttpBodySink
{
public:
    // Takes the rows of the data set AIndex as they are read, for a caller that passes them on and keeps
    // none: the rows it has taken may be followed by an error.
    using TRowsHandler = std::function<void(qsizetype AIndex, const TDataSetColumns& ARows)>;

    // With a handler, the rows go there and the data sets Finish gives hold none.
    explicit TDataSetAnswerReader(TRowsHandler AHandler = {}) : FRowsHandler(std::move(AHandler)) {}

    void Take(QByteArrayView ABytes) override;
    // The data sets, in the order of the text; EZQError when the answer is no container of whole packets.
    TDecodedDataSetList Finish();

    // The text around the packets that is read before it is known what it is.
    static constexpr qsizetype MaxFrameBytes = 64 * 1024;

private:
    enum class TStage
    {
        Head,    // before the first packet: another form is still allowed
        Packet,  // inside a packet's text
        Escape,  // after a backslash in a packet's text
        Between, // after a packet: the next member or the end
        Gathering,
        Failed
    };

    void Read(QByteArrayView ABytes);
    // Reads from the start of FFrame up to the next packet's text; false while the frame is unfinished.
    bool StartPacket(bool AFirst);
    QByteArrayView ReadPacket(QByteArrayView ABytes);
    void EndPacket();
    void HandOver(qsizetype AIndex, const TDataSetColumns& ARows);

    TRowsHandler FRowsHandler;
    TStage FStage = TStage::Head;
    QByteArray FFrame; // the text outside the packets not yet read, or the whole answer when gathering
    QString FName;
    std::unique_ptr<PacketCodec::TDataSetPacketReader> FPacket;
    TDecodedDataSetList FList;
    QString FError;
};
