// Live quotes and finished downloads fanned out to the views, the trade
// engine, the order panel, the alarms, the data agents, the status bar and
// the quote board, in that order, on the GUI thread. The per-quote path
// allocates nothing.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/EntryPoint.h"
#include "app/InfoSession.h"
#include "app/TMFrame.h"
#include "app/commands/CommandTarget.h"
#include "market/CMarketMerger.h"
#include "market/LiveQuotes.h"
#include "market/ProfileAccess.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "net/InfoLogin.h"
#include "net/MessageFiles.h"
#include "pages/ViewHistory.h"
#include "pages/ViewRequest.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/text/GbkCodec.h"

namespace app {

namespace {

// ClassCount clamps a market's own class count to this, so the loops in RefreshMarkets never go
// beyond class 14.
constexpr int kClasses = 15;

// The price kinds the standard panel's price edit follows (a typed number stays).
constexpr const char* kPriceKinds[] = {"跌停价", "涨停价", "对手价", "挂单价", "最新价"};

// The match is byte for byte. A null text counts as no price kind, which makes OnQuote leave the
// price edit alone.
bool IsPriceKind(const char* text) {
  if (text == nullptr) return false;
  for (const char* kind : kPriceKinds) {
    if (std::strcmp(text, kind) == 0) return true;
  }
  return false;
}

// Only market and index decide; the other value a handle is built with is ignored.
bool Same(const STKPTR& a, const STKPTR& b) { return a.market == b.market && a.index == b.index; }

// An unknown market counts as zero classes, so callers can loop over the result without testing
// the market first.
int ClassCount(int market) {
  TMarketData* m = TDataIO::Market(market);
  if (m == nullptr) return 0;
  return std::min<int>(m->Info().classCount, kClasses);
}

// The update-log page, a setting of the installation.
std::string UpdateLogAddress() {
  return mkt::ProfileString("..\\cfg\\Version.ini", "General", "UpdateLog", "https://update.kalo.example/log.html");
}

}  // namespace

// For code 10, arg1 is a block id. BoardBlockId_ is -1 when the board holds no block; it is tested
// for that before the cast, since -1 would turn into 0xFFFFFFFF and could equal an arg1 of that
// value.
void TMFrame::NotifyViews(int code, const STKPTR& instrument, std::uint32_t arg1, std::uint32_t arg2) {
  // A changed block shown on the board: its members get their cards and
  // their quotes (the board lays out, resubscribes and repaints).
  if (code == 10 && board_.Visible() && BoardBlockId_ >= 0 && static_cast<std::uint32_t>(BoardBlockId_) == arg1)
    board_.Relayout();
  ForViews(0, [&](PageView& v) {
    if (v.Shown()) v.HandleCommand(code, instrument, arg1, arg2);
  });
}

void TMFrame::OnRealtimeEvent(WPARAM wParam, LPARAM lParam) {
  // The high word selects the group and the low word the detail: wParam 0x00010005 is group 1,
  // detail 5, and goes to OnQuote with full set.
  const unsigned group = static_cast<unsigned>(wParam >> 16) & 0xFFFF;
  const unsigned detail = static_cast<unsigned>(wParam) & 0xFFFF;
  if (group == 0 && detail == 0) {
    OnOpenView(lParam);
  } else if (group == 0 && detail == 2) {
    OnServerClock(static_cast<std::int32_t>(lParam));
  } else if (group == 1 && (detail == 5 || detail == 6) && lParam != 0) {
    // lParam is the address of the event here, not a number, so the event must stay alive until
    // OnQuote returns.
    OnQuote(*reinterpret_cast<const RealEvent*>(lParam), detail == 5);
  }
}

void TMFrame::OnOpenView(LPARAM lParam) {
  if (!PageWindow_ || lParam == 0) return;
  // The sender may be the view the switch destroys: work on a copy.
  const ViewRequest request = ReceivedViewRequest(lParam);
  // A nonzero result means linked views have taken the request, so no pane is switched. Otherwise
  // the view that SwitchPaneView returns is used, and it may be null.
  if (PageWindow_->ShowInLinkedViews(request, PageWindow_->HasMaximisedPane()) != 0) return;
  PageView* view = PageWindow_->SwitchPaneView(request);
  // The call toggles rather than sets, so it is made only when the view's tick mode differs from
  // tickFirst_; calling it unconditionally would flip a view that is already right.
  if (request.attr.kind == VIEW_TREND && view != nullptr && tickFirst_ != view->InTickMode()) {
    view->Call(ViewCall::kToggleTickMode);
  }
}

// The minute counts in UTC. For the day change, minute 959 gives hour 15 + 8 = 23 and minute 960
// gives (16 + 8) % 24 = 0, so going from one to the other clears the alarms' fired states and
// rebuilds the push list.
void TMFrame::OnServerClock(std::int32_t minute) {
  ServerMinute_ = minute;
  for (InfoSession* session : {info_.get(), pendingInfo_.get()}) {
    if (session != nullptr) KeepLoginTimeWithinClock(session->Client());
  }
  dialogs_.RepaintPanel(6);
  // The market's hour (UTC+8) went from 23 to 0: a new day for the alarms.
  if ((PreviousServerMinute_ / 60 + 8) % 24 == 23 && (ServerMinute_ / 60 + 8) % 24 == 0) {
    alarms_.ClearFiredStates();
    RebuildPushList(true);
  }
  // This must stay last: the test above needs the minute of the previous call.
  PreviousServerMinute_ = ServerMinute_;
}

// The event only names the instrument and carries flags; the figures are read from the market's
// quote table, which must already hold them. An unknown market, a missing table or an index beyond
// the count ends the call before anything is notified.
void TMFrame::OnQuote(const RealEvent& e, bool full) {
  const STKPTR instrument = e.instrument;
  TMarketData* market = TDataIO::Market(instrument.market);
  if (market == nullptr || market->Quotes() == nullptr || instrument.index >= market->Count()) return;
  const STKREAL& quote = market->Quotes()[instrument.index];

  NotifyViews(0, instrument, 0, e.flags);
  // Stops are checked only for detail 5 events, and only when the name table is there to supply
  // the instrument's record.
  if (full && market->Names() != nullptr) trade_.CheckStopsOnTick(instrument, quote, market->Names()[instrument.index]);
  if (Same(OrderContract_, instrument)) {
    // Styles 1 to 3 follow each quote of the contract in the order panel. Style 0 follows it only
    // while its price text is one of kPriceKinds, so a number the user typed is not overwritten.
    const int style = trade_.OrderEntryStyle();
    if ((style >= 1 && style <= 3) || (style == 0 && IsPriceKind(trade_.StandardPriceText()))) {
      trade_.RefreshOrderPrice(instrument, quote);
    }
  }
  if (alarmSwitch_ && alarms_.Exists()) alarms_.CheckQuote(instrument, quote);
  agents_.DispatchQuote(instrument, quote, e.flags);

  // Slots 0 and 2 are both looked up in market 0 and slot 1 in market 1. The first match wins, and
  // -1 means that the quote belongs to no status bar index.
  int slot = -1;
  if (instrument.market == 0 && instrument.index == StatusIndex_[0].codeIndex) {
    slot = 0;
  } else if (instrument.market == 1 && instrument.index == StatusIndex_[1].codeIndex) {
    slot = 1;
  } else if (instrument.market == 0 && instrument.index == StatusIndex_[2].codeIndex) {
    slot = 2;
  }
  if (slot >= 0) {
    // Only the index's own area of the strip, and only when what it shows changed.
    const IndexFigures before = StripFigures(slot);
    StatusIndex_[slot].prevClose = quote.prevClose;
    StatusIndex_[slot].last = quote.last;
    StatusIndex_[slot].amount = quote.amount;
    if (IndexCellChanged(before, StripFigures(slot))) dialogs_.RepaintIndexCell(slot);
  }
  if (board_.Visible()) board_.RedrawCell(instrument);
}

// The high word of wParam is the kind and the low word its detail. What lParam holds depends on
// the kind: an instrument handle, an article or exchange number, a market number or an address.
// The handle decoded from it here is therefore meaningful only in the cases that use it as one.
void TMFrame::OnServerData(WPARAM wParam, LPARAM lParam) {
  const unsigned kind = static_cast<unsigned>(wParam >> 16) & 0xFFFF;
  const unsigned detail = static_cast<unsigned>(wParam) & 0xFFFF;
  const STKPTR instrument = STKPTR::FromValue(static_cast<std::uint32_t>(lParam));
  // Narrows ForViews to views showing the message's instrument; a view kind of 0 lets views of any
  // kind through.
  auto matching = [&](int viewKind, auto&& f) {
    ForViews(viewKind, [&](PageView& v) {
      if (Same(v.Instrument(), instrument)) f(v);
    });
  };
  switch (kind) {
    case 10:
      // The last argument is the progress figure that case 12 calls percent; in kinds 10, 11 and
      // 20 the whole detail word is used for it.
      agents_.DispatchDownload(instrument, 3, 0, static_cast<int>(detail));
      break;
    case 11:
      agents_.DispatchDownload(instrument, 2, 0, static_cast<int>(detail));
      break;
    case 20:
      agents_.DispatchDownload(instrument, 1, 0, static_cast<int>(detail));
      break;
    case 12: {
      // Type sits in the low byte and percent above it: detail 0x3204 is type 4 at 50 percent,
      // sent on as agent kind 6 with cycle 5. Types other than 1, 4 and 7 keep the defaults, kind
      // 7 and cycle 1.
      const unsigned type = detail & 0xFF;
      const int percent = static_cast<int>(detail >> 8);
      int agentKind = 7, cycle = 1;
      if (type == 1) {
        agentKind = 6;
      } else if (type == 4) {
        agentKind = 6;
        cycle = 5;
      } else if (type == 7) {
        agentKind = 6;
        cycle = 60;
      }
      agents_.DispatchDownload(instrument, agentKind, cycle, percent);
      break;
    }
    case 15:
      if (detail == 0) {
        ForViews(VIEW_NEWS, [](PageView& v) { v.Call(ViewCall::kRefreshNewsList); });
      } else if (detail == 2) {
        char file[16];
        // The number is padded to eight digits, so 1234 becomes 00001234.txt. The largest 32-bit
        // number needs 15 bytes with its terminator, which fits the buffer.
        std::snprintf(file, sizeof file, "%08u.txt", static_cast<unsigned>(lParam));
        ForViews(VIEW_NEWS, [&](PageView& v) {
          const std::string shown = v.ArticleFile();
          // Only a view with this article open reloads it; the file names are compared without
          // regard to case.
          if (!shown.empty() && strcasecmp(shown.c_str(), file) == 0) v.Call(ViewCall::kShowArticle);
        });
      }
      break;
    case 16:
      if (detail == 0) {
        ForViews(VIEW_NOTICE, [&](PageView& v) {
          if (v.ExchangeNumber() == static_cast<std::uint32_t>(lParam)) v.Call(ViewCall::kLoadNoteList, lParam);
        });
      }
      break;
    case 18:
      // Not narrowed by instrument: each K-line view gets the command along with the handle.
      ForViews(VIEW_KLINE, [&](PageView& v) { v.HandleCommand(17, instrument, 0, 0); });
      break;
    case 21:
      matching(VIEW_F10, [](PageView& v) { v.Call(ViewCall::kLoadItemText, 1); });
      break;
    case 31: {
      if (lParam == 0) break;
      std::uint32_t day[2];
      // lParam is the address of two 32-bit words, a handle followed by the value passed on as
      // arg1. They are copied out, so the sender's memory needs no particular alignment, but it
      // must stay readable during the call.
      std::memcpy(day, reinterpret_cast<const void*>(lParam), sizeof day);
      const STKPTR shown = STKPTR::FromValue(day[0]);
      ForViews(VIEW_TREND, [&](PageView& v) { v.HandleCommand(18, shown, day[1], 0); });
      break;
    }
    case 33:
      ForViews(VIEW_KLINE, [&](PageView& v) { v.HandleCommand(16, instrument, 0, 0); });
      break;
    case 40: {
      const int item = static_cast<int>(detail);
      // Item 1 belongs to the F10 views, item 2 to the K-line views and other items to the trend
      // views. Item 1 never refills the info mine list.
      const int viewKind = item == 1 ? VIEW_F10 : item == 2 ? VIEW_KLINE : VIEW_TREND;
      matching(viewKind, [&](PageView& v) { v.HandleCommand(14, instrument, 0, 0); });
      if (item != 1 && dialogs_.InfoMineVisible() && dialogs_.InfoMineShows(instrument, item)) {
        dialogs_.InfoMineFillList();
      }
      break;
    }
    case 41: {
      const int item = static_cast<int>(detail);
      if (item == 1) {
        // The same command 14 as for kind 40, told apart by arg1 being 1 instead of 0.
        matching(VIEW_F10, [&](PageView& v) { v.HandleCommand(14, instrument, 1, 0); });
      } else if (dialogs_.InfoMineVisible()) {
        dialogs_.InfoMineRefreshOpenItem(instrument, item);
      }
      break;
    }
    case 51:
      OnCodeTable(lParam);
      break;
    case 102:
      matching(0, [](PageView& v) {
        if (v.Kind() == VIEW_TREND || v.Kind() == VIEW_KLINE) v.Call(ViewCall::kRepaintSideGrid);
      });
      break;
    case 203:
      VersionNotice();
      break;
    case 204:
      dialogs_.ShowInstantMessage(static_cast<std::uint32_t>(lParam));
      break;
    default:
      break;
  }
}

// Value 0 refreshes nothing and only requests the table of market 1; value 1 then refreshes
// markets 0 and 1 in one go. Higher values are market numbers, refreshed alone and only if they
// share a combo with market 3.
void TMFrame::OnCodeTable(LPARAM lParam) {
  if (lParam == 0) {
    if (info_) info_->Requests().RequestCodeTable(1, 0);
  } else if (lParam == 1) {
    const int markets[2] = {0, 1};
    RefreshMarkets(markets, 2);
  } else if (lParam >= 2 && lParam < TDataIO::MarketCount() &&
             CMarketMerger::Instance()->InSameCombo(static_cast<int>(lParam), 3)) {
    const int market = static_cast<int>(lParam);
    RefreshMarkets(&market, 1);
  }
}

// The order matters: the board's block name and the alarms are saved first, then quotes are
// cleared and blocks reloaded, and only then are the board's block, the alarms and the push list
// set up again. A count of 2 is taken to mean markets 0 and 1.
void TMFrame::RefreshMarkets(const int* markets, int count) {
  const bool both = count == 2;
  // The board's block by name, shown or hidden: the block tables are rebuilt
  // below and its record may then hold another block.
  std::string boardName;
  if (const auto* block = static_cast<const BlockRecord*>(BoardBlock_))
    boardName.assign(block->name, strnlen(block->name, sizeof block->name));
  if (board_.Visible()) mkt::WriteProfileString(UserFile("SETTING.INI"), "Parameter", "QuoteBlock", boardName);
  if (alarms_.Exists()) alarms_.Save();
  for (int i = 0; i < count; ++i) {
    TMarketData* m = TDataIO::Market(markets[i]);
    for (int c = 0; m != nullptr && c < ClassCount(markets[i]); ++c) m->ClearClassQuotes(c);
  }
  if (Blocks_) Blocks_->ReloadBlocks();
  dialogs_.RefillChooser();
  if (both) LookUpStatusIndices();
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < ClassCount(markets[i]); ++c) agents_.ReloadMarket(markets[i], c);
  }
  ForViews(0, [&](PageView& v) {
    if (v.Kind() == VIEW_REPORT) {
      v.HandleCommand(10, STKPTR(0, 0, 0), static_cast<std::uint32_t>(v.CurrentBlock()), 0);
    } else if (v.Kind() == VIEW_TREND || v.Kind() == VIEW_KLINE) {
      // After a refresh of both markets, charts of market 2 and above keep their data; after a
      // single-market refresh each chart rebuilds, whichever market it shows.
      if (!both || v.Instrument().market <= 1) v.Call(ViewCall::kRebuildData);
    }
  });
  // If no block bears the old name any more, the pointer becomes null and the id -1. Both must be
  // set before the Relayout below, which would otherwise work from the old record.
  BlockRecord* block = (Blocks_ && !boardName.empty()) ? Blocks_->FindBlockByName(boardName.c_str()) : nullptr;
  BoardBlock_ = block;
  BoardBlockId_ = block != nullptr ? block->id : -1;
  if (board_.Visible()) board_.Relayout();
  if (alarms_.Exists()) alarms_.Load();
  RebuildPushList(false);
}

