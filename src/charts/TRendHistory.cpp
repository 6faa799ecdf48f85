// The trend view's past days: history recall over the last 2-10 days, one
// chosen date, the Down key's extra day, the arrival of a downloaded day and
// the reload after an instrument change; the pane count and the tick zoom.
// Past days are fetched newest first: a day is read from the trend cache as
// soon as the day after it is loaded, and the first one missing from the cache
// is requested; each arrival then loads the older days already cached.
#include <algorithm>

#include "charts/ChartInstrument.h"
#include "charts/ChartViewHost.h"
#include "charts/HistoryDay.h"
#include "charts/TRendForm.h"
#include "market/PackedDate.h"
#include "market/TMarketData.h"
#include "platform/text/GbkCodec.h"
#include "quotes/QuoteViewHost.h"

namespace {

// Tags are added to this base, so ids 810 to 820 belong to the recall items and must stay free of
// other commands. RunMenuCommand subtracts the base again to get the tag.
constexpr UINT_PTR kMenuHistoryFirst = 810;  // + the item's tag 0-10
constexpr UINT_PTR kMenuN13 = 801;           // 商品叠加
constexpr UINT_PTR kMenuN15 = 802;           // 删除叠加商品
constexpr int kPickDateTag = 10;
// The most days shown at once: today and nine past days.
constexpr int kMaxShownDays = 10;
// Indexed by tag, so the order is tied to HistoryRecall: entry 0 is one day, entry 9 ten days,
// entry 10 the date picker.
const char* const kHistoryCaptions[] = {"当日走势(&1)", "最近2日(&2)",  "最近3日(&3)", "最近4日(&4)",
                                        "最近5日(&5)",  "最近6日(&6)",  "最近7日(&7)", "最近8日(&8)",
                                        "最近9日(&9)",  "最近10日(&0)", "选择日期(&D)"};

bool HasAllBuffers(const _TickData& day) {
  if (!day.HasRecordBuffer()) return false;
  for (int slot = 0; slot < day.OverlayCount && slot < kOverlaySlots; ++slot)
    if (!day.HasOverlayBuffer(slot)) return false;
  return true;
}

// A count of 0 passes as loaded: a day without trades must not hold up the older ones. Only a
// negative count means data are still awaited.
bool IsLoaded(const _TickData& day) {
  if (day.RecordCount < 0) return false;
  for (int slot = 0; slot < day.OverlayCount && slot < kOverlaySlots; ++slot)
    if (day.GetOverlayRecordCount(slot) < 0) return false;
  return true;
}

// Pending: -1 where a buffer waits for data, else 0.
void MarkPending(_TickData& day) {
  // A missing buffer gets 0 rather than -1, since IsLoaded would otherwise wait for data that have
  // nowhere to go. All slots are set, also those beyond OverlayCount, so no old count stays
  // behind.
  day.RecordCount = day.HasRecordBuffer() ? -1 : 0;
  for (int slot = 0; slot < kOverlaySlots; ++slot) day.SetOverlayCount(slot, day.HasOverlayBuffer(slot) ? -1 : 0);
}

}  // namespace

std::uint32_t TRendForm::RequesterId() const { return static_cast<std::uint32_t>(Handle()); }

void TRendForm::AddHistoryMenuItems() {
  // Before 变更商品, after the 变换画面 submenu.
  int at = 0;
  // The position is found before the first insertion, as inserting changes the list being
  // searched. Without a kMenuN2 item it stays 0 and the entries go to the top.
  const auto& items = MenuItems();
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
    if (items[static_cast<std::size_t>(i)].id == kMenuN2) at = i;
  InsertMenuItem(at++, kMenuN13, "商品叠加      Ctrl+O");
  InsertMenuItem(at++, kMenuN15, "删除叠加商品(&D)");
  // Separator and submenu both have id 0 and cannot be told apart by id, so their positions are
  // kept for PopupMenu1Popup. They hold only while nothing is inserted above them later.
  overlaySeparator_ = InsertMenuItem(at++, 0, "-");
  historyMenu_ = InsertMenuItem(at, 0, "历史回忆(&H)");
  int next = historyMenu_ + 1;
  for (int tag = 0; tag <= kPickDateTag; ++tag) {
    // Separators go before tag 1 and tag 10, which sets the single day and the date picker apart
    // from the 2 to 10 day ranges.
    if (tag == 1 || tag == kPickDateTag) InsertMenuItem(next++, 0, "-", historyMenu_);
    InsertMenuItem(next++, kMenuHistoryFirst + static_cast<UINT_PTR>(tag), kHistoryCaptions[tag], historyMenu_);
  }
}

