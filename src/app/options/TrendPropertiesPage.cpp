/*
 * Copies a trend view's options into the controls of a TQuoteOptionDlg, runs it modally and, on
 * OK, copies the controls back. Prepare and Read pair the same nine check boxes with the same
 * fields, so a new option has to be added to both. The caller's options stay untouched on cancel,
 * because Read runs only after IDOK.
 */
#include "app/options/TrendPropertiesPage.h"

#include <QLabel>

#include "app/options/TQuoteOptionDlg.h"
#include "charts/ChartInstrument.h"
#include "formula/VxIndexManager.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowRegistry.h"
#include "quotes/QuoteViewHost.h"

namespace app {

void PrepareTrendPropertiesPage(TQuoteOptionDlg& d, const TrendOptions& o) {
  d.ShowChartPageOnly();
  d.GroupBox1->hide();
  d.XPComboBox6->hide();
  for (QLabel* label : d.GroupBox2->findChildren<QLabel*>())
    if (label->text().startsWith(QString::fromUtf8("Tick图宽窄"))) label->hide();
  d.XPCheckBox2->setChecked(o.showPanel);
  d.XPCheckBox3->setChecked(o.panelLeft);
  d.XPCheckBox14->setChecked(o.tradeLines);
  d.XPCheckBox7->setChecked(o.dealsUpwards);
  d.XPCheckBox10->setChecked(o.enterCycles);
  d.XPCheckBox5->setChecked(o.centreOnReference);
  d.XPCheckBox11->setChecked(o.tickAverage);
  d.XPCheckBox12->setChecked(o.redGreenVolume);
  d.XPCheckBox13->setChecked(o.raisedInterest);
  std::uint8_t items[TQuoteOptionDlg::kItemsPerList] = {};
  // Checked codes are packed to the front and the tail stays zero: 5 checked, 7 unchecked, 9
  // checked gives 5, 9, 0 and so on. Checked codes past the 32nd are dropped.
  int n = 0;
  for (const TrendOptions::Item& i : o.items)
    if (i.checked && n < TQuoteOptionDlg::kItemsPerList) items[n++] = i.code;
  d.ShowChartItems(items, o.itemsLocked);
}

void ReadTrendPropertiesPage(const TQuoteOptionDlg& d, TrendOptions* o) {
  o->showPanel = d.XPCheckBox2->isChecked();
  o->panelLeft = d.XPCheckBox3->isChecked();
  o->tradeLines = d.XPCheckBox14->isChecked();
  o->dealsUpwards = d.XPCheckBox7->isChecked();
  o->enterCycles = d.XPCheckBox10->isChecked();
  o->centreOnReference = d.XPCheckBox5->isChecked();
  o->tickAverage = d.XPCheckBox11->isChecked();
  o->redGreenVolume = d.XPCheckBox12->isChecked();
  o->raisedInterest = d.XPCheckBox13->isChecked();
  // The list is rebuilt from every entry with its tick, so unticked items and the order chosen in
  // the dialog survive too.
  o->items.clear();
  for (int i = 0; i < d.XPCheckListBox1->count(); ++i)
    o->items.push_back({static_cast<std::uint8_t>(d.XPCheckListBox1->Object(i)), d.XPCheckListBox1->Checked(i)});
}

bool RunTrendPropertiesPage(HWND owner, const STKPTR& instrument, TrendOptions* options) {
  auto record = platform::WindowRegistry::Instance().Find(owner);
  // An owner without a record or a peer gives a dialog without a parent.
  QWidget* parent = record && record->peer ? static_cast<QWidget*>(record->peer->PeerNativeWidget()) : nullptr;
  TQuoteOptionDlg dialog(parent, QuoteHost().MainWindow(), &IndexManager());
  dialog.SetMarketType(charts::MarketTypeOf(instrument));
  PrepareTrendPropertiesPage(dialog, *options);
  QuoteHost().SetModalFlag(true);
  const int result = dialog.ShowModal();
  // Cleared before the result is tested, so that cancel resets it as well.
  QuoteHost().SetModalFlag(false);
  if (result != IDOK) return false;
  ReadTrendPropertiesPage(dialog, options);
  return true;
}

}  // namespace app
