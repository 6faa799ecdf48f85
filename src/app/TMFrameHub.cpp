// The main window's message hub: every numbered message the other parts of
// the program send to the main window is handled here, in one table.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/FrameWindowRules.h"
#include "app/TMFrame.h"
#include "app/bars/ToolBar.h"
#include "controls/EMenuBar.h"
#include "core/PackedTime.h"
#include "market/CMarketMerger.h"
#include "market/ProfileAccess.h"
#include "market/ReferZoneTable.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TNewsIndex.h"
#include "market/UtilSettings.h"
#include "net/InfoReplies.h"
#include "net/NetMessages.h"
#include "pages/ViewHistory.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowRegistry.h"
#include "platform/windows/WindowState.h"

namespace app {

namespace {

// The first "restore" system command switches the minimum window size.
bool g_restoredOnce = false;
// The first size question centres the window's normal placement, once.
bool g_placementCentred = false;

// Builds a handle from a code table record, with the middle value fixed at 0.
STKPTR HandleOf(const STKNAME& record) { return STKPTR(record.market, 0, record.codeIndex); }

}  // namespace

// Futures markets are searched in index order and the first hit ends the search. The record that
// is returned comes from the merger, not straight from the search. Callers must test for null.
const STKNAME* FindLinkContract(const char* code, int serverMinute) {
  const std::size_t length = std::strlen(code);
  STKNAME* found = nullptr;
  for (int i = 0; i < TDataIO::GetFuturesMarketCount() && found == nullptr; ++i) {
    const int market = TDataIO::GetFuturesMarket(i);
    found = TDataIO::FindSecurityByShortCode(code, market);
    // The length test also guarantees that code[2] to code[4] exist. The six characters and the
    // terminator fill the buffer exactly.
    if (found == nullptr && length == 5) {
      // A three-digit month code in its four-digit form (SR405 -> SR1405).
      char longer[7] = {code[0], code[1], '1', code[2], code[3], code[4], '\0'};
      found = TDataIO::FindSecurityByShortCode(longer, market);
    }
  }
  if (found == nullptr) return nullptr;
  // Adding 480 minutes turns the UTC minute into UTC+8, so 960 becomes 1440, the start of the next
  // day.
  return CMarketMerger::Instance()->FindRecordInEffect(found, static_cast<unsigned>(serverMinute + 480));
}

// Takes client coordinates with the window's size. Left and top count only when negative, that is
// outside the client area, while right and bottom are the last 4 pixels. In an 800 by 600 window,
// x 796 with y 100 is HTRIGHT, and x -1 with y 597 is HTBOTTOMLEFT. HTNOWHERE means no border was
// hit.
LRESULT FrameBorderHit(int x, int y, int width, int height) {
  const bool top = y < 0, bottom = y >= height - 4;
  if (x < 0) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
  if (x >= width - 4) return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
  return top ? HTTOP : bottom ? HTBOTTOM : HTNOWHERE;
}

// The menu item's check mark is the state itself; without a menu the window counts as not full
// screen.
bool TMFrame::FullScreen() const { return menu_ && menu_->Checked("MenuItem95"); }

// Returning true means the message is finished and *result is its answer; returning false leaves
// it to the caller. Some cases, such as WM_SYSCOMMAND, can do work and still return false.
bool TMFrame::HubMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case UM_REALTIME_EVENT:
      OnRealtimeEvent(wParam, lParam);
      return true;
    case UM_INDICATOR_CHANGED:
    case UM_INDICATOR_PARAMS_CHANGED:
      ForViews(VIEW_KLINE, [&](PageView& v) { v.Send(msg, wParam, lParam); });
      return true;
    case UM_THEME_CHANGED:
      OnThemeChanged(lParam);
      return true;
    case UM_OPEN_TRADE_PANEL_AT_START:
      // As the trade button, so that the menu item and the button show it
      // (without menus there is only the panel to show).
      if (trade_.LibraryBound()) PressTradeButton();
      return true;
    case UM_REQUEST_SYSTEM_MESSAGES:
      if (info_) info_->Requests().RequestSystemMessages();
      return true;
    case UM_ALARM_FIRED:
      alarms_.ShowFired();
      return true;
    case controls::UM_START_SUPPORT:
      if (wParam == 0) {
        platform::ShellHost* shell = platform::CurrentShellHost();
        // The support program is started only with a nonzero connection state and a shell host to
        // start it. A long user name is cut to fit the argument buffer.
        if (GetConnectionState() != 0 && shell != nullptr) {
          char argument[64];
          std::snprintf(argument, sizeof argument, "-HIDE-%s", UserName_);
          shell->StartProcess(platform::MapProgramName("..\\svcclient\\svcclient.exe"), {argument, "1"},
                              platform::ResolvePath("..\\svcclient\\"));
        }
      } else if (wParam == 1) {
        PressTradeButton();
      }
      return true;
    case UM_SERVER_NOTICE:
      if (info_) {
        ::MessageBox(Handle(), platform::GbkToUtf8(info_->Client().MessageText()), "提示",
                     MB_ICONINFORMATION | MB_TOPMOST);
      }
      return true;
    case UM_NEWS_HEADLINE:
      OnNewsHeadline(lParam);
      return true;
    case UM_LINK_VIEWS:
      OnLinkViews(lParam);
      return true;
    case UM_TRADE_CONTRACTS:
      OnTradeContracts(wParam, lParam);
      return true;
    case UM_TRADE_EVENT:
      trade_.OnTradeEvent(wParam, lParam);
      return true;
    case UM_TRADE_FOCUS_LEFT:
      trade_.FocusLeft(static_cast<HWND>(lParam), GetFocus());
      return true;
    case UM_SERVER_DATA:
      OnServerData(wParam, lParam);
      return true;
    case UM_INFO_CLIENT_DEFERRED: {
      if (!info_) return true;
      // Here the low word is the step and the high word the market, so wParam 0x00030001 requests
      // the code table of market 3, with lParam as the second argument.
      const int step = static_cast<int>(wParam & 0xFFFF);
      const int market = static_cast<int>((wParam >> 16) & 0xFFFF);
      if (step == 1) {
        info_->Requests().RequestCodeTable(market, static_cast<int>(lParam));
      } else if (step == 2) {
        info_->Requests().RequestShortCodeTable(market);
      }
      return true;
    }
    case UM_BLOCK_DELETED:
      OnBlockDeleted(wParam);
      return true;
    case UM_KLINE_SETTINGS_CHANGED:
      ForViews(VIEW_KLINE, [](PageView& v) { v.Call(ViewCall::kReloadSettings); });
      return true;
    case UM_CHART_RELAYOUT: {
      PageView* active = PageWindow_ ? PageWindow_->ActiveView() : nullptr;
      if (active != nullptr && (active->Kind() == VIEW_KLINE || active->Kind() == VIEW_TREND)) active->Attach();
      return true;
    }
    case WM_ACTIVATE: {
      PageView* active = PageWindow_ ? PageWindow_->ActiveView() : nullptr;
      // A low word of 0 is WA_INACTIVE; the other values are forms of activation. The view's
      // message is posted, so it runs after this one has been answered.
      if (active != nullptr) active->Post(LOWORD(wParam) == 0 ? CM_DEACTIVATE : CM_ACTIVATE, 0, 0);
      *result = 1;
      return true;
    }
    case WM_NCMOUSEMOVE: {
      PageView* active = PageWindow_ ? PageWindow_->ActiveView() : nullptr;
      if (active != nullptr) active->Post(WM_NCMOUSEMOVE, 0, 0);
      return true;
    }
    case WM_NCHITTEST: {
      // A maximised window is not resized by its borders, so the hit test is left to the caller.
      if (IsZoomed(Handle())) return false;
      POINT p{static_cast<int>(lParam & 0xFFFF), static_cast<int>((lParam >> 16) & 0xFFFF)};
      ScreenToClient(Handle(), &p);
      RECT r{};
      GetWindowRect(Handle(), &r);
      const LRESULT hit = FrameBorderHit(p.x, p.y, r.right - r.left, r.bottom - r.top);
      if (hit == HTNOWHERE) return false;
      *result = hit;
      return true;
    }
    case WM_GETMINMAXINFO: {
      RECT window{};
      GetWindowRect(Handle(), &window);
      const FrameMinMax rule = FrameMinMaxRule(window, platform::Monitors(), g_placementCentred, g_restoredOnce);
      if (rule.centredPlacement) {
        // Set before SetWindowPlacement, so that a size question raised by that call does not
        // centre the window again.
        g_placementCentred = true;
        WINDOWPLACEMENT placement{sizeof placement, 0, 0, {}, {}, {}};
        GetWindowPlacement(Handle(), &placement);
        placement.rcNormalPosition = *rule.centredPlacement;
        SetWindowPlacement(Handle(), &placement);
      }
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // Fields the rule does not answer stay as the sender filled them. ApplyWindowLimits relies
      // on this: it sends zeros and reads a zero minimum as no limit.
      if (rule.answered && info != nullptr) {
        info->ptMaxPosition = rule.maxPosition;
        info->ptMaxSize = rule.maxSize;
        if (rule.hasMinTrack) info->ptMinTrackSize = rule.minTrack;
      }
      return true;
    }
    case WM_NCPAINT:
      PaintBorderRings(Canvas(), borderColours_);
      update();
      return true;
    case WM_SYSCOMMAND: {
      // The system uses the low four bits of a WM_SYSCOMMAND wParam for itself, so they must be
      // masked off before comparing.
      const WPARAM command = wParam & 0xFFF0;
      // Minimising, restoring or maximising a full-screen window leaves full
      // screen first, so the bounds it had before come back.
      const bool sizing = command == SC_MINIMIZE || command == SC_RESTORE || command == SC_MAXIMIZE;
      if (sizing && FullScreen() ) RunMenuCommand(MenuCommand::kFullScreen);
      // The window's own caption buttons (the menu bar's) end here.
      if (command == SC_MINIMIZE) showMinimized();
      if (command == SC_MAXIMIZE) showMaximized();
      if (command == SC_RESTORE) showNormal();
      // Posted rather than sent, so closing begins only after this message has returned.
      if (command == SC_CLOSE ) PostMessage(Handle(), WM_CLOSE, 0, 0);
      // The first restore is remembered for the minimum size.
      if (command == SC_RESTORE && !g_restoredOnce) {
        // The flag must be set first: ApplyWindowLimits asks WM_GETMINMAXINFO again, and that
        // handler passes the flag to the rule.
        g_restoredOnce = true;
        ApplyWindowLimits();
      }
      *result = 0;
      // Minimise, restore, maximise and close end here; other system commands go back to the
      // caller.
      return sizing || command == SC_CLOSE;
    }
    default:
      return false;
  }
}

