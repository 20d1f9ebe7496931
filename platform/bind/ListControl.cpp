/*
 * Wraps a fixed list as an item source; both readers share one immutable list, and an index out of
 * range reads as empty text.
 */
#include "platform/bind/ListControl.h"

#include <memory>

void TListControl::SetListItems(QList<TListItem> AItems)
{
    const auto items = std::make_shared<const QList<TListItem>>(std::move(AItems));
    TListItemSource source;
    source.count = int(items->size());
    source.text = [items](int AIndex) {
        return items->value(AIndex).text;
    };
    source.detail = [items](int AIndex) {
        return items->value(AIndex).detail;
    };
    SetItemSource(std::move(source));
}