void TRendForm::ApplyHotkeyCaptions() {
  // The hot key is looked up under the command's GBK name, while menu captions are UTF-8, hence
  // the two conversions.
  const std::string key = platform::GbkToUtf8(QuoteHost().HotkeyCaption(platform::GBK("商品叠加")));
  if (DrawViewMenuItem* item = MenuItem(kMenuN13)) item->caption = "商品叠加      " + key;
  TDrawView::ApplyHotkeyCaptions();
}

void TRendForm::PopupMenu1Popup() {
  // The base runs first so that the settings below have the last word on items both of them touch.
  TDrawView::PopupMenu1Popup();
  // History recall belongs to the minute trend without a page.
  if (DrawViewMenuItem* history = MenuItemAt(historyMenu_)) history->visible = m_Attr.flags == 0;
  // Overlays belong to the minute trend.
  MenuItem(kMenuN13)->visible = !TickShown();
  MenuItem(kMenuN15)->visible = !TickShown();
  if (DrawViewMenuItem* separator = MenuItemAt(overlaySeparator_)) separator->visible = !TickShown();
  const bool page = (m_Attr.flags & (kTrendDetailPage | kTrendPricePage)) != 0;
  if (!page) {
    // An index class is offered no tick chart. On the trade-detail or price-volume page both items
    // keep the state the base gave them.
    MenuItem(kMenuTickfm)->visible = !TickShown() && !charts::IsIndexClass(m_Attr.instrument);
    MenuItem(kMenuMinfm)->visible = TickShown();
  }
  if (DrawViewMenuItem* one = MenuItem(kMenuN7)) one->checked = paneCount_ == 1;
  if (DrawViewMenuItem* two = MenuItem(kMenuN8)) two->checked = paneCount_ == 2;
  // The view has one or two panes only, so the choices for three and four are hidden.
  if (DrawViewMenuItem* three = MenuItem(kMenuN9)) three->visible = false;
  if (DrawViewMenuItem* four = MenuItem(kMenuN10)) four->visible = false;
}

void TRendForm::RunMenuCommand(UINT_PTR id) {
  // Id 812, for example, gives tag 2, the last three days.
  if (id >= kMenuHistoryFirst && id <= kMenuHistoryFirst + kPickDateTag) {
    HistoryRecall(static_cast<int>(id - kMenuHistoryFirst));
    return;
  }
  switch (id) {
    case kMenuTickfm:
    case kMenuMinfm:
      // The view switches itself: minute trend and tick chart are one view.
      if ((m_Attr.flags & (kTrendDetailPage | kTrendPricePage)) == 0) {
        // N16Click toggles, so it runs only when the chosen mode is not the one shown; choosing
        // the current mode does nothing.
        if ((id == kMenuTickfm) != TickShown()) N16Click();
        return;
      }
      // On one of the two pages the choice is left to the base class.
      break;
    case kMenuN13:
      N13Click();
      return;
    case kMenuN15:
      N15Click();
      return;
    case kMenuN7:
      N7Click(1);
      return;
    case kMenuN8:
      N7Click(2);
      return;
    case kMenuNProperty:
      NPropertyClick();
      return;
    default:
      break;
  }
  TDrawView::RunMenuCommand(id);
}

void TRendForm::N7Click(int panes) {
  paneCount_ = panes == 1 ? 1 : 2;
  m_pData->trendPanes = static_cast<std::uint32_t>(paneCount_);
  // One pane takes the whole height (the divider's 0.1-0.9 bounds are for dragging).
  const double ratio = paneCount_ == 1 ? 1.0 : 0.7;
  // The split is held by the form, the minute chart and the tick chart; all three are set together
  // so that switching between the charts keeps the same panes.
  PaneRatios[0] = ratio;
  PaneRatios[1] = 1.0 - ratio;
  MultiTrend.SetPaneRatio(static_cast<float>(ratio));
  Tick.PaneRatio = static_cast<float>(ratio);
  RebuildAndRender(false);
}

void TRendForm::SetTickZoom(unsigned level) {
  // Levels 0 and 1 shrink to 0.25 and 0.5; from 2 on the zoom is level - 1, so 2 gives 1.0 and 5
  // gives 4.0.
  Tick.Zoom = level == 0 ? 0.25f : level == 1 ? 0.5f : static_cast<float>(level - 1);
  RebuildAndRender(true);
}

// LoadTodayFromAgent is not told which day to fill, so this is called only while a single day is
// shown. Date and flag are set before the load.
void TRendForm::MakeToday(_TickData& day) {
  day.TradingDate = LatestTradingDate(m_Attr.instrument);
  day.IsHistoryDay = 0;
  LoadTodayFromAgent();
}

