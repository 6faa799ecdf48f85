/*
 * Keeps the single settings object and fills it from the user's defui.ini.
 */
#include "quotes/QuoteListSettings.h"

#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"

QuoteListSettings& QuoteLists() {
  static QuoteListSettings settings;
  return settings;
}

void LoadQuoteListSettings() {
  QuoteListSettings& s = QuoteLists();
  const std::string ui = UserFile("defui.ini");
  s.bsZoom2 = mkt::ProfileInt(ui, "UI", "BSZoom2", 0);
  s.selectedRowParam = static_cast<std::uint32_t>(mkt::ProfileInt(ui, "UI", "SelectedRowParam", 1));
  // Below 1, negatives included, the scale is 1.0; any higher zoom, 1 or 5 alike, gives 2.0.
  s.selectedRowScale = s.bsZoom2 < 1 ? 1.0f : 2.0f;
}
