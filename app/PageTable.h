#pragma once

#include "app/MenuIcons.h"

#include <span>

class TFrame;
class TFServCon;
class TZQConnector;

// One page of the main window: its pager page and menu entry (object names), the entry's text and icon,
// the header shown above it, and how its work area is made.
struct TPageEntry
{
    const char* page;
    const char* entry;
    const char* text;
    TMenuIcon icon;
    const char* header;                              // shown above the page while it is current
    TFrame* (*makeFrame)(TFServCon&, TZQConnector&); // the work area; none for the home page and the sixth
};

// In the order of the pager's pages and of the main menu's entries (TFPageMain::TPageIndex). The index is
// saved as every user's LastTabIndex: a new page goes at the end, never in between.
std::span<const TPageEntry> PageTable();