void TRendForm::LoadPastDay(_TickData& day, std::uint32_t requester) {
  if (day.HasRecordBuffer()) {
    // Clears the old records and the pending mark alike. The loader's result is dropped here;
    // callers that need to know whether the day is still awaited test the counts with IsLoaded.
    day.RecordCount = 0;
    LoadHistoryDay(day, requester);
  }
  for (int slot = 0; slot < day.OverlayCount && slot < kOverlaySlots; ++slot) {
    if (!day.HasOverlayBuffer(slot)) continue;
    day.SetOverlayCount(slot, 0);
    LoadHistoryOverlay(day, requester, day.OverlayInstruments[slot], slot);
  }
}

void TRendForm::HistoryRecall(int tag) {
  // Any flag means the tick chart or a page is shown, where recall does not apply.
  if (m_Attr.flags != 0 || tag < 0 || tag > kPickDateTag) return;
  if (tag == kPickDateTag) {
    QuoteHost().SetModalFlag(true);
    std::uint32_t date = 0;
    const bool chosen = ChartHost().PickDate(Handle(), &date);
    // Lowered before the date is acted on, and also when the picker was cancelled.
    QuoteHost().SetModalFlag(false);
    if (chosen) ShowHistoryDate(date);
    return;
  }
  // Day 0 is the oldest and day n - 1 the newest, here and in the methods below.
  const int n = MultiTrend.GetDayCount();
  const int wanted = tag + 1;
  if (n == 0) return;
  _TickData* last = MultiTrend.GetDay(n - 1);
  if (wanted == 1 && n == 1) {
    if (last->TradingDate == LatestTradingDate(m_Attr.instrument) && !last->IsHistoryDay) return;
    MakeToday(*last);
    RebuildAndRender(false);
    return;
  }
  if (wanted == n) return;
  // With five days shown and tag 1, two are wanted and the three oldest go; the remaining days
  // need no reading.
  if (wanted < n) {
    for (int i = 0; i < n - wanted; ++i) MultiTrend.RemoveOldestDay();
    RebuildAndRender(false);
    return;
  }
  // A single chosen past day first turns into today, so that the range ends today. This must come
  // before the oldest date is read below.
  if (n == 1 && last->IsHistoryDay) MakeToday(*last);
  const ChartViewAttr attr{m_Attr.instrument, m_Attr.Property};
  TMarketData* marketData = charts::MarketOf(m_Attr.instrument);
  const std::uint32_t market = marketData ? marketData->Info().number : 0;
  // New days go before the oldest, dated back from it one trading day each.
  std::uint32_t date = MultiTrend.GetDay(0)->TradingDate;
  int added = 0;
  // From two days to five, three are added, each at index 0, so the last one added is the oldest.
  // If the chart refuses a day, those already added are still loaded.
  for (; added < wanted - n; ++added) {
    if (!MultiTrend.AddHistoryDay(nullptr, 0, attr)) break;
    _TickData& day = *MultiTrend.GetDay(0);
    date = PreviousTradingDate(date, market);
    day.TradingDate = date;
    day.IsHistoryDay = 1;
    MarkPending(day);
  }
  // The new days load newest first while the one after each is loaded.
  for (int i = added - 1; i >= 0; --i) {
    // With three added, indexes 2, 1 and 0 are tried in that order. The live day counts as ready
    // even without data; a past day must be loaded. Days left behind by the break stay pending
    // until HistoryDayArrived reaches them.
    _TickData& day = *MultiTrend.GetDay(i);
    const _TickData& after = *MultiTrend.GetDay(i + 1);
    const bool afterReady = !after.IsHistoryDay || IsLoaded(after);
    if (!HasAllBuffers(day) || !afterReady) break;
    LoadPastDay(day, RequesterId());
  }
  RebuildAndRender(false);
}

void TRendForm::StepBackDay() {
  const int n = MultiTrend.GetDayCount();
  if (n > 1) {
    MultiTrend.RemoveOldestDay();
  } else if (n == 1 && MultiTrend.GetDay(0)->IsHistoryDay) {
    _TickData& day = *MultiTrend.GetDay(0);
    TMarketData* market = charts::MarketOf(m_Attr.instrument);
    // The day is redated in place, and before the load, because the loader takes the date from the
    // day itself.
    day.TradingDate = PreviousTradingDate(day.TradingDate, market ? market->Info().number : 0);
    LoadPastDay(day, RequesterId());
  } else {
    // A single live day has nothing to step back from, so nothing is redrawn.
    return;
  }
  RebuildAndRender(false);
}