// Kinds 0 and 1 reload the schemes and then restyle everything, in that order because the views
// and the board apply what was reloaded. Kind 3 sets only the K-line zoom and kind 5 only the tick
// zoom, each read back from the user's settings file; other kinds restyle the K-line views alone.
void TMFrame::OnThemeChanged(LPARAM kind) {
  if (kind == 0 || kind == 1) {
    dialogs_.ReloadSchemes();
    ForViews(0, [](PageView& v) { v.ApplyDisplaySettings(); });
    dialogs_.InfoMineApplyDisplaySettings();
    dialogs_.RepaintPanel(3);
    if (PageWindow_) PageWindow_->Repaint();
    board_.ApplyScheme();
    board_.Relayout();
    RebuildPushList(true);
    return;
  }
  const std::string file = UserFile("clrfont.INI");
  if (kind == 3) {
    const int zoom = mkt::ProfileInt(file, "PARAMETER", "ZoomLevel", 16);
    ForViews(VIEW_KLINE, [&](PageView& v) { v.Call(ViewCall::kSetZoomLevel, zoom); });
  } else if (kind == 5) {
    const int zoom = mkt::ProfileInt(file, "PARAMETER", "TickZoomLevel", 3);
    ForViews(VIEW_TREND, [&](PageView& v) { v.Call(ViewCall::kSetTickZoom, zoom); });
  } else {
    ForViews(VIEW_KLINE, [](PageView& v) { v.ApplyDisplaySettings(); });
  }
}

