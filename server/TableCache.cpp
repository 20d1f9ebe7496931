#include "server/TableCache.h"

#include "platform/data/PacketCodec.h"
#include "platform/rest/GatheredDataSetAnswer.h"
#include "platform/rest/RestConnection.h"
#include "platform/rest/RestError.h"
#include "server/ServerSession.h"
#include "server/ServerTables.h"
#include "server/ZQServerFunctions.h"
#include "util/ZQError.h"

#include <malloc.h>
#include <variant>

namespace {

// Restores what a load suspends, however the load ends.
class TLoadGuard
{
public:
    explicit TLoadGuard(TDataTable& ATable) : FTable(ATable), FAfterScroll(std::move(ATable.AfterScroll))
    {
        FTable.AfterScroll = nullptr;
        FTable.DisableControls();
    }
    ~TLoadGuard()
    {
        FTable.EnableControls();
        FTable.AfterScroll = std::move(FAfterScroll);
    }

private:
    TDataTable& FTable;
    TDataTable::THook FAfterScroll;
};

template <class TList>
auto& firstDataSet(TList& AList, const QString& ATablename)
{
    if (AList.isEmpty())
        throw EZQError(
            QStringLiteral("Der Server hat für die Tabelle \"%1\" keine Daten geliefert.").arg(ATablename));
    return AList.first().second;
}

} // namespace
TTableCache::TTableCache(TServerSession& ASession, QObject* ATableOwner) : FSession(ASession)
{
    for (const TServerTableDef& definition : ServerTableDefs()) {
        auto* table = new TDataTable(MemTableName(definition.name), ATableOwner);
        for (const TFieldDef& field : definition.fields)
            table->AddField(field);
        table->SetFilterCaseInsensitive(definition.filterIgnoresCase);
        table->SetCachedUpdates(definition.keepsChangeLog);
        FTables.append(table);
        FMemTableList.append({table->objectName(), {}, {}});
    }
}

TDataTable* TTableCache::FindComponent(const QString& AName) const
{
    for (TDataTable* table : FTables) {
        if (table->objectName().compare(AName, Qt::CaseInsensitive) == 0)
            return table;
    }
    return nullptr;
}

TDataTable& TTableCache::Table(const QString& ATablename)
{
    TDataTable* table = FindComponent(MemTableName(ATablename));
    if (!table)
        throw EZQError(QStringLiteral("Die Tabelle \"%1\" gibt es nicht.").arg(ATablename));
    return *table;
}

TMemTable* TTableCache::Descriptor(const QString& AName)
{
    for (TMemTable& descriptor : FMemTableList) {
        if (descriptor.FName.compare(AName, Qt::CaseInsensitive) == 0)
            return &descriptor;
    }
    return nullptr;
}

// Large rows would take twice their memory while the answer that replaces them is decoded beside them: they
// make way first, though only once the answer has arrived whole and reads without damage.
class TTableCache::TTableAnswer
{
public:
    explicit TTableAnswer(const TDataTable& ATable)
    {
        if (ATable.LoadedBytes() >= ReplaceBeforeDecodingBytes)
            FAnswer.emplace<TGatheredDataSetAnswer>();
    }

    THttpBodySink& Sink()
    {
        return std::visit([](auto& AAnswer) -> THttpBodySink& { return AAnswer; }, FAnswer);
    }
    // The data sets; ATable is closed before they are decoded where they were gathered.
    TDecodedDataSetList Finish(TDataTable& ATable, const QString& ATablename)
    {
        auto* gathered = std::get_if<TGatheredDataSetAnswer>(&FAnswer);
        if (!gathered)
            return std::get<TDataSetAnswerReader>(FAnswer).Finish();
        TDecodedDataSetList checked = gathered->Check();
        firstDataSet(checked, ATablename);
        ATable.Close();
        // The old rows were decoded on the exchange's thread, into memory the allocator keeps for that
        // thread: given back, it is there for the rows decoded here.
        malloc_trim(0);
        return gathered->Decode();
    }

private:
    std::variant<TDataSetAnswerReader, TGatheredDataSetAnswer> FAnswer;
};

