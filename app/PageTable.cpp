/*
 * Holds the fixed table of the window's pages and hands it out as a span. Each row names the
 * page's pager widget and menu entry, and gives its menu text, icon, header and the function that
 * makes its work area. TFPageMain builds both the pager and the main menu from these rows in table
 * order, so the rows must follow TPageIndex. A compile-time check keeps every row after the first
 * either with both a header and a maker, or with neither.
 */
#include "app/PageTable.h"

#include "pages/FConfig.h"
#include "pages/FCustomer.h"
#include "pages/FDownloads.h"
#include "pages/FUpdates.h"
#include "update/check/ZQConnector.h"

namespace {

// Row order is TPageIndex order. The home row has the header "News" but no maker, since the home
// page is made with the window. The sixth row has neither, and its menu text is its entry name.
constexpr TPageEntry Pages[] = {
    {"P1_Home", "M1_Home", "Home", TMenuIcon::Home, "News", nullptr},
    {"P2_Downloads", "M2_Downloads", "Downloads", TMenuIcon::Downloads, "Downloadcenter",
     [](TFServCon& AServCon, TZQConnector& AConnector) -> TFrame* {
         // Only the downloads page uses the connector, for its proxy settings. Every maker creates
         // its frame without a parent, so the caller must place it.
         return new TFDownloads(AServCon, AConnector.getTProxySettings(), nullptr);
     }},
    {"P3_Costumers", "M3_Costumers", "Kunden", TMenuIcon::Customers, "Kundenverwaltung",
     [](TFServCon& AServCon, TZQConnector&) -> TFrame* {
         return new TFCustomer(AServCon, nullptr);
     }},
    {"P4_Updates", "M4_Updates", "Updates", TMenuIcon::Updates, "Updateverwaltung",
     [](TFServCon& AServCon, TZQConnector&) -> TFrame* {
         return new TFUpdates(AServCon, nullptr);
     }},
    {"P5_Config", "M5_Config", "Einstellungen", TMenuIcon::Settings, "Einstellungen",
     [](TFServCon& AServCon, TZQConnector&) -> TFrame* {
         return new TFConfig(AServCon, nullptr);
     }},
    {"P6_CustomerOverview", "M6_CustomerOverview", "M6_CustomerOverview", TMenuIcon::None, nullptr, nullptr},
};

// Every page shown under a header has its work area, but for the home page, which shows the news: a page
// without one would stay blank without a word.
constexpr bool everyShownPageHasItsFrame()
{
    // The loop starts at 1 so that the home row is skipped. For example, the last row has a null
    // header and a null maker, so false != false and it passes. A row with a header but no maker
    // gives true != false, and the static_assert fails.
    for (std::size_t page = 1; page < std::size(Pages); ++page) {
        if ((Pages[page].header != nullptr) != (Pages[page].makeFrame != nullptr))
            return false;
    }
    return true;
}
static_assert(everyShownPageHasItsFrame(), "a page with a header needs the function that makes its frame");

} // namespace

std::span<const TPageEntry> PageTable()
{
    // The span views the static array, so it stays valid for the whole run.
    return Pages;
}
