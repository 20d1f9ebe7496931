#pragma once

#include "platform/data/DataSetEncoder.h"

// A small data-set packet of 5,000 rows of nulls in 4,096 date columns: about 16 KB of text whose rows
// would take 160 MiB decoded, a manifold of its size, as a hostile server could send it.
inline QByteArray manifoldPacket()
{
    TFieldDefs fields;
    for (int i = 0; i < 4096; ++i)
        fields.append({QStringLiteral("d%1").arg(i), TFieldType::DateTime});
    PacketCodec::TDataSetEncoder encoder(fields);
    for (int row = 0; row < 5000; ++row) {
        for (int column = 0; column < fields.size(); ++column)
            encoder.AddNull();
        encoder.EndRow();
    }
    return encoder.Finish();
}
