#include "platform/bind/ListControl.h"

void TListControl::SetListItems(QList<TListItem> AItems)
{
    const auto items = std::make_shared<const QList<TListItem>>(std::move(AItems));
    SetItemSource({int(items->size()), [items](int AIndex) { return items->value(AIndex).text; },
                   [items](int AIndex) {
                       return items->value(AIndex).detail;
                   }});
}
