// The K-line view's 属性: the options dialog reduced to its chart page, shown
// through the K-line properties hook. GUI thread only.
#pragma once

#include "kline/KLineProperties.h"

namespace app {

class TQuoteOptionDlg;

// Lays the dialog out as the single K-line page and shows the values.
void PrepareKLinePropertiesPage(TQuoteOptionDlg& dialog, const KLinePropertyValues& values);
// The page's states back into the values.
void ReadKLinePropertiesPage(const TQuoteOptionDlg& dialog, KLinePropertyValues* values);
// Installs the page as the K-line views' 属性 dialog.
void InstallKLinePropertiesPage();

}  // namespace app