void TMFrame::OnNewsHeadline(LPARAM lParam) {
  if (lParam == 0) return;
  const auto* record = reinterpret_cast<const NEWSHEAD*>(lParam);
  // The text is bounded by its record even when a sender left it unterminated.
  const std::string text(record->title, strnlen(record->title, sizeof record->title));
  // The text width is measured once and kept with the headline.
  Headlines_.push_back(TickerItem{dialogs_.TextWidth(text.c_str()), text});
  // The offset is reset only when the ticker was empty, so a new headline does not make a running
  // one jump back.
  if (Headlines_.size() == 1) tickerOffset_ = 0;
  ArmTimer2();

  const std::uint32_t type = record->Type();
  // The low 20 bits hold month and day as decimal digits and the upper 12 bits hour and minute:
  // 523 and 930 mean 5/23 9:30. Digits above the lowest four of the date part are dropped, and the
  // year comes from the local clock.
  const std::uint32_t low = record->time & 0xFFFFF;
  const std::uint32_t high = record->time >> 20;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  PackedTime when = MakePackedTime(now.wYear, (low % 10000) / 100, low % 100, high / 100, high % 100);
  // The shift comes before formatting because it can move the headline to another hour or day.
  ToReferZoneTime(&ReferZones(), 0, 0, &when);
  char line[160];
  std::snprintf(line, sizeof line, "  %2u/%02u %2u:%02u %s", PackedMonth(when), PackedDay(when), PackedHour(when),
                PackedMinute(when), text.c_str());
  ForViews(VIEW_NEWS, [&](PageView& v) {
    // A filter of 0 accepts all headline types.
    if (v.NewsFilter() == 0 || v.NewsFilter() == type) v.InsertHeadline(line, record->id);
  });
}

