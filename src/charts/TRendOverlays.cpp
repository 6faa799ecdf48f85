// The trend view's overlaid instruments (商品叠加): up to seven, each with its
// own minute-trend agent, drawn over the price pane; chosen through the
// instrument chooser or the overlay menu and removed one by one or all.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "charts/ChartInstrument.h"
#include "charts/ChartViewHost.h"
#include "charts/HistoryDay.h"
#include "charts/TRendForm.h"
#include "market/CDataAgent.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "platform/menus/Menu.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"
#include "quotes/QuoteViewHost.h"

namespace {

constexpr int kMaxOverlays = 7;
constexpr int kOverlayMenuEntries = 20;
constexpr UINT_PTR kOverlayChoose = 1;
constexpr UINT_PTR kOverlayCancel = 2;
// Entry i gets the id 100 + i, so the 20 possible entries use 100 to 119 and cannot meet the two
// command ids above.
constexpr UINT_PTR kOverlayFirst = 100;  // + the entry

// The name field may fill its array without a terminating zero, hence strnlen. An instrument
// without a name record gives an empty string.
std::string NameText(const STKPTR& s) {
  const STKNAME* n = charts::NameOf(s);
  if (!n) return std::string();
  return std::string(n->name, strnlen(n->name, sizeof n->name));
}

}  // namespace

// Returns a default STKPTR when market 0 is absent or does not list the code, so callers test
// IsNone before using it.
STKPTR BroadIndexInstrument() {
  STKPTR broad;
  if (TMarketData* m0 = TDataIO::Market(0)) {
    const int found = m0->FindCodeIndex("000300");
    if (found >= 0) broad = STKPTR(0, 0, static_cast<std::uint16_t>(found));
  }
  return broad;
}

// Both conditions count: RemoveOverlay can empty the list while OverlayActive stays 1.
bool TRendForm::OverlaysShown() const { return OverlayActive && !Overlays.empty(); }

bool TRendForm::IsOverlaid(const STKPTR& instrument) const {
  return std::any_of(Overlays.begin(), Overlays.end(),
                     [&](const TrendOverlay& o) { return charts::SameInstrument(o.instrument, instrument); });
}

// Silently ignores an empty instrument, the view's own, one already overlaid, or an eighth.
// Otherwise it subscribes an agent, appends the node and then refreshes by one of two paths,
// depending on whether a single past day is on view.
void TRendForm::AddTrendOverlay(const STKPTR& instrument, bool notify) {
  if (instrument.IsNone() || charts::SameInstrument(instrument, m_Attr.instrument) || IsOverlaid(instrument) ||
      static_cast<int>(Overlays.size()) >= kMaxOverlays)
    return;
  TrendOverlay node;
  node.instrument = instrument;
  // The short code when there is one, else the name record's; upper case.
  const STKNAME* name = charts::NameOf(instrument);
  std::string code;
  if (const STKSHORTCODE* shortCode = TDataIO::GetShortCodeRecord(instrument.Value()))
    code.assign(shortCode->code, strnlen(shortCode->code, sizeof shortCode->code));
  if (code.empty() && name) code.assign(name->code, strnlen(name->code, sizeof name->code));
  code.resize(std::min<std::size_t>(code.size(), 8));
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 can be in a plain char.
  for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::memcpy(node.code, code.data(), code.size());
  // A negative agent means there is none, and the other methods check for that. The window handle
  // and kSubscriberWindow identify the subscriber, so the same pair must be given to Unsubscribe.
  node.agent = CDataAgent::Subscribe(instrument.Value(), kAgentTrend, 0, static_cast<std::intptr_t>(Handle()),
                                     kSubscriberWindow);
  Overlays.push_back(node);
  OverlayActive = 1;
  if (MultiTrend.GetDayCount() == 1 && MultiTrend.GetDay(0)->IsHistoryDay && OverlaysShown()) {
    // One past day: rebuilt for the new chain and read at once.
    _TickData& day = *MultiTrend.GetDay(0);
    // Slots beyond the list are reset to an empty instrument. With two overlays, slots 0 and 1 are
    // filled and the rest cleared.
    for (int slot = 0; slot < kOverlaySlots; ++slot)
      day.OverlayInstruments[slot] = slot < static_cast<int>(Overlays.size()) ? Overlays[slot].instrument : STKPTR();
    day.HasOverlays = 1;
    day.OverlayCount = static_cast<int>(Overlays.size());
    day.Instrument = m_Attr.instrument;
    // Held across PrepareDay and put back, so that LoadPastDay reads the same date whatever the
    // preparation does to the field.
    const std::uint32_t date = day.TradingDate;
    day.PrepareDay(nullptr, 0, ChartViewAttr{m_Attr.instrument, m_Attr.Property});
    day.TradingDate = date;
    LoadPastDay(day, RequesterId());
    RebuildAndRender(false);
    return;
  }
  // Without notify the overlay is listed and its agent subscribed, but the data request and redraw
  // are left to the caller. The past-day path above does not look at notify.
  if (!notify) return;
  SubscribeViewData(0);
  RebuildAndRender(true);
  PostMessage(QuoteHost().MainWindow(), UM_RESUBSCRIBE, 0, 0);
}

// Drops the agents and the overlay data but neither redraws nor clears OverlayActive; N15Click
// does both around this call.
void TRendForm::ReleaseOverlays() {
  for (TrendOverlay& o : Overlays)
    if (o.agent >= 0) CDataAgent::Unsubscribe(o.agent, static_cast<std::intptr_t>(Handle()), kSubscriberWindow);
  // Only after the loop, because the list holds the agent numbers needed to unsubscribe.
  Overlays.clear();
  MultiTrend.ClearOverlays();
  for (auto& day : MultiTrend.Days) day->Instrument = m_Attr.instrument;
}

