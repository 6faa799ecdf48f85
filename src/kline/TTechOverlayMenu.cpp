// The quick-overlay menu under the chart's 商品叠加 button: the instruments
// on offer (the index's constituents for the index family, else the current
// overlays) with a check on those overlaid, 选择商品 and 取消叠加.
#include <cstring>
#include <string>
#include <vector>

#include "kline/TTechForm.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "platform/menus/Menu.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"

namespace {

// Rows use their position plus 1 as command id, so this cap keeps them within 1 to 20, clear of
// the two fixed commands from 1001 on.
constexpr int kMaxOfferedInstruments = 20;
constexpr UINT kChooseInstrument = 1001;
constexpr UINT kCancelOverlays = 1002;
constexpr int kIndexFamilyMarket = 3;
constexpr int kIndexFamilyClass = 3;
const char kIndexFamilyCode[] = "000300";

// The class is left out of the comparison, so two handles that differ in cls alone count as one
// instrument.
bool SameInstrument(STKPTR a, STKPTR b) { return a.market == b.market && a.index == b.index; }

// The name may fill its array without a terminator, hence the bounded length.
std::string NameOf(const STKNAME& n) { return std::string(n.name, strnlen(n.name, sizeof n.name)); }

}  // namespace

void TTechForm::QuickOverlayMenu() {
  KLineModel& m = *model_;
  const STKPTR shown = m_Attr.instrument;
  const STKNAME* own = TDataIO::GetNameRecord(shown.Value());
  const bool indexFamily = (shown.market == kIndexFamilyMarket && shown.cls == kIndexFamilyClass) ||
                           (own && std::strncmp(own->code, kIndexFamilyCode, sizeof own->code) == 0);
  // An overlay node without an Index does not count as overlaid, so its row stays unchecked and
  // choosing it adds rather than removes.
  auto overlaid = [&](STKPTR s) {
    for (const COverlappedStock* n = m.Overlays.get(); n; n = n->Next.get())
      if (n->Index && SameInstrument(n->Stock, s)) return true;
    return false;
  };

  std::vector<STKPTR> offered;
  std::vector<std::string> names;
  // Duplicates and rows past the cap are dropped silently. Both vectors grow together, so one
  // position serves for handle and name.
  auto offer = [&](STKPTR s, const STKNAME& n) {
    if (static_cast<int>(offered.size()) >= kMaxOfferedInstruments) return;
    for (STKPTR o : offered)
      if (SameInstrument(o, s)) return;
    offered.push_back(s);
    names.push_back(NameOf(n));
  };
  if (indexFamily) {
    int market = 0;
    STKPTR index{};
    // The index is offered before the market scan, which gives it the first row and makes the
    // scan's own entry for it a duplicate.
    if (TDataIO::FindSecurityId(kIndexFamilyCode, &market, &index, true) == 1) {
      if (const STKNAME* n = TDataIO::GetNameRecord(index.Value())) offer(index, *n);
    }
    if (TMarketData* md = TDataIO::Market(kIndexFamilyMarket); md && md->Names()) {
      for (int i = 0; i < md->Count(); ++i) {
        const STKNAME& n = md->Names()[i];
        if (n.cls != kIndexFamilyClass) continue;
        offer(STKPTR(n.market, n.cls, n.codeIndex), n);
      }
    }
  } else {
    for (const COverlappedStock* n = m.Overlays.get(); n; n = n->Next.get())
      if (n->Index && n->Instrument) offer(n->Stock, *n->Instrument);
  }

  HMENU menu = CreatePopupMenu();
  // Ids start at 1 because TrackPopupMenu returns 0 when the menu is dismissed.
  for (std::size_t i = 0; i < offered.size(); ++i)
    AppendMenuA(menu, MF_STRING | (overlaid(offered[i]) ? MF_CHECKED : 0), i + 1, names[i].c_str());
  if (!offered.empty()) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, kChooseInstrument, platform::GBK("选择商品 (&S)").c_str());
  AppendMenuA(menu, MF_STRING | (m.ShowsOverlays() ? 0 : MF_GRAYED), kCancelOverlays,
              platform::GBK("取消叠加 (&C)").c_str());
  mouse_.cursorIndex = 0;
  POINT at{overlayLinkRect_.left, overlayLinkRect_.bottom};
  ClientToScreen(Handle(), &at);
  // TPM_RETURNCMD hands the choice back here instead of sending WM_COMMAND. A result of 0 matches
  // no branch below, so dismissing the menu changes nothing.
  const auto command = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, Handle(), nullptr));
  DestroyMenu(menu);

  if (command == kChooseInstrument) {
    if (drawHooks_.chooseOverlay) drawHooks_.chooseOverlay();
  } else if (command == kCancelOverlays) {
    m.ClearOverlays();
    RenderAndRefresh();
    PostResubscribe();
  } else if (command >= 1 && command <= offered.size()) {
    // Undoes the id offset: command 3 is offered[2]. The vector was filled before the menu opened
    // and has not changed since.
    const STKPTR s = offered[command - 1];
    if (overlaid(s)) {
      m.RemoveOverlay(s);
    } else {
      // A new overlay takes the coordinates the others use (relative when none).
      const bool relative = !m.Overlays || m.Overlays->Mode != kOverlayAbsolute;
      m.AddOverlay(s, relative, true);
    }
  }
}