void TMFrame::VersionNotice() {
  const char* versionFile = "..\\cfg\\Version.ini";
  const unsigned stored = static_cast<unsigned>(mkt::ProfileInt(versionFile, "General", "AppVersion", 0));
  const unsigned build = BuildNumber();
  // A missing entry reads as 0 and counts as a first run. When the stored number is already the
  // running build or a later one, there is no news, and the system messages are shown instead.
  if (stored != 0 && stored >= build) {
    dialogs_.ShowSystemMessages();
    return;
  }
  // Storing the build now means that the next call with the same build takes the branch above.
  mkt::WriteProfileString(versionFile, "General", "AppVersion", std::to_string(build));
  // Build 20010003 splits into 2, 1 and 3, giving version 2.1.3.
  const unsigned major = build / 10'000'000, minor = (build % 10'000'000) / 10'000, patch = build % 10'000;
  SYSTEMTIME today{};
  GetLocalTime(&today);
  const std::string log = UpdateLogAddress();
  char version[40], date[24];
  std::snprintf(version, sizeof version, "%u.%u.%u", major, minor, patch);
  std::snprintf(date, sizeof date, "%u-%02u-%02u", today.wYear, today.wMonth, today.wDay);
  std::string text = "URL:" + log + "#" + std::to_string(build) + "\r\n";
  if (stored == 0) {
    text += "欢迎使用卡洛星盘 " + std::string(version) + "。\r\n";
  } else {
    text += "卡洛星盘已升级到 " + std::string(version) + "。\r\n";
  }
  text += "更新说明见 " + log + "\r\n升级历史见 帮助 / 关于。\r\n" + std::string(date) + "\r\n";
  // The literals are UTF-8 while the message file is written in GBK, so the conversion must come
  // before the size is taken for WriteAll.
  const std::string gbk = platform::Utf8ToGbk(text);
  // An earlier notice in this file is replaced. If the file cannot be opened, the write is skipped
  // but the notice window is still shown.
  const platform::FileHandle f =
      platform::OpenFile(net::MessageFile('u'), platform::kFileWrite, platform::OpenDisposition::kCreateAlways);
  if (f != platform::kNoFile) {
    platform::WriteAll(f, gbk.data(), gbk.size());
    platform::CloseFileHandle(f);
  }
  dialogs_.ShowUpdateNotice(stored == 0 ? "欢迎使用" : "软件更新提示");
}

}  // namespace app