void TTableCache::Load(const QString& ATablename, const QString& ASQL, const QString& AOrderBY,
                       const QList<TRowKey>& AKeep)
{
    TDataTable& table = Table(ATablename);
    // The answer first: a load that cannot reach the server or gets a damaged or empty answer leaves the
    // table as it was.
    std::unique_ptr<TTableAnswer> answer;
    Fetch(ATablename, ASQL, [&]() -> THttpBodySink& {
        answer = std::make_unique<TTableAnswer>(table); // what a failed call read is dropped
        return answer->Sink();
    });
    Replace({ATablename, ASQL, AOrderBY}, *answer, AKeep);
}

QList<TRestOutcome> TTableCache::LoadTogether(const QList<TTableLoad>& ALoads,
                                              const QList<TRestRequest>& AOthers)
{
    for (const TTableLoad& load : ALoads)
        Table(load.table);
    std::vector<std::unique_ptr<TTableAnswer>> answers;
    QList<TRestOutcome> others;
    const QList<TRestOutcome> outcomes = FetchTogether(ALoads, AOthers, answers, others);
    std::exception_ptr firstFailure;
    for (qsizetype i = 0; i < ALoads.size(); ++i) {
        try {
            if (outcomes[i].failure)
                std::rethrow_exception(outcomes[i].failure);
            Replace(ALoads[i], *answers[i], {});
        } catch (const EZQError&) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    return others;
}

void TTableCache::Replace(const TTableLoad& ALoad, TTableAnswer& AAnswer, const QList<TRowKey>& AKeep)
{
    TDecodedDataSetList answer = AAnswer.Finish(Table(ALoad.table), ALoad.table);
    Apply(ALoad, answer, AKeep);
}

void TTableCache::Apply(const TTableLoad& ALoad, TDecodedDataSetList& AAnswer, const QList<TRowKey>& AKeep)
{
    TDataTable& table = Table(ALoad.table);
    TDataSetColumns& rows = firstDataSet(AAnswer, ALoad.table);
    if (TMemTable* descriptor = Descriptor(table.objectName())) {
        descriptor->FSQL = ALoad.sql;
        descriptor->FOrder = ALoad.order;
    }
    {
        TLoadGuard guard(table);
        // Closed first: an edit still pending (one the server refused) gives way to the server's rows.
        table.Close();
        table.SetIndexFieldNames(ALoad.order);
        MakeFieldNamesUnique(rows.fields);

        // The answer decides the columns: those it lacks go, those it brings come.
        for (qsizetype i = table.Fields().size() - 1; i >= 0; --i) {
            const QString name = table.Fields()[i].name;
            if (std::none_of(rows.fields.begin(), rows.fields.end(),
                             [&](const TFieldDef& AField) { return AField.name == name; }))
                table.RemoveField(name);
        }
        // A column of the table's definition keeps its flags whatever the answer says of it: a column that
        // came back flagged as joined would never be sent again.
        const TServerTableDef* definition = FindServerTableDef(ALoad.table);
        for (const TFieldDef& field : rows.fields) {
            if (std::any_of(table.Fields().begin(), table.Fields().end(),
                            [&](const TFieldDef& AField) { return AField.name == field.name; }))
                continue;
            const TFieldDef* defined = definition ? definition->Field(field.name) : nullptr;
            table.AddField(defined ? *defined : field);
        }
        table.AppendRows(std::move(rows));
        for (const TRowKey& key : AKeep) {
            if (!key.value.isNull() && table.HasField(key.field) && table.Locate(key.field, key.value))
                break;
        }
    }
    // The rows are new, and so is the current one: whatever follows it (a detail area, a filtered link
    // table) must show this row's, not the rows of the one before the load.
    if (table.AfterScroll)
        table.AfterScroll(table);
}

void TTableCache::Refresh(const QString& ATablename)
{
    TDataTable& table = Table(ATablename);
    const QVariant current = CurrentId(table);
    const TMemTable* descriptor = Descriptor(table.objectName());
    if (!descriptor || descriptor->FSQL.isEmpty())
        return;
    Load(ATablename, descriptor->FSQL, descriptor->FOrder, {{QStringLiteral("id"), current}});
}

QVariant TTableCache::CurrentId(const TDataTable& ATable)
{
    return ATable.Active() && !ATable.IsEmpty() && ATable.HasField(QStringLiteral("id"))
               ? ATable.Value(QStringLiteral("id"))
               : QVariant();
}

TDataSetRows TTableCache::Rows(const QString& ATablename, const QString& ASQL)
{
    std::unique_ptr<TDataSetAnswerReader> reader;
    Fetch(ATablename, ASQL, [&]() -> THttpBodySink& {
        reader = std::make_unique<TDataSetAnswerReader>(); // what a failed call read is dropped
        return *reader;
    });
    // A damaged answer is no reason to ask again.
    TDecodedDataSetList answer = reader->Finish();
    return firstDataSet(answer, ATablename).ToRows();
}

void TTableCache::Fetch(const QString& ATablename, const QString& ASQL,
                        const std::function<THttpBodySink&()>& ANewSink)
{
    try {
        FSession.FunctionsDB().getOneTableInto(ATablename, ASQL, ANewSink());
    } catch (const ERestInterrupted&) {
        throw; // cancelled, or the server went silent: testing the session would only wait again
    } catch (const EZQError&) {
        FSession.EnsureConnected();
        FSession.FunctionsDB().getOneTableInto(ATablename, ASQL, ANewSink());
    }
}

QList<TRestOutcome> TTableCache::FetchTogether(const QList<TTableLoad>& ALoads,
                                               const QList<TRestRequest>& AOthers,
                                               std::vector<std::unique_ptr<TTableAnswer>>& AAnswers,
                                               QList<TRestOutcome>& AOtherOutcomes)
{
    const auto send = [&](const QList<qsizetype>& AWhich, QList<TRestOutcome>& AOutcomes,
                          const QList<TRestRequest>& AAlso) {
        QList<TTableLoad> loads;
        for (qsizetype i : AWhich)
            loads << ALoads[i];
        QList<TRestRequest> requests;
        std::vector<std::unique_ptr<TTableAnswer>> answers;
        // The answers of these loads asked for ahead, unless something else waited for them meanwhile.
        if (const std::shared_ptr<TLoadsAhead> ahead = std::exchange(FAhead, nullptr);
            ahead && ahead->loads == loads && AAlso.isEmpty() &&
            FSession.RestCon().IsAhead(ahead->requests)) {
            requests = ahead->requests;
            answers = std::move(ahead->answers);
        } else {
            requests = Requests(loads, answers); // what a failed call read is dropped
        }
        for (qsizetype j = 0; j < AWhich.size(); ++j)
            AAnswers[AWhich[j]] = std::move(answers[j]);
        const QList<TRestOutcome> outcomes = FSession.RestCon().ExecuteTogether(requests + AAlso);
        for (qsizetype j = 0; j < AWhich.size(); ++j)
            AOutcomes[AWhich[j]] = outcomes[j];
        return outcomes.mid(AWhich.size());
    };
    AAnswers.resize(ALoads.size());
    QList<TRestOutcome> outcomes(ALoads.size());
    QList<qsizetype> all;
    for (qsizetype i = 0; i < ALoads.size(); ++i)
        all << i;
    AOtherOutcomes = send(all, outcomes, AOthers);
    // As Fetch: the session is tested once when the server or the way to it refused, and those calls are
    // made once more; a cancel or a silent server asks for nothing again.
    QList<qsizetype> again;
    for (qsizetype i : all) {
        try {
            if (outcomes[i].failure)
                std::rethrow_exception(outcomes[i].failure);
        } catch (const ERestInterrupted&) {
            return outcomes;
        } catch (const EZQError&) {
            again << i;
        }
    }
    if (!again.isEmpty()) {
        FSession.EnsureConnected();
        send(again, outcomes, {});
    }
    return outcomes;
}

void TTableCache::SendAhead(const QList<TTableLoad>& ALoads)
{
    auto ahead = std::make_shared<TLoadsAhead>();
    ahead->loads = ALoads;
    ahead->requests = Requests(ALoads, ahead->answers);
    FSession.RestCon().SendAhead(ahead->requests, ahead);
    FAhead = std::move(ahead);
}

QList<TRestRequest> TTableCache::Requests(const QList<TTableLoad>& ALoads,
                                          std::vector<std::unique_ptr<TTableAnswer>>& AAnswers)
{
    QList<TRestRequest> requests;
    for (const TTableLoad& load : ALoads) {
        AAnswers.push_back(std::make_unique<TTableAnswer>(Table(load.table)));
        requests << FSession.FunctionsDB().getOneTableRequest(load.table, load.sql, AAnswers.back()->Sink());
    }
    return requests;
}

void TTableCache::ResetFunctions()
{
    for (TDataTable* table : FTables) {
        table->AfterScroll = nullptr;
        table->SetFilter(QString());
        table->SetFiltered(false);
        table->SetOnFilterRecord(nullptr);
    }
}