void TRendForm::StepForwardDay() {
  const int n = MultiTrend.GetDayCount();
  if (n >= kMaxShownDays) return;
  // AddPastDay renders by itself, hence the return.
  if (n != 1 || !MultiTrend.GetDay(0)->IsHistoryDay) {
    AddPastDay();
    return;
  }
  _TickData& day = *MultiTrend.GetDay(0);
  TMarketData* market = charts::MarketOf(m_Attr.instrument);
  const std::uint32_t latest = LatestTradingDate(m_Attr.instrument);
  const std::uint32_t next = NextTradingDate(day.TradingDate, market ? market->Info().number : 0);
  // Reaching or passing the latest trading date switches to the live day, which is fed by the
  // agent and not by the cache.
  if (next >= latest) {
    MakeToday(day);
  } else {
    day.TradingDate = next;
    LoadPastDay(day, RequesterId());
  }
  RebuildAndRender(false);
}

void TRendForm::AddPastDay() {
  const int n = MultiTrend.GetDayCount();
  if (n == 0) return;
  // The new day copies the overlays of the day after it.
  const _TickData& next = *MultiTrend.GetDay(0);
  // Everything needed from the neighbour is copied out before AddHistoryDay, which puts the new
  // day at index 0 and may move the others, so the reference is not used afterwards.
  const std::uint32_t nextDate = next.TradingDate;
  const std::uint8_t hasOverlays = next.HasOverlays;
  const int overlayCount = std::clamp(next.OverlayCount, 0, kOverlaySlots);
  STKPTR overlays[kOverlaySlots];
  for (int slot = 0; slot < kOverlaySlots; ++slot) overlays[slot] = next.OverlayInstruments[slot];
  const ChartViewAttr attr{m_Attr.instrument, m_Attr.Property};
  if (!MultiTrend.AddHistoryDay(nullptr, 0, attr)) return;
  _TickData& day = *MultiTrend.GetDay(0);
  day.HasOverlays = hasOverlays;
  day.OverlayCount = overlayCount;
  for (int slot = 0; slot < kOverlaySlots; ++slot) day.OverlayInstruments[slot] = overlays[slot];
  day.Instrument = m_Attr.instrument;
  TMarketData* market = charts::MarketOf(m_Attr.instrument);
  // Unlike in HistoryRecall, the overlays take part in the search for the date.
  day.TradingDate = PreviousTradingDate(nextDate, market ? market->Info().number : 0, overlays, overlayCount);
  day.IsHistoryDay = 1;
  MarkPending(day);
  const _TickData& after = *MultiTrend.GetDay(1);
  // With two days the one after is the newest and is not waited for. With more, an unloaded
  // neighbour leaves this day pending, to be read when that neighbour arrives.
  if (HasAllBuffers(day) && (MultiTrend.GetDayCount() == 2 || IsLoaded(after))) LoadPastDay(day, RequesterId());
  RebuildAndRender(false);
}

void TRendForm::HistoryDayArrived(std::uint32_t date, const STKPTR& instrument) {
  const int n = MultiTrend.GetDayCount();
  int found = -1;
  for (int i = 0; i < n && found < 0; ++i)
    if (MultiTrend.GetDay(i)->TradingDate == date) found = i;
  // The day may have been removed or redated while the download ran; such a reply is dropped.
  if (found < 0) return;
  // A reply asked for before the instrument changed is not this day's.
  const _TickData& shown = *MultiTrend.GetDay(found);
  // The reply may be for an overlay, so each overlay of the day is compared as well.
  bool ours = charts::SameInstrument(instrument, shown.Instrument);
  for (int slot = 0; slot < shown.OverlayCount && slot < kOverlaySlots && !ours; ++slot)
    ours = charts::SameInstrument(instrument, shown.OverlayInstruments[slot]);
  if (!ours) return;
  _TickData& day = *MultiTrend.GetDay(found);
  // Requester 0 reads the cache only, so a reply that brought nothing cannot ask for the same day
  // again.
  LoadPastDay(day, 0);
  // Whatever is still pending becomes empty, otherwise this day would block all older ones for
  // good.
  if (day.RecordCount < 0) day.RecordCount = 0;
  for (int slot = 0; slot < kOverlaySlots; ++slot)
    if (day.GetOverlayRecordCount(slot) < 0) day.SetOverlayCount(slot, 0);
  // Older days already cached follow, up to the first one to download.
  for (int i = found - 1; i >= 0; --i) {
    _TickData& older = *MultiTrend.GetDay(i);
    if (older.RecordCount < 0 && older.HasRecordBuffer()) {
      older.RecordCount = 0;
      // The load has just requested the missing day, and its arrival continues from there. If day
      // 2 arrives with day 1 cached and day 0 not, day 1 is read now and day 0 requested.
      if (LoadHistoryDay(older, RequesterId()) == kHistoryMissing) break;
    }
    bool missing = false;
    for (int slot = 0; slot < older.OverlayCount && slot < kOverlaySlots && !missing; ++slot) {
      // Only slots that are waiting and have a buffer are read; the first missing one ends the
      // search, leaving later slots pending.
      if (older.GetOverlayRecordCount(slot) >= 0 || !older.HasOverlayBuffer(slot)) continue;
      older.SetOverlayCount(slot, 0);
      missing = LoadHistoryOverlay(older, RequesterId(), older.OverlayInstruments[slot], slot) == kHistoryMissing;
    }
    if (missing) break;
  }
  RebuildAndRender(false);
}

