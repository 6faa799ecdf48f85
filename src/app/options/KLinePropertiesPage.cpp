/*
 * Runs the options dialog as the K-line view's own properties box: each call builds a fresh
 * dialog, cuts it down, fills it from the caller's values and, after IDOK, reads the controls
 * back. Prepare and Read must pair the same check box with the same value.
 */
#include "app/options/KLinePropertiesPage.h"

#include <QLabel>

#include "app/options/TQuoteOptionDlg.h"
#include "formula/VxIndexManager.h"
#include "platform/windows/WinApi.h"
#include "quotes/QuoteViewHost.h"

namespace app {

void PrepareKLinePropertiesPage(TQuoteOptionDlg& d, const KLinePropertyValues& v) {
  d.ShowChartPageOnly();
  // Hiding does more than tidy the page: XPButton1Click tests isHidden, so a hidden indicator edit
  // or combo is neither checked nor written to the settings files.
  d.GroupBox2->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{d.XPComboBox1, d.XPEdit1, d.XPEdit2, d.XPComboBox3, d.XPCheckBox8,
                                                    d.XPCheckBox9})
    w->hide();
  // The dialog keeps no pointers to its labels, so they are found by caption. These prefixes must
  // match the constructor's texts, or a label stays behind without its control.
  for (QLabel* label : d.GroupBox1->findChildren<QLabel*>()) {
    const QString t = label->text();
    if (t.startsWith(QString::fromUtf8("默认周期")) || t.startsWith(QString::fromUtf8("主图指标")) ||
        t.startsWith(QString::fromUtf8("副图指标")) || t.startsWith(QString::fromUtf8("K 线宽窄")))
      label->hide();
  }
  d.XPCheckBox2->setChecked(v.sidePanel);
  d.XPCheckBox3->setChecked(v.panelLeft);
  d.XPCheckBox14->setChecked(v.orderLines);
  d.XPCheckBox1->setChecked(v.todayMinOnly);
  d.XPCheckBox6->setChecked(v.noAxis);
  d.XPCheckBox4->setChecked(v.axisRight);
  d.XPCheckBox7->setChecked(v.dealsBottomUp);
  d.XPCheckBox10->setChecked(v.enterSwitches);
  d.ShowChartItems(v.items, v.itemsLocked);
}

void ReadKLinePropertiesPage(const TQuoteOptionDlg& d, KLinePropertyValues* v) {
  v->sidePanel = d.XPCheckBox2->isChecked();
  v->panelLeft = d.XPCheckBox3->isChecked();
  v->orderLines = d.XPCheckBox14->isChecked();
  v->todayMinOnly = d.XPCheckBox1->isChecked();
  v->noAxis = d.XPCheckBox6->isChecked();
  v->axisRight = d.XPCheckBox4->isChecked();
  v->dealsBottomUp = d.XPCheckBox7->isChecked();
  v->enterSwitches = d.XPCheckBox10->isChecked();
  d.TickedItems(v->items);
}

void InstallKLinePropertiesPage() {
  SetKLinePropertiesDialog([](QWidget* owner, KLinePropertyValues* values) {
    TQuoteOptionDlg dialog(owner, QuoteHost().MainWindow(), &IndexManager());
    PrepareKLinePropertiesPage(dialog, *values);
    // Any other result leaves the caller's values untouched.
    if (dialog.ShowModal() != IDOK) return false;
    ReadKLinePropertiesPage(dialog, values);
    return true;
  });
}

}  // namespace app