void TRendForm::RemoveOverlay(const STKPTR& instrument) {
  const auto it = std::find_if(Overlays.begin(), Overlays.end(),
                               [&](const TrendOverlay& o) { return charts::SameInstrument(o.instrument, instrument); });
  if (it == Overlays.end()) return;
  // Must come before the erase, which invalidates the iterator.
  if (it->agent >= 0) CDataAgent::Unsubscribe(it->agent, static_cast<std::intptr_t>(Handle()), kSubscriberWindow);
  Overlays.erase(it);
  MultiTrend.ClearOverlays();
  for (auto& day : MultiTrend.Days) day->Instrument = m_Attr.instrument;
  SubscribeViewData(0);
  RebuildAndRender(true);
  PostMessage(QuoteHost().MainWindow(), UM_RESUBSCRIBE, 0, 0);
}

void TRendForm::N13Click() {
  STKPTR chosen;
  if (ChartHost().ChooseInstrument(Handle(), m_Attr.instrument.market, &chosen)) AddTrendOverlay(chosen, true);
}

void TRendForm::N15Click() {
  OverlayActive = 0;
  ReleaseOverlays();
  SubscribeViewData(0);
  RebuildAndRender(true);
  PostMessage(QuoteHost().MainWindow(), UM_RESUBSCRIBE, 0, 0);
}

// Copies each agent's records into the MultiTrend slot with the same index as its place in
// Overlays.
void TRendForm::LoadOverlaysFromAgents() {
  if (!OverlaysShown()) return;
  for (int slot = 0; slot < static_cast<int>(Overlays.size()) && slot < kOverlaySlots; ++slot) {
    const void* records = nullptr;
    int count = 0;
    // A missing agent or a failed read still reaches LoadOverlay, with a count of 0, so the slot
    // gets its instrument without records.
    if (Overlays[slot].agent < 0 || !CDataAgent::GetData(Overlays[slot].agent, &records, &count)) count = 0;
    MultiTrend.LoadOverlay(static_cast<const MinuteRecord*>(records), count, Overlays[slot].instrument, slot);
  }
}

// An instrument of the index family is offered the broad index and the class 3 instruments of
// market 3. Any other gets just its current overlays, so its entries are all checked and choosing
// one removes it.
std::vector<STKPTR> TRendForm::OverlayMenuInstruments() const {
  std::vector<STKPTR> entries;
  // The broad index of market 0, looked up by its code.
  const STKPTR broad = BroadIndexInstrument();
  const STKPTR& own = m_Attr.instrument;
  const bool indexFamily =
      (own.market == 3 && charts::ClassOf(own) == 3) || (!broad.IsNone() && charts::SameInstrument(own, broad));
  if (indexFamily) {
    if (!broad.IsNone()) entries.push_back(broad);
    if (TMarketData* m3 = TDataIO::Market(3)) {
      // The limit counts the broad index too, so when that is present at most 19 come from market
      // 3.
      for (int i = 0; i < m3->Count() && static_cast<int>(entries.size()) < kOverlayMenuEntries; ++i) {
        const STKPTR s(3, 0, static_cast<std::uint16_t>(i));
        if (charts::ClassOf(s) == 3) entries.push_back(s);
      }
    }
  } else {
    for (const TrendOverlay& o : Overlays) entries.push_back(o.instrument);
  }
  // The menu's table holds 20 instruments.
  if (static_cast<int>(entries.size()) > kOverlayMenuEntries) entries.resize(kOverlayMenuEntries);
  return entries;
}

void TRendForm::OverlayMenu() {
  // The menu ids are positions in this list, so the same list must be passed to
  // RunOverlayMenuCommand.
  const std::vector<STKPTR> entries = OverlayMenuInstruments();
  HMENU menu = CreatePopupMenu();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    UINT flags = MF_STRING;
    if (IsOverlaid(entries[i])) flags |= MF_CHECKED;
    AppendMenuA(menu, flags, kOverlayFirst + i, NameText(entries[i]).c_str());
  }
  if (!entries.empty()) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, kOverlayChoose, platform::GBK("选择商品 (&S)").c_str());
  AppendMenuA(menu, MF_STRING | (OverlaysShown() ? 0 : MF_GRAYED), kOverlayCancel,
              platform::GBK("取消叠加 (&C)").c_str());
  CursorIndex = 0;
  POINT at{OverlayButtonRect.left, OverlayButtonRect.bottom};
  ClientToScreen(Handle(), &at);
  // With TPM_RETURNCMD the chosen id is returned instead of being posted. It is 0 when the menu is
  // dismissed, which matches no command.
  const auto chosen = static_cast<UINT_PTR>(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, Handle(), nullptr));
  DestroyMenu(menu);
  RunOverlayMenuCommand(chosen, entries);
}

void TRendForm::RunOverlayMenuCommand(UINT_PTR chosen, const std::vector<STKPTR>& entries) {
  if (chosen == kOverlayChoose) {
    N13Click();
  } else if (chosen == kOverlayCancel) {
    N15Click();
  } else if (chosen >= kOverlayFirst && chosen < kOverlayFirst + entries.size()) {
    const STKPTR& s = entries[chosen - kOverlayFirst];
    // An entry works as a switch: a checked one is removed, an unchecked one added.
    if (IsOverlaid(s)) {
      RemoveOverlay(s);
    } else {
      AddTrendOverlay(s, true);
    }
  }
}