void TMFrame::OnLinkViews(LPARAM lParam) {
  // The sender names its pane; a pane the page does not hold (closed by
  // now, or never one of its own) is not read.
  PageView* sender = PageWindow_ && lParam != 0 ? PageWindow_->ViewById(static_cast<std::uintptr_t>(lParam)) : nullptr;
  if (sender == nullptr || !sender->Linked()) return;
  // Instrument and block are read before the loop, so each linked chart gets the same pair.
  const STKPTR instrument = sender->Instrument();
  const std::uint32_t block = static_cast<std::uint32_t>(sender->CurrentBlock());
  ForViews(0, [&](PageView& v) {
    const int kind = v.Kind();
    // The sender is left out, since it already shows the instrument. Only linked trend and K-line
    // charts follow.
    if ((kind == VIEW_TREND || kind == VIEW_KLINE) && v.Linked() && &v != sender) {
      v.HandleCommand(1, instrument, block, 0);
    }
  });
}

// Selects by wParam: 0 redraws positions and orders in the charts, 1 shows the contract picked in
// the linked trade program, 2 answers its subscription. Other values do nothing.
void TMFrame::OnTradeContracts(WPARAM wParam, LPARAM) {
  if (wParam == 0) {
    ForViews(0, [](PageView& v) {
      if (v.Kind() == VIEW_TREND) {
        // The positions must be fetched before the chart is rebuilt, or it would be drawn from the
        // old ones.
        v.Call(ViewCall::kFetchPositionsAndOrders);
        v.Call(ViewCall::kRebuildAndRender, 1);
      } else if (v.Kind() == VIEW_KLINE) {
        v.Call(ViewCall::kFetchPositionsAndOrders);
        v.Call(ViewCall::kRenderChart);
        v.Call(ViewCall::kRefreshChart, 1);
      }
    });
    return;
  }
  if (wParam == 1) {
    // The pick is the link's copy, taken now; its code is bounded by the record.
    LinkContractPick pick{};
    if (!trade_.TakeLinkContractPick(&pick)) return;
    PageView* active = PageWindow_ ? PageWindow_->ActiveView() : nullptr;
    if (active == nullptr) return;
    // One byte longer than the record's field and zeroed, so a code that fills the whole field is
    // still terminated for FindLinkContract.
    char code[sizeof pick.Code + 1] = {};
    std::memcpy(code, pick.Code, strnlen(pick.Code, sizeof pick.Code));
    const STKNAME* found = FindLinkContract(code, ServerMinute_);
    if (found == nullptr) return;
    const STKPTR instrument = HandleOf(*found);
    if (active->Kind() == VIEW_TREND || active->Kind() == VIEW_KLINE) {
      // The contract's market number serves as the chart's block as well; it is set on the view
      // first and then passed with the command.
      const std::int32_t marketBlock = found->market;
      active->SetCurrentBlock(marketBlock);
      active->HandleCommand(1, instrument, static_cast<std::uint32_t>(marketBlock), 0);
    } else if (active->Kind() == VIEW_REPORT) {
      // A report view keeps its list and is only asked to locate the instrument.
      active->Call(ViewCall::kLocateStock, instrument.Value());
    }
    return;
  }
  if (wParam == 2) {
    for (const std::string& code : trade_.LinkSubscriptionCodes()) {
      const STKNAME* found = FindLinkContract(code.c_str(), ServerMinute_);
      // A code that is not found, or whose market has no quote for it, is skipped without stopping
      // the rest.
      if (found == nullptr) continue;
      TMarketData* market = TDataIO::Market(found->market);
      if (market == nullptr || market->Quotes() == nullptr || found->codeIndex >= market->Count()) continue;
      // Each code gets the quote already in the table at once, without waiting for the next one to
      // arrive. The push list is rebuilt a single time, after the loop.
      trade_.SendLinkQuote(HandleOf(*found).Value(), market->Quotes()[found->codeIndex]);
    }
    RebuildPushList(true);
  }
}

