#pragma once

class TListView;

namespace ListViewAccessible {

// Lets a screen reader reach the lists' item buttons: the list view of a TListView offers each item as
// an accessible item whose actions are choosing it and, where the list has one, its button under the
// text it shows ("+", "freigeben"). Installed once, before the first list is made.
void Install();

} // namespace ListViewAccessible
