// The frame's side of the windows other parts own: the information-mine
// window, the server message windows and the instrument chooser. The hub's
// data arrivals reach the one window of each.
#include "app/bars/FrameChrome.h"
#include "info/InfoMine.h"
#include "info/ServerMessages.h"
#include "quotes/InstrumentChooser.h"

namespace app {

bool ChromeDialogs::InfoMineVisible() {
  const info::TInfoLinkDlg* w = info::InfoMineWindow();
  return w != nullptr && w->isVisible();
}

bool ChromeDialogs::InfoMineShows(const STKPTR& instrument, int itemKind) {
  const info::TInfoLinkDlg* w = info::InfoMineWindow();
  return w != nullptr && w->Shows(instrument, itemKind);
}

void ChromeDialogs::InfoMineFillList() {
  if (info::TInfoLinkDlg* w = info::InfoMineWindow()) w->FillList();
}

void ChromeDialogs::InfoMineRefreshOpenItem(const STKPTR& instrument, int itemKind) {
  if (info::TInfoLinkDlg* w = info::InfoMineWindow()) w->RefreshOpenItem(itemKind, instrument);
}

void ChromeDialogs::InfoMineApplyDisplaySettings() {
  if (info::TInfoLinkDlg* w = info::InfoMineWindow()) w->ApplyDisplaySettings();
}

void ChromeDialogs::ShowSystemMessages() {
  if (owner_ != nullptr) info::ShowServerMessage(owner_, 'a', "系统消息");
}

void ChromeDialogs::ShowDisclaimer() {
  if (owner_ != nullptr) info::ShowServerMessage(owner_, 'c', "免责公告");
}

void ChromeDialogs::ShowUpdateNotice(const char* caption) {
  if (owner_ != nullptr) info::ShowServerMessage(owner_, 'u', caption);
}

void ChromeDialogs::ShowInstantMessage(std::uint32_t kind) {
  if (owner_ != nullptr) info::ShowInstantMessage(owner_, static_cast<int>(static_cast<std::int32_t>(kind)));
}

void ChromeDialogs::RefillChooser() {
  if (quotes::SelStockDlg != nullptr) quotes::SelStockDlg->FillTree(-1);
}

}  // namespace app
