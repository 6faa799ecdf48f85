// The trend view's 属性: the options dialog reduced to its chart page with
// the trend group, shown through the chart host. GUI thread only.
#pragma once

#include "charts/ChartViewHost.h"

namespace app {

class TQuoteOptionDlg;

// Lays the dialog out as the single chart page without the K-line group and
// the tick width, and shows the options.
void PrepareTrendPropertiesPage(TQuoteOptionDlg& dialog, const TrendOptions& options);
// The page's states back into the options (the items: checked codes in list order).
void ReadTrendPropertiesPage(const TQuoteOptionDlg& dialog, TrendOptions* options);
// Shows the page over `owner` for the view's instrument; true on OK with the options changed in place.
bool RunTrendPropertiesPage(HWND owner, const STKPTR& instrument, TrendOptions* options);

}  // namespace app
