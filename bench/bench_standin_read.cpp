// The stand-in's side of a large load, in process: a client's statement read through the scoped tables
// into a packet, against the same rows read straight from the database into the same packet, and against
// reading them alone. The first ratio is what the scoped tables cost, the second what the packet costs.
//   bench_standin_read [ROUNDS] [CUSTOMERS]     (CUSTOMERS 1000000 by default)
#include "bench/Median.h"
#include "platform/data/DataSetEncoder.h"
#include "standin/server/DemoData.h"
#include "standin/server/LongStatementTurns.h"
#include "standin/server/ReadQuery.h"
#include "standin/server/Schema.h"
#include "standin/server/Sqlite.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

const QString CustomersOfPartner = QStringLiteral("SELECT * FROM Customer WHERE orga_id=2");

void report(const char* AWhat, const char* AReference, const TPairedTimes& ATimes)
{
    std::printf("%-46s %9.1f ms   %-40s %9.1f ms   ratio %5.2f\n", AWhat, ATimes.measured, AReference,
                ATimes.reference, ATimes.ratio);
}

TServerUser partnerAdmin(TSqliteDb& AData)
{
    TSqliteStatement user(AData, QStringLiteral("SELECT id, orga_id, rights FROM Orgauser WHERE email = "
                                                "'admin@ps-nord.de'"));
    if (!user.Step())
        qFatal("the demo data has no partner administrator");
    TServerUser result;
    result.id = user.Value(0).toLongLong();
    result.orgaId = user.Value(1).toLongLong();
    result.rights = user.Text(2);
    return result;
}

// The packet's fields for the customer table, whose columns are integers or texts.
TFieldDefs customerFields(TSqliteDb& AData)
{
    TSqliteStatement statement(AData, CustomersOfPartner);
    TFieldDefs fields;
    for (int i = 0; i < sqlite3_column_count(statement.Handle()); ++i) {
        TFieldDef field;
        field.name = QString::fromUtf8(sqlite3_column_name(statement.Handle(), i));
        field.type = QByteArray(sqlite3_column_decltype(statement.Handle(), i)).contains("INT")
                         ? TFieldType::Integer
                         : TFieldType::Text;
        field.key = field.name == QLatin1String("id");
        fields << field;
    }
    return fields;
}

// The rows straight from the database file; with an encoder, each value goes into it by its type.
void readDirectly(TSqliteDb& AData, PacketCodec::TDataSetEncoder* AEncoder)
{
    TSqliteStatement statement(AData, CustomersOfPartner);
    sqlite3_stmt* handle = statement.Handle();
    const int columns = sqlite3_column_count(handle);
    while (statement.Step()) {
        for (int i = 0; i < columns; ++i) {
            sqlite3_value* value = sqlite3_column_value(handle, i);
            switch (sqlite3_value_type(value)) {
            case SQLITE_NULL:
                if (AEncoder)
                    AEncoder->AddNull();
                break;
            case SQLITE_INTEGER: {
                const qint64 number = sqlite3_value_int64(value);
                if (AEncoder)
                    AEncoder->AddInteger(number);
                break;
            }
            default: {
                const QByteArrayView text(static_cast<const char*>(sqlite3_value_blob(value)),
                                          sqlite3_value_bytes(value));
                if (AEncoder)
                    AEncoder->AddText(text);
            }
            }
        }
        if (AEncoder)
            AEncoder->EndRow();
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 1, 50) : 5;
    const int customers =
        argc > 2 ? std::clamp(QString::fromLocal8Bit(argv[2]).toInt(), 1000, 2000000) : 1000000;
    QTemporaryDir folder;
    TSqliteDb data(folder.filePath(QStringLiteral("zq.sqlite3")));
    Schema::Create(data);
    DemoData::Create(data);
    DemoData::AddCustomers(data, customers);

    TQueryLimits limits;
    limits.seconds = 600;
    limits.rows = 100000000;
    limits.answerBytes = qint64(4) * 1024 * 1024 * 1024;
    const std::atomic_bool stopping = false;
    TLongStatementTurns turns(1);
    TReadQuery query(data, limits, stopping, turns);
    const TServerUser user = partnerAdmin(data);
    const TFieldDefs fields = customerFields(data);
    const auto discard = [](QByteArray) {
    };
    const auto scopedRead = [&] {
        query.Run(user, QStringLiteral("Customer"), CustomersOfPartner, discard);
    };
    const auto directPacket = [&] {
        PacketCodec::TDataSetEncoder encoder(fields, discard, TReadQuery::PieceBytes);
        readDirectly(data, &encoder);
        encoder.Finish();
    };
    const auto directRead = [&] {
        readDirectly(data, nullptr);
    };

    std::printf("median of %d rounds, %d customers of the partner\n", rounds, customers + 5);
    report("through the scoped tables into a packet", "straight from the file into a packet",
           MedianPaired(rounds, scopedRead, directPacket));
    report("straight from the file into a packet", "straight from the file, values only",
           MedianPaired(rounds, directPacket, directRead));
    return 0;
}
