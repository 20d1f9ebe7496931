#pragma once

#include "util/ZQError.h"

namespace PacketCodec {

// The one error of every damaged packet: what was found wrong, in the user's words.
[[noreturn]] inline void Damaged(const char* AWhat)
{
    throw EZQError(
        QStringLiteral("Das Datenpaket des Servers ist beschädigt (%1).").arg(QString::fromUtf8(AWhat)));
}

} // namespace PacketCodec
