// The main window's two timers: Timer1, the one-second heartbeat (the
// connection indicator, code-table refreshes after a trading-day change, the
// view notices, the day rollover, the per-second work of alarms and trading),
// and Timer2 every 30 ms (the wheel-deferred resubscription, the news ticker).
#include <algorithm>
#include <cstdlib>

#include "app/TMFrame.h"
#include "core/PackedTime.h"
#include "market/ProfileAccess.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TradingCalendar.h"
#include "pages/ViewHistory.h"
#include "platform/clock/Clock.h"
#include "platform/clock/TimerTable.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WindowState.h"

namespace app {

namespace {

// Caps the class loops of TradingDayWork through ClassesOf, whatever classCount a market reports.
constexpr int kClasses = 15;
constexpr const char* kHintNormal = "已联机，网络正常";
constexpr const char* kHintBlocked = "已联机，行情堵塞";

// The class's trading day has begun and is not the one stored yet.
bool NewTradingDay(TMarketData& m, int cls) {
  // Both sides are masked with kPackedDateMask, so only dates are compared. The answer stays true
  // until SetTradingDate stores today's date for the class, and TradingDayWork builds its order of
  // steps on that.
  const std::uint32_t today = m.MarketTime() & kPackedDateMask;
  return m.HasTradingDayBegun(cls) && IsNonTradingDay(today, m.Info().number) == 0 &&
         (m.TradingDate(cls) & kPackedDateMask) != today;
}

int ClassesOf(const TMarketData& m) { return std::min<int>(m.Info().classCount, kClasses); }

}  // namespace

void TMFrame::ReadFramePeriods() {
  const char* file = "..\\CFG\\SETTING.INI";
  // The periods are counted in ticks_, which Timer1Timer raises by one per call, so they are
  // seconds. The last argument is the value used when the file has no such key.
  SortTime_ = mkt::ProfileInt(file, "Parameter", "SortTime", 30);
  PageTime_ = mkt::ProfileInt(file, "Parameter", "PageTime", 15);
  RefreshTime_ = mkt::ProfileInt(file, "Parameter", "RefreshTime", 30);
}

// The tag's sign holds the state, positive for normal and negative for blocked, and its size is
// the animation step from 1 to 4. A change of state flips the sign and still advances the step: 3
// becomes -4 when blocked, and -2 becomes 3 when the line clears. The hint is rewritten only at
// the first call or on such a change.
void TMFrame::AdvanceIndicator(bool blocked) {
  int t = IndicatorTag_;
  if (t == 0) {
    t = blocked ? -1 : 1;
    IndicatorHint_ = blocked ? kHintBlocked : kHintNormal;
  } else if (t > 0) {
    if (blocked) {
      t = -(t + 1);
      IndicatorHint_ = kHintBlocked;
    } else {
      t = t + 1;
    }
  } else if (blocked) {
    t = t - 1;
  } else {
    t = 1 - t;
    IndicatorHint_ = kHintNormal;
  }
  // Step 5 wraps to 1 on either side, so the tag never returns to 0, the value for "not started".
  if (t == 5) t = 1;
  if (t == -5) t = -1;
  IndicatorTag_ = t;
  dialogs_.RepaintPanel(5);
}

void TMFrame::CodeTableCountdowns() {
  // Zero means idle. The request goes out on the step from 1 to 0 only, so each armed countdown
  // asks once.
  if (market0Countdown_ != 0 && --market0Countdown_ == 0 && info_) info_->Requests().RequestCodeTable(0, 0);
  // The cap of 256 matches the index check that TradingDayWork makes before it arms
  // codeCountdown_.
  const int markets = std::min(TDataIO::MarketCount(), 256);
  for (int m = 0; m < markets; ++m) {
    if (codeCountdown_[m] != 0 && --codeCountdown_[m] == 0 && info_) info_->Requests().RequestCodeTable(m, 0);
  }
}

void TMFrame::ViewNotices() {
  const STKPTR none;
  // The elapsed ticks are widened to a signed type, so a negative period compares as negative and
  // not as a huge unsigned number. With a period of 30 and a last notice at tick 100, the next is
  // due at tick 130.
  auto due = [this](std::uint32_t last, std::int32_t period) {
    return static_cast<std::int64_t>(ticks_ - last) >= period;
  };
  if (due(lastSort_, SortTime_)) {
    lastSort_ = ticks_;
    // The third argument tells the notices apart: 1 here, 0 for page cycling, 2 for the refresh
    // and 3 for the chart views below, which get theirs on each call.
    NotifyViews(8, none, 1, 0);
  }
  // Cycling needs a positive period: a zero or negative one would turn the
  // page every second.
  if (PageCycling_ && PageTime_ > 0 && due(lastPage_, PageTime_)) {
    lastPage_ = ticks_;
    NotifyViews(8, none, 0, 0);
  }
  if (due(lastRefresh_, RefreshTime_)) {
    lastRefresh_ = ticks_;
    NotifyViews(8, none, 2, 0);
  }
  ForViews(0, [&](PageView& v) {
    if (v.Kind() == VIEW_TREND || v.Kind() == VIEW_KLINE) v.HandleCommand(8, none, 3, 0);
  });
}

void TMFrame::TradingDayWork(DWORD now) {
  std::srand(now);
  TMarketData* m0 = TDataIO::Market(0);
  // Code-table requests are scheduled before the rollover further down, because that stores the
  // new date and NewTradingDay is false from then on.
  if (info_ && m0 != nullptr && NewTradingDay(*m0, 0)) {
    market0Countdown_ = static_cast<std::uint32_t>(std::rand() % 300 + 1);
  }
  bool scheduled = false;
  // A market whose countdown is already running is left alone, so one that appears in both lists
  // below is scheduled once. The delay is 61 to 300 counts: a remainder of 0 gives 61 and 239
  // gives 300.
  auto schedule = [&](int market) {
    TMarketData* m = TDataIO::Market(market);
    if (market < 0 || market >= 256 || m == nullptr) return;
    if (codeCountdown_[market] == 0 && info_ && NewTradingDay(*m, 0)) {
      codeCountdown_[market] = static_cast<std::uint32_t>(std::rand() % 240 + 61);
      scheduled = true;
    }
  };
  for (int i = 0; i < TDataIO::GetFuturesMarketCount(); ++i) schedule(TDataIO::GetFuturesMarket(i));
  for (int i = 0; i < TDataIO::GetExtraCodeMarketCount(); ++i) schedule(TDataIO::GetExtraCodeMarket(i));
  if (scheduled) trade_.RemapTradeContracts();

  for (int market = 0; market < TDataIO::MarketCount(); ++market) {
    TMarketData* m = TDataIO::Market(market);
    if (m == nullptr) continue;
    bool rolled = false;
    // First pass: clear the classes that have a new day, without storing the date yet. The push
    // list and the report grids are then refreshed once per market, not once per class.
    for (int c = 0; c < ClassesOf(*m); ++c) {
      if (!NewTradingDay(*m, c)) continue;
      m->ResetClassForNewDay(c);
      rolled = true;
      if (market == 0 && c == 0) dialogs_.ResetIndexStrip();
    }
    if (!rolled) continue;
    RebuildPushList(true);
    ForViews(VIEW_REPORT, [](PageView& v) { v.Call(ViewCall::kRepaintGrid); });
    for (int c = 0; c < ClassesOf(*m); ++c) {
      if (!NewTradingDay(*m, c)) continue;
      // The date is stored only in this second pass. Stored in the first, it would make
      // NewTradingDay false and this loop would skip the reload and the chart rebuild.
      m->SetTradingDate(c, m->MarketTime() & kPackedDateMask);
      agents_.ReloadMarket(market, c);
      ForViews(0, [&](PageView& v) {
        const STKPTR s = v.Instrument();
        if ((v.Kind() == VIEW_TREND || v.Kind() == VIEW_KLINE) && s.market == market && s.cls == c) {
          v.Call(ViewCall::kRebuildData);
        }
      });
    }
  }
}

void TMFrame::Timer1Timer() {
  const DWORD now = GetTickCount();
  ReleaseDisabledActiveWindow();
  ++ticks_;
  Timer1Connection();
  ViewNotices();
  // The rollover check runs on every 63rd tick, roughly once a minute, so a new day can be noticed
  // up to about a minute late.
  if (ticks_ % 63 == 0) TradingDayWork(now);
  if (alarms_.Exists()) alarms_.OnTimer();
  trade_.TradePeriodicWork();
  if (!trade_.TradingOpen()) return;
  LASTINPUTINFO input{};
  input.cbSize = sizeof input;
  GetLastInputInfo(&input);
  // Unsigned subtraction stays right when the tick count wraps: 0x100 minus 0xFFFFFF00 is 0x200,
  // or 512 ms.
  const DWORD idle = GetTickCount() - input.dwTime;
  const int lockMinutes = trade_.AutoLockMinutes();
  // A setting of zero or less turns the automatic lock off. Five minutes means 300000 ms without
  // input. After locking, the keyboard focus step is skipped.
  if (lockMinutes > 0 && idle >= static_cast<DWORD>(lockMinutes) * 60000u) {
    trade_.LockTrading();
    return;
  }
  trade_.FocusKeyboardOrderWhenIdle(idle, GetActiveWindow() == Handle());
}

void TMFrame::ArmTimer2() {
  // May be called at any time: a running timer, a closing window or a missing handle makes it do
  // nothing. A failed SetTimer leaves timer2On_ false, so a later call tries again.
  if (timer2On_ || closing_ || Handle() == 0) return;
  timer2On_ = SetTimer(Handle(), kTimer2, 30, nullptr) != 0;
}

void TMFrame::Timer2Timer() {
  // A stamp of 0 means no wheel scroll is pending. Otherwise the resubscription waits until the
  // stamp is 350 ms old, and the stamp is cleared first so that code reached from the calls below
  // finds nothing pending.
  if (wheelStamp_ != 0 && GetTickCount() - wheelStamp_ >= 350) {
    wheelStamp_ = 0;
    ForViews(VIEW_REPORT, [](PageView& v) { v.Call(ViewCall::kClearWheelScrolling); });
    SendMessage(Handle(), UM_RESUBSCRIBE, 0, 0);
  }
  if (Headlines_.empty()) {
    // Nothing scrolls and no resubscription waits: the timer sleeps until there is.
    if (wheelStamp_ == 0 && timer2On_) {
      KillTimer(Handle(), kTimer2);
      timer2On_ = false;
    }
    return;
  }
  ++tickerOffset_;
  const int panel = dialogs_.NewsPanelWidth();
  // A headline 200 wide on a panel of 300 is finished at offset 500. If others wait, it is dropped
  // and the next starts at 270; a lone headline stays and starts again from 0.
  if (tickerOffset_ >= Headlines_.front().width + panel) {
    tickerOffset_ = 0;
    if (Headlines_.size() > 1) {
      Headlines_.erase(Headlines_.begin());
      tickerOffset_ = panel - 30;
    }
  }
  dialogs_.RepaintPanel(7);
}

}  // namespace app