void TMFrame::OnBlockDeleted(WPARAM wParam) {
  const int id = static_cast<int>(wParam & 0xFFFF);
  // A hidden board lets go too: the freed record is the next new block's.
  if (BoardBlock_ != nullptr && BoardBlockId_ == id) {
    // Id and pointer are cleared before Relayout, so the board does not lay itself out from the
    // deleted record.
    BoardBlockId_ = -1;
    BoardBlock_ = nullptr;
    if (board_.Visible()) {
      board_.Relayout();
      RebuildPushList(true);
    }
  }
  // Runs whether or not the board held the block, since report views may have a tab for it.
  ForViews(VIEW_REPORT, [&](PageView& v) { v.Call(ViewCall::kRemoveBlockTab, id); });
}

bool RestoredOnce() { return g_restoredOnce; }

// Asks the window's own WM_GETMINMAXINFO handler for the limits, so the rule lives in one place.
// The question can also centre the window's normal placement if that has not happened yet.
void TMFrame::ApplyWindowLimits() {
  MINMAXINFO info{};
  // Sent, not posted: the answer is written into the local struct and must be there when the call
  // returns.
  SendMessage(Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // The maximised rectangle stays with the window system (the monitor's work
  // area); the frame-less window only needs its drag limit.
  if (info.ptMinTrackSize.x > 0 && info.ptMinTrackSize.y > 0) {
    setMinimumSize(info.ptMinTrackSize.x, info.ptMinTrackSize.y);
  }
}

}  // namespace app