// Only reads the data; rendering is left to the caller.
void TRendForm::ReloadPastDays(bool instrumentChanged) {
  const int n = MultiTrend.GetDayCount();
  if (n == 1) {
    _TickData& day = *MultiTrend.GetDay(0);
    if (!day.IsHistoryDay) return;
    if (instrumentChanged && !HasAllBuffers(day)) return;
    day.Instrument = m_Attr.instrument;
    LoadPastDay(day, RequesterId());
    return;
  }
  bool newerLoaded = true;  // the live day
  // Starts below the newest day, which is not reloaded here. With no days the loop does not run.
  for (int i = n - 2; i >= 0; --i) {
    _TickData& day = *MultiTrend.GetDay(i);
    day.Instrument = m_Attr.instrument;
    MarkPending(day);
    // After the first day that is not loaded, every older one is only marked pending, which keeps
    // the newest-first order of requests.
    if (newerLoaded && HasAllBuffers(day)) {
      LoadPastDay(day, RequesterId());
      newerLoaded = IsLoaded(day);
    } else {
      newerLoaded = false;
    }
  }
}

void TRendForm::ShowHistoryDate(std::uint32_t date) {
  const std::uint32_t latest = LatestTradingDate(m_Attr.instrument);
  TMarketData* market = charts::MarketOf(m_Attr.instrument);
  date = mkt::PackedDate(date);
  if (market) {
    // A closed day shows the trading day before it.
    mkt::NextDay(&date);
    // Going one day on and then back to the previous trading date leaves a trading day as it is:
    // Wednesday becomes Thursday, then Wednesday again. With a closed weekend, Saturday becomes
    // Sunday, then Friday.
    date = PreviousTradingDate(date, market->Info().number);
  }
  if (date > latest) date = latest;
  if (MultiTrend.GetDayCount() == 0) {
    const ChartViewAttr attr{m_Attr.instrument, m_Attr.Property};
    // An empty chart gets a day to work on, which is then given the chosen date below.
    MultiTrend.LoadToday(nullptr, 0, attr);
    if (MultiTrend.GetDayCount() == 0) return;
  } else {
    MultiTrend.KeepLastDay();
  }
  _TickData& day = *MultiTrend.GetDay(0);
  if (day.TradingDate == date) return;
  day.TradingDate = date;
  // The latest date is shown live, not as a past day, even when it was picked by date.
  day.IsHistoryDay = date != latest ? 1 : 0;
  if (date == latest) {
    LoadTodayFromAgent();
  } else {
    LoadPastDay(day, RequesterId());
  }
  RebuildAndRender(false);
}

// Only kSetTickZoom reads arg; calls not listed are ignored.
void TRendForm::Call(ViewCall call, std::int64_t arg) {
  switch (call) {
    case ViewCall::kFetchPositionsAndOrders:
      FetchPositionsAndOrders();
      break;
    case ViewCall::kRebuildAndRender:
      RebuildAndRender(true);
      break;
    case ViewCall::kRebuildData:
      RebuildData();
      break;
    case ViewCall::kToggleTickMode:
      N16Click();
      break;
    case ViewCall::kSetTickZoom:
      SetTickZoom(static_cast<unsigned>(arg));
      break;
    default:
      break;
  }
}

void TRendForm::RunHandler(ViewHandler handler) {
  switch (handler) {
    case ViewHandler::kSidePanel:
      N5Click();
      break;
    case ViewHandler::kOverlay:
      // The tick chart takes no overlays; the menu hides the entry there, but this command can
      // arrive without the menu.
      if (!TickShown()) N13Click();
      break;
    case ViewHandler::kToggleTick:
      N16Click();
      break;
    default:
      break;
  }
}
