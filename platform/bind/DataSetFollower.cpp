/*
 * Relays a bind source's table signals to callbacks, and rebinds when the source switches tables.
 * Attach drops the old connections, then wires Reset to ARowsChanged, CurrentChanged and
 * StateChanged to ACursorChanged, and RowChanged to ARowChanged. When no ARowChanged is given,
 * RowChanged goes to ARowsChanged instead. A DataSetChanged first reattaches and then reports that
 * all rows changed.
 */
#include "platform/bind/DataSetFollower.h"

#include "util/HandlerGuard.h"

TDataSetFollower::TDataSetFollower(TBindSource* ASource, std::function<void()> ARowsChanged,
                                   std::function<void()> ACursorChanged, QObject* AParent,
                                   std::function<void(int AVisibleRow)> ARowChanged)
    : QObject(AParent), FSource(ASource), FRowsChanged(std::move(ARowsChanged)),
      FCursorChanged(std::move(ACursorChanged)), FRowChanged(std::move(ARowChanged))
{
    // A null source leaves the follower with no table and no connections.
    if (FSource)
        connect(FSource, &TBindSource::DataSetChanged, this, HandlerGuard::Guarded([this] {
                    Attach();
                    FRowsChanged();
                }));
    Attach();
}

void TDataSetFollower::Attach()
{
    // Dropping the old connections first means that, after a switch, no signal from the previous
    // table reaches the callbacks.
    for (const QMetaObject::Connection& connection : FConnections)
        disconnect(connection);
    FConnections.clear();
    FTable = FSource ? FSource->DataSet() : nullptr;
    if (FTable) {
        const auto rows = HandlerGuard::Guarded([this] { FRowsChanged(); });
        const auto cursor = HandlerGuard::Guarded([this] { FCursorChanged(); });
        // Without a row callback, a change to one row is reported as a change to all rows.
        const auto row = HandlerGuard::Guarded([this](int AVisibleRow) {
            if (FRowChanged)
                FRowChanged(AVisibleRow);
            else
                FRowsChanged();
        });
        FConnections << connect(FTable, &TDataTable::Reset, this, rows)
                     << connect(FTable, &TDataTable::RowChanged, this, row)
                     << connect(FTable, &TDataTable::CurrentChanged, this, cursor)
                     << connect(FTable, &TDataTable::StateChanged, this, cursor);
    }
}
