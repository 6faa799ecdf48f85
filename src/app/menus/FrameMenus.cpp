/*
 * Turns a chosen menu or tool bar command into work. Run takes the active view and its kind once,
 * then either does a small job here or passes it to the command target, the executor or MenuSide.
 * The switches keep their state in the menu items' check marks: a command flips the mark first and
 * then passes on what the mark says. Commands that need a chart may open one first, and then ask
 * for the active view again because the first answer is out of date.
 */
#include "app/menus/FrameMenus.h"

#include <cstdlib>

#include "app/commands/CommandExecutor.h"
#include "app/commands/CommandTable.h"
#include "market/MarketRecords.h"
#include "market/ProfileAccess.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "pages/PaneMessages.h"
#include "pages/ViewHistory.h"
#include "platform/files/FileApi.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"

namespace app {

using controls::TMenuItem;

namespace {

constexpr const char* kBrowserFailure = "无法启动浏览器。  ";
constexpr const char* kNoAddress = "未设置该项的网址。  ";
constexpr const char* kNoMailAddress = "未设置意见反馈的邮件地址。  ";

// The user's own SETTING.INI, which takes the switches that Toggle saves. It is separate from
// files_.setting, from which the page time and the web and help addresses are read.
std::string UserSettingFile() { return UserFile("SETTING.INI"); }

}  // namespace

// The menu, target, executor and side are kept as references, so all four must outlive this
// object. The file names are taken over by value.
FrameMenus::FrameMenus(MainMenu& menu, CommandTarget& target, CommandExecutor& executor, MenuSide& side,
                       MenuFiles files)
    : menu_(menu), target_(target), executor_(executor), side_(side), files_(std::move(files)) {
  // Read once here, with 15 as the default. After that RunPageCyclingInput changes the member and
  // the file together.
  pageTime_ = mkt::ProfileInt(files_.setting, "Parameter", "PageTime", 15);
}

// Asks the target at the time of the call, so a second call after a view was opened can give a
// different kind. With no active view the answer is 0.
int FrameMenus::ActiveKind() const {
  const ViewId v = Active();
  return v == kNoView ? 0 : target_.Kind(v);
}

// An empty address gets a hint that nothing is set up. A refused address, a missing shell and a
// failed start share one error message.
void FrameMenus::OpenInBrowser(const std::string& address) {
  if (address.empty()) {
    side_.ShowMessage(kNoAddress, "提示");
    return;
  }
  // Only web addresses leave the program; anything else (files, other
  // schemes) is refused the way a browser that cannot start is.
  platform::ShellHost* shell = platform::CurrentShellHost();
  // The order of the tests matters: the address rule comes first, so OpenUrl is reached with a web
  // address and a shell that exists, and a true result ends the method without a message.
  if (platform::IsWebAddress(address) && shell != nullptr && shell->OpenUrl(address)) return;
  side_.ShowMessage(kBrowserFailure, "错误");
}

// Starts a program given by its Windows name, in the folder that name contains. For ".\\renew.exe"
// the last separator is at index 1, so "." is resolved as the working folder; "gaincalc.exe" has
// no separator and passes an empty folder. A missing shell or a failed start shows the caller's
// message.
void FrameMenus::StartProgram(const std::string& windowsName, const std::vector<std::string>& args, const char* failure,
                              const char* caption) {
  platform::ShellHost* shell = platform::CurrentShellHost();
  std::string dir;
  const auto slash = windowsName.find_last_of("\\/");
  if (slash != std::string::npos) dir = platform::ResolvePath(windowsName.substr(0, slash));
  if (shell != nullptr && shell->StartProcess(platform::MapProgramName(windowsName), args, dir)) return;
  side_.ShowMessage(failure, caption);
}

// Shows the active view's instrument in a view of the wanted kind and returns that view. A view of
// the kind that already exists is reused; otherwise the pane is switched to a new request. The
// result can be kNoView, so callers that go on to use the chart check the active kind again.
ViewId FrameMenus::OpenKindForCurrentInstrument(int kind, bool navigation, Mode mode) {
  const ViewId active = Active();
  ViewRequest request = executor_.DefaultRequest(kind);
  // With no active view the request keeps the instrument that the executor's default gave it.
  if (active != kNoView) request.attr.instrument = target_.Instrument(active);
  // The list is taken from the view that is active now, before the lines below can make another
  // one active.
  if (navigation && active != kNoView) request.list = executor_.ListFrom(active);
  ViewId view = target_.FindView(kind, false);
  bool found = view != kNoView;
  if (found) {
    // A reused view gets the instrument and the board of the view the user came from, or board 0
    // without one. The request goes along only for navigation, since it then carries the list.
    target_.ViewCommand(view, 1, request.attr.instrument, active != kNoView ? target_.Board(active) : 0,
                        navigation ? &request : nullptr);
    executor_.HandOverMaximise(view);
  } else {
    view = target_.SwitchPaneView(request);
  }
  if (kind == VIEW_TREND && view != kNoView && mode != Mode::kAny) {
    // The handler flips between tick and minute display, so it may run only when the view is in
    // the wrong mode. With kMinute and a view in tick mode, wantTick is false and InTickMode true,
    // so it runs once; a view already in minute mode is left alone. kAny skips the whole step.
    const bool wantTick = mode == Mode::kTick || (mode == Mode::kPreference && target_.TickChartPreferred());
    if (target_.InTickMode(view) != wantTick) target_.RunViewHandler(view, ViewHandler::kToggleTick);
  }
  return view;
}

// Flips the item's check mark, which is itself the stored state; callers read it back with Checked
// to pass it on. A null settingKey means the switch is not written to the user's settings here.
void FrameMenus::Toggle(const char* name, const char* settingKey) {
  const bool on = !menu_.Checked(name);
  menu_.SetChecked(name, on);
  if (settingKey != nullptr) mkt::WriteProfileString(UserSettingFile(), "Parameter", settingKey, on ? "1" : "0");
}

// The mark is set even when the scheme stays the same, but the scheme is applied only on a real
// change. SetCurrentScheme, in contrast, records a number without applying it.
void FrameMenus::ChooseScheme(int scheme) {
  menu_.CheckTag("N33", scheme);
  if (scheme == scheme_) return;
  scheme_ = scheme;
  side_.ApplyScheme(scheme);
}

void FrameMenus::NextScheme() {
  TMenuItem* schemes = menu_.Find("N33");
  if (schemes == nullptr || schemes->Count() < 2) return;
  // The last item's Tag serves as the highest scheme number, which holds because BuildTools
  // numbers the schemes from 0 in menu order. With three schemes the last Tag is 2, so the steps
  // are 0, 1, 2 and 0 again. The app:: prefix is needed because the member function hides the free
  // one of the same name.
  ChooseScheme(app::NextScheme(scheme_, schemes->Item(schemes->Count() - 1)->Tag));
}

// Asks for the period and sets the check mark and the cycling to match the answer. Cancelling
// leaves `on` false, so it also stops a cycling that was running, while the stored period stays as
// it was.
void FrameMenus::RunPageCyclingInput() {
  std::string text;
  const bool ok = side_.AskPageTime(pageTime_, &text);
  bool on = false;
  if (ok) {
    // Empty text confirms the old period. Text that does not start with a number makes atoi give
    // 0, which is saved and turns cycling off.
    if (!text.empty()) pageTime_ = std::atoi(text.c_str());
    mkt::WriteProfileString(files_.setting, "Parameter", "PageTime", std::to_string(pageTime_));
    // Only a positive period turns pages: a negative one would turn them
    // every second.
    on = pageTime_ > 0;
  }
  menu_.SetChecked("N55", on);
  side_.SetPageCycling(on, pageTime_);
}

// The menu counts from 1 and the INI keys from 0: tag 1 reads Exe0 and Name0, tag 4 reads Exe3 and
// Name3. Other tags do nothing, and neither does an entry without a program.
void FrameMenus::RunOrderProgram(int tag) {
  const int n = tag - 1;
  if (n < 0 || n > 3) return;
  const std::string exe = mkt::ProfileString(files_.trading, "CONSIGN", "Exe" + std::to_string(n), "", 1023);
  const std::string name = mkt::ProfileString(files_.trading, "CONSIGN", "Name" + std::to_string(n), "", 63);
  if (exe.empty()) return;
  // The name comes from the INI file in GBK and is converted for the message. The string is a
  // local variable because StartProgram receives only a pointer into it, which must stay valid
  // during the call.
  const std::string message = "无法运行下单程序 " + platform::GbkToUtf8(name) + " 。  ";
  StartProgram(exe, {}, message.c_str());
}

// Returns four entries in key order, with an empty string where no name is set. The gaps must
// stay, because MainMenu::BuildTrade derives an item's tag from its place in this list.
std::vector<std::string> FrameMenus::OrderProgramCaptions(const std::string& tradingIni, bool tradeLibrary,
                                                          const std::string& key83, const std::string& key48) {
  std::vector<std::string> out;
  for (int n = 0; n < 4; ++n) {
    const std::string name =
        platform::GbkToUtf8(mkt::ProfileString(tradingIni, "CONSIGN", "Name" + std::to_string(n), "", 259));
    // Only the first two programs can show a key. With the trade library, program 0 gets key83 and
    // program 1 none; without it, program 0 gets key48 and program 1 gets key83. The others keep
    // their bare names.
    if (name.empty() || n > 1 || (n == 1 && tradeLibrary)) {
      out.push_back(name);
    } else {
      out.push_back(OrderProgramCaption(name, (n == 0 && !tradeLibrary) ? key48 : key83));
    }
  }
  return out;
}

// Selects a drawing tool for the active K-line chart, keeping three places in step: lineTool_, the
// palette's buttons and the chart itself.
void FrameMenus::RunLineTool(TMenuItem* item) {
  const ViewId active = Active();
  if (ActiveKind() != VIEW_KLINE || item == nullptr) return;
  side_.ToggleLinePalette();
  // The button of the previous tool is released before the new one is pressed, so the palette does
  // not show two tools chosen. -1 means there is no previous tool.
  if (lineTool_ != -1) side_.SetLinePaletteButton(lineTool_, false);
  // Tag 19 deletes all lines, so it is an action and not a tool: it asks first and returns before
  // it could be stored in lineTool_.
  if (item->Tag == 19) {
    if (side_.AskYesNo("删除所有的自画线吗？  ", "确认")) side_.ChartOperation(active, MenuCommand::kLine, 19);
    return;
  }
  lineTool_ = item->Tag;
  side_.SetLinePaletteButton(lineTool_, true);
  side_.ChartOperation(active, MenuCommand::kLine, item->Tag);
}

// This item is an on/off switch beside the drawing tools and leaves lineTool_ alone. The chart
// gets 1 or 0 for the new state, where RunLineTool sends the tool number.
void FrameMenus::RunTimeProjection(TMenuItem* item) {
  if (ActiveKind() != VIEW_KLINE || item == nullptr) return;
  side_.ToggleLinePalette();
  item->Checked = !item->Checked;
  side_.SetLinePaletteButton(item->Tag, item->Checked);
  side_.ChartOperation(Active(), MenuCommand::kSpiral, item->Checked ? 1 : 0);
}

void FrameMenus::OpenLineMenu() {
  if (ActiveKind() != VIEW_KLINE || !side_.LinePaletteExists()) return;
  // The palette holds the truth about pressed buttons, and the menu copies it when it opens. The
  // numbers 1 to 29 are those BuildAnalysis puts into the "Line" names, including 18, 19 and 28,
  // which it adds outside the tool table.
  for (int tag = 1; tag <= 29; ++tag)
    if (TMenuItem* item = menu_.Find(("Line" + std::to_string(tag)).c_str()))
      item->Checked = side_.LinePaletteButtonDown(tag);
}

// Opens a K-line chart first if another kind is active, lets it settle, and then selects the
// indicator by name.
void FrameMenus::ChooseIndicator(TMenuItem* item) {
  if (item == nullptr) return;
  if (ActiveKind() != VIEW_KLINE) {
    OpenKindForCurrentInstrument(VIEW_KLINE, true, Mode::kAny);
    side_.Settle(500);
  }
  // Opening the chart may not have worked, so the kind is asked again before the chart is used.
  if (ActiveKind() != VIEW_KLINE) return;
  // Indicator items carry neither a name nor a tag of their own, so the indicator is recovered
  // from the caption text.
  side_.SelectIndicator(Active(), IndicatorNameFromCaption(item->Caption.toStdString()));
}

// Carries out one command; `item` may be null, in which case the tag counts as 0. The values
// active and kind describe the moment of the call. A case that opens a view must use Active() and
// ActiveKind() afterwards.
void FrameMenus::Run(MenuCommand c, TMenuItem* item) {
  const ViewId active = Active();
  const int kind = ActiveKind();
  const int tag = item != nullptr ? item->Tag : 0;
  // Passes an operation with the item's tag to the chart, and does nothing unless a K-line view
  // was active when Run began.
  auto kline = [&](MenuCommand op) {
    if (kind == VIEW_KLINE) side_.ChartOperation(active, op, tag);
  };
  switch (c) {
    // ---- 系统
    case MenuCommand::kOpenSystem:
      if (TMenuItem* c1 = menu_.Find("C1"))
        c1->Caption = QString::fromUtf8(side_.Connected() ? "断开连接(&D)" : "连接主站(&C)");
      // The caption is written anew when the menu opens, because both the zoom state and the key
      // can have changed since. The blanks at the end of the head separate the text from the key.
      if (TMenuItem* n54 = menu_.Find("N54")) {
        const char* head = target_.MaximisedView() != kNoView ? "窗口还原      " : "窗口放大      ";
        n54->Caption = QString::fromUtf8((head + side_.KeyText(kCmdPaneZoom)).c_str());
      }
      return;
    case MenuCommand::kConnect:
      return side_.Connect();
    case MenuCommand::kUpdate:
      return StartProgram(".\\renew.exe", {"-runbykalo"}, "无法启动更新程序，升级失败。  ", "提示");
    case MenuCommand::kMaximisePane:
      return executor_.ExecuteCommand(kCmdPaneZoom);
    case MenuCommand::kLinkage:
      Toggle("N11", nullptr);
      return side_.SetLinkage(menu_.Checked("N11"));
    case MenuCommand::kScreenshot:
    case MenuCommand::kPrint:
      return side_.Dialog(c);
    case MenuCommand::kExit:
      return side_.CloseMainWindow();
    case MenuCommand::kTrendFirst:
      Toggle("MenuItem94", nullptr);
      return side_.SetTrendFirst(menu_.Checked("MenuItem94"));
    case MenuCommand::kTickFirst:
      Toggle("T1", nullptr);
      return side_.SetTickFirst(menu_.Checked("T1"));
    case MenuCommand::kReportGrid:
      Toggle("N51", "ReportGridding");
      return side_.SetReportGrid(menu_.Checked("N51"));
    case MenuCommand::kFullScreen:
      Toggle("MenuItem95", nullptr);
      return side_.SetFullScreen(menu_.Checked("MenuItem95"));
    case MenuCommand::kToolBar:
      Toggle("MenuItem100", "ToolBar");
      return side_.SetToolBarVisible(menu_.Checked("MenuItem100"));
    case MenuCommand::kStatusBar:
      Toggle("MenuItem103", "StatusBar");
      return side_.SetStatusBarVisible(menu_.Checked("MenuItem103"));
    case MenuCommand::kQuoteBoard:
      Toggle("Q1", "QuoteBoard");
      return side_.SetQuoteBoard(menu_.Checked("Q1"));
    // ---- 页面
    case MenuCommand::kNewPage:
    case MenuCommand::kSavePage:
    case MenuCommand::kSavePageAs:
    case MenuCommand::kManagePages:
    case MenuCommand::kAutoSavePage:
      return side_.PageMenu(c);
    case MenuCommand::kSplitHorizontal:
    case MenuCommand::kSplitVertical:
    case MenuCommand::kClosePane: {
      if (active == kNoView || target_.PageWindow() == 0) return;
      const UINT msg = c == MenuCommand::kSplitHorizontal ? UM_PANE_SPLIT_HORZ
                       : c == MenuCommand::kSplitVertical ? UM_PANE_SPLIT_VERT
                                                          : UM_PANE_CLOSE;
      // Posted and not sent, so this handler returns before the page splits or closes the pane.
      // The view travels in the last parameter.
      PostMessage(target_.PageWindow(), msg, 0, static_cast<LPARAM>(active));
      return;
    }
    case MenuCommand::kShowReport:
      if (kind != VIEW_REPORT) executor_.ExecuteCommand(kCmdUserBlock);
      return;
    case MenuCommand::kShowTick:
      // No test of the current kind here, unlike for the K-line below: an active trend view may
      // still have to change between tick and minute mode.
      OpenKindForCurrentInstrument(VIEW_TREND, false, Mode::kTick);
      return;
    case MenuCommand::kShowMinuteTrend:
      OpenKindForCurrentInstrument(VIEW_TREND, false, Mode::kMinute);
      return;
    case MenuCommand::kShowKLine:
      if (kind != VIEW_KLINE) OpenKindForCurrentInstrument(VIEW_KLINE, false, Mode::kAny);
      return;
    // ---- 新闻
    case MenuCommand::kNews:
      return executor_.ExecuteCommand(kCmdNews);
    case MenuCommand::kBackground:
      return executor_.ExecuteCommand(kCmdF10);
    case MenuCommand::kInfoMine:
      return executor_.ExecuteCommand(kCmdInfoMine);
    case MenuCommand::kShanghaiNotices:
      return executor_.ExecuteCommand(kCmdShanghaiNotices);
    case MenuCommand::kShenzhenNotices:
      return executor_.ExecuteCommand(kCmdShenzhenNotices);
    case MenuCommand::kSystemMessages:
      return side_.Dialog(c);
    // ---- 分析
    case MenuCommand::kOpenAnalysis:
      // 除权状态 for domestic stocks only, checked as the chart adjusts.
      if (TMenuItem* n39 = menu_.Find("N39")) n39->Visible = false;
      // The item was hidden just above, so it stays hidden for other kinds of view and appears
      // only when the instrument's market is known and is a stock market.
      if (kind == VIEW_KLINE) {
        const STKPTR s = target_.Instrument(active);
        const TMarketData* market = TDataIO::Market(s.market);
        if (TMenuItem* n39 = menu_.Find("N39"))
          n39->Visible = market != nullptr && market->Info().type == kMarketStocks;
        menu_.CheckTag("N39", static_cast<int>(target_.Adjustment(active)));
      }
      {
        // 叠加坐标 only while instruments are overlaid; 百分比坐标 not for an arbitrage pair.
        const ChartOverlays o = kind == VIEW_KLINE ? side_.Overlays(active) : ChartOverlays{};
        if (TMenuItem* d1 = menu_.Find("D1")) d1->Visible = o.overlaid;
        // The two marks form a pair and are set opposite to each other. Without an overlay the
        // submenu is hidden and the marks are left as they were.
        if (o.overlaid) {
          menu_.SetChecked("R1", o.relative);
          menu_.SetChecked("R2", !o.relative);
        }
        if (TMenuItem* p1 = menu_.Find("P1")) p1->Visible = !o.arbitrage;
      }
      // The indicator items are built afresh at this point, so pointers to the earlier items must
      // not be kept across an opening of the menu.
      menu_.RebuildIndicators("I1", side_.IndicatorGroups());
      return;
    case MenuCommand::kOpenInvert:
      if (kind == VIEW_KLINE) {
        menu_.SetChecked("CtrlR1", side_.AxisReversed(active));
        menu_.SetChecked("S2", side_.SubChartsReversed());
      }
      return;
    case MenuCommand::kOverlay:
      if (kind == VIEW_KLINE || kind == VIEW_TREND) target_.RunViewHandler(active, ViewHandler::kOverlay);
      return;
    case MenuCommand::kArbitrage:
      if (kind == VIEW_KLINE) target_.RunViewHandler(active, ViewHandler::kArbitrage);
      return;
    case MenuCommand::kIndicatorManager:
      return side_.Dialog(c);
    case MenuCommand::kInvertAxis:
      if (kind == VIEW_KLINE) target_.RunViewHandler(active, ViewHandler::kInvertAxis);
      return;
    case MenuCommand::kPeriod:
      if (kind == VIEW_KLINE) target_.SetPeriod(active, tag);
      return;
    case MenuCommand::kExRights:
      if (kind == VIEW_KLINE) target_.SetAdjustment(active, static_cast<ExRights>(tag));
      return;
    case MenuCommand::kOverlayAxis:
    case MenuCommand::kZoneStat:
    case MenuCommand::kMainAxis:
    case MenuCommand::kInvertSubCharts:
    case MenuCommand::kIndicatorParams:
    case MenuCommand::kReferenceLines:
      return kline(c);
    case MenuCommand::kSpiral:
      return RunTimeProjection(item);
    case MenuCommand::kOpenLineMenu:
      return OpenLineMenu();
    case MenuCommand::kLine:
      return RunLineTool(item);
    case MenuCommand::kIndicator:
      return ChooseIndicator(item);
    // ---- 特色功能
    case MenuCommand::kOpenFeatures:
      menu_.RebuildIndicators("N82", side_.IndicatorGroups());
      return;
    case MenuCommand::kHistoryRecall:
    case MenuCommand::kPriceVolume: {
      if (kind != VIEW_TREND) OpenKindForCurrentInstrument(VIEW_TREND, true, Mode::kMinute);
      // Only the history recall waits for the new chart to settle before it is used; the price and
      // volume display goes on at once.
      if (c == MenuCommand::kHistoryRecall) side_.Settle(500);
      // The view is asked for again because active and kind still describe the view from before
      // the trend chart was opened.
      if (ActiveKind() == VIEW_TREND) side_.ChartOperation(Active(), c, tag);
      return;
    }
    // The same work as the items of 分析, once the chart is there.
    case MenuCommand::kFeatureOverlay:
      if (kind != VIEW_KLINE && kind != VIEW_TREND) OpenKindForCurrentInstrument(VIEW_KLINE, true, Mode::kAny);
      if (ActiveKind() == VIEW_KLINE || ActiveKind() == VIEW_TREND)
        target_.RunViewHandler(Active(), ViewHandler::kOverlay);
      return;
    case MenuCommand::kFeatureArbitrage:
      if (kind != VIEW_KLINE) OpenKindForCurrentInstrument(VIEW_KLINE, true, Mode::kAny);
      if (ActiveKind() == VIEW_KLINE) target_.RunViewHandler(Active(), ViewHandler::kArbitrage);
      return;
    case MenuCommand::kFeatureIndicatorManager:
      if (kind != VIEW_KLINE) OpenKindForCurrentInstrument(VIEW_KLINE, true, Mode::kAny);
      if (ActiveKind() == VIEW_KLINE) side_.Dialog(MenuCommand::kIndicatorManager);
      return;
    // ---- 板块
    case MenuCommand::kBlock:
      executor_.OpenBoardReport(tag);
      return;
    // ---- 工具
    case MenuCommand::kOpenTools:
      if (TMenuItem* columns = menu_.Find("MenuItem145")) columns->Visible = kind == VIEW_REPORT;
      return;
    case MenuCommand::kOptions:
    case MenuCommand::kBlockSettings:
    case MenuCommand::kCycleOrder:
    case MenuCommand::kHotkeys:
    case MenuCommand::kChangePassword:
    case MenuCommand::kOpenMarket:
    case MenuCommand::kRemapContracts:
    case MenuCommand::kHotkeyHelp:
    case MenuCommand::kDisclaimer:
    case MenuCommand::kUserInfo:
    case MenuCommand::kAbout:
      return side_.Dialog(c);
    case MenuCommand::kReportColumns:
      if (kind == VIEW_REPORT) side_.Dialog(c);
      return;
    case MenuCommand::kReferZone:
      menu_.CheckTag("N49", tag);
      return side_.SelectReferZone(tag);
    case MenuCommand::kScheme:
      return ChooseScheme(tag);
    case MenuCommand::kColourTool:
      return StartProgram(
          ".\\cfgtool.exe",
          {"HWND:" + std::to_string(target_.MainWindow()), "MSG:2128", "THEME:" + std::to_string(scheme_)},
          "启动配置程序失败。  ");
    case MenuCommand::kUserFolder: {
      // A folder is shown by the desktop's opener, never by the web rule.
      platform::ShellHost* shell = platform::CurrentShellHost();
      if (shell == nullptr || files_.userFolder.empty() ||
          !shell->StartProcess("xdg-open", {platform::ResolvePath(files_.userFolder)}, ""))
        side_.ShowMessage("无法打开用户配置文件所在的目录。  ", "错误");
      return;
    }
    case MenuCommand::kAlarmSwitch:
      Toggle("O1", nullptr);
      return side_.SetAlarmSwitch(menu_.Checked("O1"));
    case MenuCommand::kAlarmSettings:
    case MenuCommand::kAlarmList:
      // When alarms are off the user may switch them on here. The dialog opens after either
      // answer, so the settings and the list can be reached with alarms disabled.
      if (!menu_.Checked("O1") && side_.AskYesNo("预警功能已禁用。要启用吗?  ", "确认")) {
        menu_.SetChecked("O1", true);
        side_.SetAlarmSwitch(true);
      }
      return side_.Dialog(c);
    case MenuCommand::kRefresh:
      if (kind == VIEW_TREND || kind == VIEW_KLINE) side_.RefreshActiveChart();
      return;
    case MenuCommand::kPageCycling:
      return RunPageCyclingInput();
    case MenuCommand::kNetProbe:
      return StartProgram(".\\NetProbe.exe", {}, "无法启动网络诊断工具。   ");
    case MenuCommand::kCalculator:
      return StartProgram("gaincalc.exe", {}, "无法启动计算器。   ");
    // ---- 交易, web
    case MenuCommand::kTrade:
      return side_.ToggleTradingPanel();
    case MenuCommand::kOrderProgram:
      return RunOrderProgram(tag);
    case MenuCommand::kWeb: {
      // Item tags count from 0 and the keys from 1, so tag 0 reads Web1. The value holds caption
      // and address joined by a colon, and WebAddress cuts off the caption.
      const std::string value = mkt::ProfileString(files_.setting, "WEB", "Web" + std::to_string(tag + 1), "", 511);
      // A value without ':' names no address either.
      OpenInBrowser(WebAddress(value));
      return;
    }
    case MenuCommand::kMobile: {
      OpenInBrowser(mkt::ProfileString(files_.setting, "Web", "Wap", ""));
      return;
    }
    // ---- 帮助
    case MenuCommand::kManual:
    case MenuCommand::kFaq: {
      // The installation names the manual's address and the site of the
      // question list; the list itself is a fixed page of that site.
      const char* key = c == MenuCommand::kManual ? "ManualURL" : "FaqURL";
      std::string address = mkt::ProfileString(files_.setting, "Help", key, "");
      // An empty site address is left empty, so OpenInBrowser reports that nothing is set. With
      // the page name appended it would look like an address and fail with the wrong message.
      if (!address.empty() && c == MenuCommand::kFaq) {
        if (address.back() != '/') address += '/';
        address += platform::Utf8ToGbk("faqlist.asp?col=常见问题&col2=因特网平台");
      }
      OpenInBrowser(address);
      return;
    }
    case MenuCommand::kSupport: {
      // Mode 1 starts an outside program whose command line comes from the settings: the first
      // part is the program, the rest its arguments. A line that splits into nothing is ignored,
      // and other modes open the dialog.
      if (mkt::ProfileInt(files_.setting, "Parameter", "OnlineSrvMode", 0) == 1) {
        const std::string line =
            mkt::ProfileString(files_.setting, "Parameter", "OnlineSrvApp", ".\\OnlineDesk.exe", 63);
        std::vector<std::string> parts = platform::SplitCommandLine(line);
        if (parts.empty()) return;
        const std::string program = parts.front();
        parts.erase(parts.begin());
        return StartProgram(program, parts, "启动在线支持程序失败。  ");
      }
      return side_.Dialog(c);
    }
    case MenuCommand::kFeedback: {
      const std::string mail = mkt::ProfileString(files_.setting, "Help", "SupportMail", "");
      if (mail.empty()) {
        side_.ShowMessage(kNoMailAddress, "提示");
        return;
      }
      platform::ShellHost* shell = platform::CurrentShellHost();
      if (shell == nullptr || !shell->StartProcess("xdg-open", {"mailto:" + mail}, ""))
        side_.ShowMessage("无法启动邮件编辑程序。  ", "错误");
      return;
    }
    // These two values are no real commands. They are listed because the switch has no default
    // label, which lets a compiler point out a command that was added without a case.
    case MenuCommand::kNone:
    case MenuCommand::kCount:
      return;
  }
}

}  // namespace app
