// The main window's skin, bars and menus: the layout and skin numbers, the
// menu tree built from the settings, the tool buttons' work and the status
// bar's content.
#include <QMenu>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/FrameLineTools.h"
#include "app/FramePages.h"
#include "app/PaneAdapter.h"
#include "app/TMFrame.h"
#include "app/commands/CommandExecutor.h"
#include "app/commands/CommandTable.h"
#include "app/commands/ModalFlagScope.h"
#include "app/keys/HotKeyEntry.h"
#include "app/keys/HotKeyTable.h"
#include "app/menus/FrameMenus.h"
#include "app/pagebar/PageCommands.h"
#include "charts/TDatePickerDlg.h"
#include "charts/TRendForm.h"
#include "formula/VxIndexManager.h"
#include "formulaui/TInputTextDlg.h"
#include "kline/KLineSettings.h"
#include "kline/TLineToolBox.h"
#include "kline/TTechForm.h"
#include "market/ProfileAccess.h"
#include "market/ReferZoneTable.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "pages/TMultiViewChild.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewHistory.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinApi.h"
#include "quotes/TChildView.h"
#include "quotes/TReport.h"

namespace app {

namespace {

// The frame's own side of the menus: its switches, its dialogs and alarm
// windows, the chart operations of the active view and the trading panel.
class FrameMenuSide : public MenuSide {
 public:
  explicit FrameMenuSide(TMFrame& frame) : frame_(frame) {}
  void Connect() override { frame_.C1Click(); }
  // Showing or hiding a bar changes the room left for the page, so Refit has the pages take their
  // new size straight after. The status bar switch does the same.
  void SetToolBarVisible(bool on) override {
    frame_.Chrome()->SetToolBarVisible(on);
    Refit();
  }
  void SetStatusBarVisible(bool on) override {
    frame_.Chrome()->SetStatusBarVisible(on);
    Refit();
  }
  // On saves the geometry and window state before the switch, and off puts them back. The calls
  // must alternate: a second on in a row would save the full-screen state as the one to return to.
  void SetFullScreen(bool on) override {
    if (on) {
      restore_ = frame_.geometry();
      state_ = frame_.windowState();
      frame_.setWindowState(Qt::WindowFullScreen);
    } else {
      frame_.setWindowState(state_);
      // A window that was maximized gets its size from that state. Only otherwise is the saved
      // rectangle applied, since setting it would work against the maximized state.
      if (!(state_ & Qt::WindowMaximized)) frame_.setGeometry(restore_);
    }
  }
  // The close is posted, not sent, so the menu handler that asked for it returns before the window
  // handles WM_CLOSE.
  void CloseMainWindow() override { PostMessage(frame_.Handle(), WM_CLOSE, 0, 0); }
  void SetPageCycling(bool on, int seconds) override {
    frame_.SetPageTime(seconds);
    frame_.SetPageCycling(on);
  }
  void ToggleTradingPanel() override { frame_.PressTradeButton(); }
  void SetAlarmSwitch(bool on) override { frame_.SetAlarmSwitch(on); }
  void SetReportGrid(bool on) override { frame_.SetReportGrid(on); }
  void SetTrendFirst(bool on) override { frame_.SetTrendChartPreferred(on); }
  void SetTickFirst(bool on) override { frame_.SetTickChartPreferred(on); }
  void SetQuoteBoard(bool on) override { frame_.SetQuoteBoardShown(on); }
  HWND Owner() const override { return frame_.Handle(); }
  // State 3 alone counts as connected; any other value reads as not connected.
  bool Connected() const override { return frame_.GetConnectionState() == 3; }
  std::string KeyText(int command) const override { return HotkeyText(HotKeys().OfCommand(command)); }
  // Opens the start page, first offering to save a page that has no path yet. Answering no goes on
  // without saving, while a page with an empty pane ends the call with a message and stays open.
  void StartPage() override {
    auto* pages = dynamic_cast<FramePages*>(frame_.Pages());
    if (pages == nullptr || pages->Page() == nullptr) return;
    if (pages->PagePath().empty()) {
      if (AskYesNo("是否保存当前页面？  ", "确认")) {
        if (pages->HasEmptyPane()) {
          ::MessageBox(frame_.Handle(), "请先指定空白窗口的内容。  ", "提示", MB_ICONINFORMATION);
          return;
        }
        pages->SaveAskingName();
      }
    }
    std::string path = StartPagePath(UserFile("LP3.DAT"));
    pages->Page()->OpenPage(path, 0);
    // The page bar marks the page now shown: the one LP3.DAT names or, when
    // it names none, the install's page opened in its place.
    if (PageCommands* menus = frame_.PageMenus()) {
      // FindPath gives an index from 0 and the rebuild takes a number from 1, so index 2 is passed
      // as 3. A negative index, meaning the path is not in the table, is passed as -1.
      const int shown = menus->Table().FindPath(pages->PagePath());
      menus->RebuildPageMenus(shown >= 0 ? shown + 1 : -1);
    }
  }
  // Alarm windows, printing and report columns are handled here because they need the alarm object
  // or the active pane. Every other command goes on to the frame's ShowDialog.
  void Dialog(MenuCommand c) override {
    if (c == MenuCommand::kAlarmSettings) return frame_.Alarms().ShowSettings();
    if (c == MenuCommand::kAlarmList) return frame_.Alarms().ShowList();
    if (c == MenuCommand::kPrint) {
      if (PaneAdapter* view = ActiveAdapter()) view->Pane().Print();
      return;
    }
    if (c == MenuCommand::kReportColumns) {
      PaneAdapter* view = ActiveAdapter();
      // With no active adapter, or a pane that is not a TReport, list is null and the command does
      // nothing.
      if (auto* list = view != nullptr ? dynamic_cast<TReport*>(&view->Pane()) : nullptr) list->N10Click();
      return;
    }
    frame_.ShowDialog(c);
  }
  void PageMenu(MenuCommand c) override {
    PageCommands* pages = frame_.PageMenus();
    if (pages == nullptr) return;
    switch (c) {
      case MenuCommand::kNewPage:
        return pages->NewPage();
      case MenuCommand::kSavePage:
        return pages->SavePage();
      case MenuCommand::kSavePageAs:
        return pages->SavePageAs();
      case MenuCommand::kManagePages:
        return pages->ManagePages();
      case MenuCommand::kAutoSavePage:
        pages->ToggleAutoSave();
        // The tick is read back from the page commands after the toggle, so the menu shows their
        // state and not a flip of its own. The menu may not exist yet, hence the check.
        if (frame_.Menu() != nullptr) frame_.Menu()->SetChecked("N17", pages->AutoSave());
        return;
      default:
        return;
    }
  }
  void ToggleLinePalette() override { frame_.LineBtnClick(); }
  bool LinePaletteExists() const override { return frame_.LineTools().Palette() != nullptr; }
  bool LinePaletteButtonDown(int tag) const override {
    TLineToolBox* palette = frame_.LineTools().Palette();
    return palette != nullptr && palette->ButtonDown(tag);
  }
  void SetLinePaletteButton(int tag, bool down) override {
    if (TLineToolBox* palette = frame_.LineTools().Palette()) palette->SetButtonDown(tag, down);
  }
  // Walks two nested linked lists, groups and the indicators in each, and copies them out as
  // UTF-8. The names are fixed-size GBK fields that may fill their array with no closing zero, so
  // strnlen bounds each read.
  std::vector<IndicatorGroup> IndicatorGroups() override {
    std::vector<IndicatorGroup> groups;
    for (const CVxIndexGroup* g = IndexManager().first.get(); g != nullptr; g = g->next.get()) {
      IndicatorGroup group{platform::GbkToUtf8(std::string(g->name, strnlen(g->name, sizeof g->name))), {}};
      for (const CVxIndex* d = g->first.get(); d != nullptr; d = d->next.get())
        group.indicators.emplace_back(
            platform::GbkToUtf8(std::string(d->name, strnlen(d->name, sizeof d->name))),
            platform::GbkToUtf8(std::string(d->description, strnlen(d->description, sizeof d->description))));
      groups.push_back(std::move(group));
    }
    return groups;
  }
  // The view id is ignored here and in the chart methods below: they act on the page's active
  // view. The const_cast is there because ActiveKLine is not a const method.
  bool AxisReversed(ViewId) const override {
    const TTechForm* chart = const_cast<FrameMenuSide*>(this)->ActiveKLine();
    return chart != nullptr && chart->ReversedAxis;
  }
  bool SubChartsReversed() const override { return KLineSettingsRef().reverseSub; }
  ChartOverlays Overlays(ViewId) const override {
    TTechForm* chart = const_cast<FrameMenuSide*>(this)->ActiveKLine();
    if (chart == nullptr) return {};
    const KLineModel& m = chart->Model();
    // ShowsOverlays is tested again before Overlays is followed, so the pointer is read only when
    // overlays are shown. Without that order a chart with none could follow an empty pointer.
    return {m.ShowsOverlays(), m.ShowsOverlays() && m.Overlays->Mode == kOverlayRelative, m.ShowsArbitrage()};
  }
  void SelectIndicator(ViewId, const std::string& name) override {
    // The menu holds names in UTF-8 while the chart takes GBK, so the conversion made in
    // IndicatorGroups is undone here. The temporary string lives until the call returns.
    if (TTechForm* chart = ActiveKLine()) chart->SelectIndicator(platform::GBK(name).c_str(), true);
  }
  // Tries the targets in turn: history recall and price-volume have their own view types and
  // return at once, then come the K-line chart's commands, and last the line tools. A command the
  // K-line switch does not know falls through to the line tools.
  void ChartOperation(ViewId, MenuCommand c, int tag) override {
    if (c == MenuCommand::kHistoryRecall) return RecallHistory(tag);
    if (c == MenuCommand::kPriceVolume) {
      PaneAdapter* view = ActiveAdapter();
      if (auto* chart = view != nullptr ? dynamic_cast<TDrawView*>(&view->Pane()) : nullptr)
        chart->RunMenuCommand(kMenuBarfm);
      return;
    }
    if (TTechForm* chart = ActiveKLine()) {
      switch (c) {
        case MenuCommand::kIndicatorParams:
          return chart->N3Click();
        case MenuCommand::kReferenceLines:
          return chart->R3Click();
        case MenuCommand::kZoneStat:
          return chart->NZoneStatClick();
        case MenuCommand::kMainAxis:
          return chart->V1Click(tag);
        case MenuCommand::kOverlayAxis:
          return chart->R1Click(tag);
        case MenuCommand::kInvertSubCharts:
          return chart->N39Click();
        default:
          break;
      }
    }
    // Reached also when the active view is no K-line chart, since line drawing needs only a
    // DrawToolTarget. For kSpiral the tag is a plain switch: 0 turns the time projection off and
    // any other value turns it on.
    DrawToolTarget* chart = frame_.LineTools().ActiveChart();
    if (chart == nullptr) return;
    if (c == MenuCommand::kLine) frame_.LineTools().ChartOperation(*chart, tag);
    if (c == MenuCommand::kSpiral) chart->SetTimeProjection(tag != 0);
  }
  // 显示风格: the scheme's colours and fonts for every view, the board and the
  // bars; the close keeps it as the last theme.
  void ApplyScheme(int scheme) override {
    // Colours, fonts and view fonts are all in place before the message goes out. SendMessage
    // returns only after the window has handled it, so its handler already sees the new scheme.
    Settings().scheme = scheme;
    LoadColorScheme(scheme);
    LoadFontScheme(scheme);
    RebuildViewFonts();
    SendMessage(frame_.Handle(), UM_THEME_CHANGED, 0, 0);
  }
  // 时区设定: the chosen zone (saved with it); charts load again in it, lists
  // repaint their times.
  void SelectReferZone(int zone) override {
    ::SelectReferZone(&ReferZones(), zone);
    for (TMultiViewChild* v : PageViews()) {
      if (v->m_Attr.kind == VIEW_TREND || v->m_Attr.kind == VIEW_KLINE) v->Attach();
      if (v->m_Attr.kind == VIEW_REPORT) v->Call(ViewCall::kRepaintGrid, 0);
    }
  }
  // 联动: the switch goes into the link flag of every view of the page.
  void SetLinkage(bool on) override {
    for (TMultiViewChild* v : PageViews()) v->m_bLinked = on ? 1 : 0;
  }
  // 循环报价: the seconds between pages, shown with the current period.
  // Lets the view switch finish (its posted messages) before the command goes on.
  void Settle(int ms) override { platform::ProcessMessagesFor(static_cast<std::uint32_t>(ms)); }
  // Returns true and fills text only when the dialog ends with IDOK. On any other result text
  // keeps what the caller put there, so it must not be read as an answer. The text is passed back
  // as typed, with no check that it is a number.
  bool AskPageTime(int current, std::string* text) override {
    formulaui::TInputTextDlg dialog(&frame_);
    dialog.SetPrompt("循环报价时间设定", "请输入秒数:", nullptr, formulaui::TInputTextDlg::kPlainText, 10);
    dialog.Button1->setText(QString::fromUtf8("开始循环"));
    dialog.Button2->setText(QString::fromUtf8("停止循环"));
    dialog.Edit1->setText(QString::number(current));
    int result = IDCANCEL;
    {
      // The inner braces end the modal scope as soon as the dialog closes, before the result is
      // looked at.
      ModalFlagScope modal;
      result = dialog.ShowModal();
    }
    if (result != IDOK) return false;
    *text = dialog.Text();
    return true;
  }
  void RefreshActiveChart() override {
    PageWindow* page = frame_.Pages();
    auto* view = page != nullptr ? dynamic_cast<PaneAdapter*>(page->ActiveView()) : nullptr;
    if (auto* chart = view != nullptr ? dynamic_cast<TDrawView*>(&view->Pane()) : nullptr) chart->RefreshData();
  }
  void ShowMessage(const char* text, const char* caption) override {
    ::MessageBox(frame_.Handle(), text, caption, MB_ICONERROR | MB_TOPMOST);
  }
  bool AskYesNo(const char* text, const char* caption) override {
    return ::MessageBox(frame_.Handle(), text, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
  }

 private:
  // 历史回忆: the trend view recalls the days; a view without its own recall
  // is shown the day picked by 选择日期.
  void RecallHistory(int tag) {
    PageWindow* page = frame_.Pages();
    auto* view = page != nullptr ? dynamic_cast<PaneAdapter*>(page->ActiveView()) : nullptr;
    if (view == nullptr || view->Kind() != VIEW_TREND) return;
    if (auto* trend = dynamic_cast<TRendForm*>(&view->Pane())) return trend->HistoryRecall(tag);
    if (tag != 10) return;
    if (const std::uint32_t day = RunDatePicker(frame_.Handle())) view->Pane().ShowHistoryDate(day);
  }
  // Gives an empty list when there are no pages, so callers can loop over the result without a
  // check of their own.
  std::vector<TMultiViewChild*> PageViews() {
    auto* pages = dynamic_cast<FramePages*>(frame_.Pages());
    return pages != nullptr && pages->Page() != nullptr ? pages->Page()->Views() : std::vector<TMultiViewChild*>{};
  }
  // Null in three cases: no page window, no active view, or a view that is not a PaneAdapter. A
  // dynamic_cast of a null pointer gives null, so the middle case needs no test.
  PaneAdapter* ActiveAdapter() {
    PageWindow* page = frame_.Pages();
    return page != nullptr ? dynamic_cast<PaneAdapter*>(page->ActiveView()) : nullptr;
  }
  TTechForm* ActiveKLine() {
    PageWindow* page = frame_.Pages();
    auto* view = page != nullptr ? dynamic_cast<PaneAdapter*>(page->ActiveView()) : nullptr;
    return view != nullptr ? dynamic_cast<TTechForm*>(&view->Pane()) : nullptr;
  }
  void Refit() {
    if (auto* pages = dynamic_cast<FramePages*>(frame_.Pages())) pages->Refit();
  }
  // Held by reference, so this object must not be used after the frame is gone. BuildMenus keeps
  // it in ownMenuSide_, a member of that same frame.
  TMFrame& frame_;
  // Geometry and state from before full screen, written by SetFullScreen(true) and read by
  // SetFullScreen(false).
  QRect restore_;
  Qt::WindowStates state_ = Qt::WindowNoState;
};

// Cuts the closing word from a market's name, so 上海市场 becomes 上海. The comparison is by bytes, so
// the name must be in the same encoding as the literal, which is why callers pass it through
// FieldText first. Other names come back unchanged.
std::string StripMarketSuffix(std::string name) {
  const std::string suffix = "市场";
  if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  return name;
}

// Reads a fixed-size GBK field up to its first zero or its full size, whichever comes first, and
// gives it as UTF-8.
std::string FieldText(const char* field, std::size_t size) {
  return platform::GbkToUtf8(std::string(field, strnlen(field, size)));
}

}  // namespace

// Reads the page path from a record of 260 bytes. A missing file, a short one (259 bytes, say) or
// an empty path all lead to the install's page.
std::string StartPagePath(const std::string& lp3File) {
  // One byte longer than the most that is read, and zeroed, so the text is closed even when all
  // 260 bytes are used.
  char path[261] = {};
  FILE* f = std::fopen(platform::ResolvePath(lp3File).c_str(), "rb");
  std::size_t got = 0;
  if (f != nullptr) {
    got = std::fread(path, 1, 260, f);
    std::fclose(f);
  }
  if (got < 260 || path[0] == 0) return "..\\cfg\\vxpage0.ppg";
  return std::string(path, strnlen(path, 260));
}

// The block menu's groups from the block tables: markets with their classes,
// server groups in columns, system groups, then the user blocks.
std::vector<MenuSources::BlockGroup> BlockMenuGroups(TBlockGroup& blocks) {
  // The order of pushes is the order of the menu. A default entry, with no caption and no leaves,
  // stands between sections, and a leaf captioned \"-\" with id -1 stands between items; every
  // other leaf carries a block id.
  std::vector<MenuSources::BlockGroup> out;
  const int markets = TDataIO::MarketCount();
  for (int m = 0; m < markets; ++m) {
    MenuSources::BlockGroup g;
    // A market's own block has the market number as its id, so market m is looked up as block m
    // and the same number serves as the id of its first leaf.
    BlockRecord* own = blocks.FindBlockById(m);
    if (own == nullptr || !own->inUse) continue;
    g.caption = StripMarketSuffix(FieldText(own->name, sizeof own->name));
    g.leaves.push_back({"所有品种", m});
    g.leaves.push_back({"-", -1});
    for (int id = 0; id < blocks.BlockCount(); ++id) {
      const BlockRecord& b = blocks.Block(id);
      if (b.inUse && b.type == kBlockClass && b.market == m) g.leaves.push_back({FieldText(b.name, 16), b.id});
    }
    out.push_back(std::move(g));
    // An empty entry follows markets 2 and 6, but only when that market was itself added, since
    // the continue above skips this line too.
    if (m == 2 || m == 6) out.push_back({});
  }
  out.push_back({});
  bool anyServer = false;
  // Two passes over the same group table put server groups before system groups, whatever their
  // order in the table.
  for (int kind : {int(kGroupServer), int(kGroupSystem)}) {
    for (int gi = 0; gi < blocks.GroupCount(); ++gi) {
      const BlockGroupRecord& group = blocks.Group(gi);
      if (group.kind != kind) continue;
      MenuSources::BlockGroup g;
      g.caption = FieldText(group.name, sizeof group.name);
      g.columns = kind == kGroupServer;
      for (int i = 0; i < group.blockCount; ++i) {
        const BlockRecord& b = blocks.Block(group.blockIds[i]);
        // A server group lists only blocks of the server type, while a system group takes any
        // block that is in use.
        if (!b.inUse || (kind == kGroupServer && b.type != kBlockServer)) continue;
        g.leaves.push_back({FieldText(b.name, 16), b.id});
      }
      // A group left with no leaves is dropped before anyServer is set, so the divider after the
      // server groups appears only if at least one of them was added.
      if (g.leaves.empty()) continue;
      anyServer = anyServer || kind == kGroupServer;
      out.push_back(std::move(g));
    }
    if (kind == kGroupServer && anyServer) out.push_back({});
  }
  MenuSources::BlockGroup user;
  user.caption = "自选板块";
  for (int id = 0; id < blocks.BlockCount(); ++id) {
    const BlockRecord& b = blocks.Block(id);
    if (b.inUse && b.type >= kBlockUser) user.leaves.push_back({FieldText(b.name, 16), b.id});
  }
  // The user group goes last and is left out altogether while no user block is in use.
  if (!user.leaves.empty()) out.push_back(std::move(user));
  return out;
}

// Fills skinLayout_ and skinNumber_ from the settings, then lays out the bars by them. LoadSkin
// builds its folder from the same two fields, so they have to be resolved before it runs.
void TMFrame::LayoutBars() {
  controls::ResolveSkinNumbers(UserFile("defui.ini"), "..\\CFG\\defui.ini", parts_.skinRoot, &skinLayout_,
                               &skinNumber_);
  chrome_->LayoutBars(skinLayout_);
  if (chrome_->MenuBar() != nullptr) chrome_->RelayoutMenu();
  // With no page window or no active view the kind is taken as 0. The last line then decides from
  // the kind whether the tool group numbered 2 is shown.
  const int kind = [&] {
    PageView* v = PageWindow_ ? PageWindow_->ActiveView() : nullptr;
    return v != nullptr ? v->Kind() : 0;
  }();
  ShowChartTools(kind == VIEW_TREND || kind == VIEW_KLINE || kind == VIEW_REPORT, 2);
}

// The border colours are copied from the loaded skin, so they must be read after the chrome has
// loaded it. The pages are refitted because bar sizes come from the skin too, and update asks for
// a repaint.
void TMFrame::LoadSkin() {
  chrome_->LoadSkin(controls::SkinFolder(parts_.skinRoot, skinLayout_, skinNumber_));
  const FrameSkin& s = chrome_->Skin();
  borderColours_ = FrameBorderColours{s.windowBorderOuter, s.windowBorderMiddle, s.windowBorderInner};
  if (auto* pages = dynamic_cast<FramePages*>(PageWindow_.get())) pages->Refit();
  update();
}

// Passes the switch to the chrome and, for groups 0 and 3 only, also shows or hides a menu entry:
// MenuItem117 for 0 and N2 for 3. The menu is laid out again because a change in Visible alters
// its width.
void TMFrame::ShowChartTools(bool on, int which) {
  chrome_->ShowChartTools(on, which);
  if (which != 0 && which != 3) return;
  if (menu_) {
    if (controls::TMenuItem* item = menu_->Find(which == 0 ? "MenuItem117" : "N2")) item->Visible = on;
    chrome_->RelayoutMenu();
  }
}

// Rebuilds every block group, not just the user's, from the current tables. Before the menu or the
// block tables exist it does nothing.
void TMFrame::RebuildUserBlockMenu() {
  if (menu_ && Blocks_) menu_->RebuildBlocks(BlockMenuGroups(*Blocks_));
}

// Gathers the menu's sources, builds the tree and its command handler, sets the ticks from
// settings and fields, and last connects the chrome. The tree has to exist before the ticks are
// set, and the ticks before the bars are shown by them.
void TMFrame::BuildMenus() {
  MenuSources s;
  const std::string clr = UserFile("clrfont.ini");
  // Reads Color0, Color1 and so on until a name is missing, so the position in the list equals the
  // scheme number. A gap ends the list: without Color3, a Color4 would not be read.
  for (int n = 0;; ++n) {
    const std::string name = mkt::ProfileString(clr, "Color" + std::to_string(n), "Name", "");
    if (name.empty()) break;
    s.schemes.push_back(name);
  }
  s.currentScheme = mkt::ProfileInt(UserFile("SETTING.INI"), "Parameter", "LastTheme", 0);
  const ReferZoneTable& zones = ReferZones();
  // Bounded by the stored count and by the table's capacity, so a count that is too large cannot
  // run past the array.
  for (std::uint32_t z = 0; z < zones.zoneCount && z < kMaxReferZones; ++z) {
    s.zones.push_back({FieldText(zones.zones[z].name, sizeof zones.zones[z].name), static_cast<int>(z)});
  }
  s.currentZone = static_cast<int>(zones.chosen);
  const std::string setting = "..\\CFG\\SETTING.INI";
  // The fallback name is written as GBK bytes because the result, from the file or not, goes
  // through GbkToUtf8.
  s.webMenuName = platform::GbkToUtf8(mkt::ProfileString(setting, "WEB", "MenuName", "\xCD\xF8\xD5\xBE"));
  s.web = ReadWebItems(setting);
  s.tradeLibrary = trade_.LibraryBound();
  auto key = [](int command) { return HotkeyText(HotKeys().OfCommand(command)); };
  s.orderPrograms = FrameMenus::OrderProgramCaptions("..\\CFG\\TRADING.INI", s.tradeLibrary, key(83), key(48));
  s.testTools = mkt::ProfileInt("..\\cfg\\Setting.ini", "Debug", "EnableTestTools", 0) != 0;
  if (Blocks_) s.blocks = BlockMenuGroups(*Blocks_);

  LineTools();  // the charts find the chosen tool from the start
  MenuSide* side = parts_.menuSide;
  // A menu side handed in through parts_ takes precedence; otherwise the frame creates and owns
  // one. ToolButtonClick picks between the two in the same way.
  if (side == nullptr) {
    ownMenuSide_ = std::make_unique<FrameMenuSide>(*this);
    side = ownMenuSide_.get();
  }
  // The old command handler was built on a reference to the old menu, so it goes first, before
  // menu_ is replaced.
  menus_.reset();
  menu_ = std::make_unique<MainMenu>(s, [this](MenuCommand c, controls::TMenuItem* item) {
    // The menu is created before its handler, so the callback looks at menus_ on each click and
    // does nothing while it is empty.
    if (menus_) menus_->Run(c, item);
  });
  MenuFiles files;
  files.userFolder = UserFile("");
  menus_ = std::make_shared<FrameMenus>(*menu_, CommandSide(), *executor_, *side, files);
  menu_->Relabel(HotKeys());
  menus_->SetCurrentScheme(s.currentScheme);

  const std::string user = UserFile("SETTING.INI");
  // Reads a switch from the user's settings, where any number but 0 means on and def applies when
  // the key is missing. The bars and automatic page saving are on by default, the report grid is
  // off.
  auto flag = [&](const char* k, int def) { return mkt::ProfileInt(user, "Parameter", k, def) != 0; };
  menu_->SetChecked("MenuItem94", trendFirst_);
  menu_->SetChecked("T1", tickFirst_);
  menu_->SetChecked("N51", flag("ReportGridding", 0));
  menu_->SetChecked("MenuItem100", flag("ToolBar", 1));
  menu_->SetChecked("MenuItem103", flag("StatusBar", 1));
  menu_->SetChecked("N17", flag("AutoSavePage", 1));
  menu_->SetChecked("Q1", quoteBoard_);
  menu_->SetChecked("O1", alarmSwitch_);
  chrome_->SetToolBarVisible(menu_->Checked("MenuItem100"));
  chrome_->SetStatusBarVisible(menu_->Checked("MenuItem103"));

  const std::string caption = mkt::ProfileString(setting, "PARAMETER", "Caption", "", 63);
  // An empty caption is passed as null, not as an empty string.
  chrome_->SetMenu(&menu_->Root(), caption.empty() ? nullptr : caption.c_str());
  // These callbacks hold a bare this, so the chrome must not call them once the frame is gone.
  chrome_->onToolButton = [this](int button, bool shift) { ToolButtonClick(button, shift); };
  chrome_->onStatusDoubleClick = [this](int panel, int x) { StatusDoubleClick(panel, x); };
  chrome_->statusState = [this] { return StatusState(); };
  // All three figures go: none of yesterday's shows as today's.
  chromeDialogs_.SetIndexStripReset([this] {
    for (IndexQuote& q : StatusIndex_) {
      // The code index is put back after the reset, so each slot still belongs to the same index
      // and only its figures are cleared.
      const std::int32_t code = q.codeIndex;
      q = IndexQuote{};
      q.codeIndex = code;
    }
  });
  chrome_->onBarsContextMenu = [this](QPoint at) {
    // The bars' own pop-up: full screen, tool bar, status bar.
    barsPopup_ = std::make_unique<controls::TMenuItem>();
    auto add = [&](const char* text, const char* checkOf, MenuCommand c) {
      controls::TMenuItem* it =
          barsPopup_->Add(QString::fromUtf8(text), [this, c](controls::TMenuItem*) { RunMenuCommand(c); });
      it->Checked = menu_->Checked(checkOf);
    };
    // Its full-screen item shows the menu's caption with the key.
    add(menu_->Find("MenuItem95")->Caption.toUtf8().constData(), "MenuItem95", MenuCommand::kFullScreen);
    add("工具栏(&T)", "MenuItem100", MenuCommand::kToolBar);
    add("状态栏(&S)", "MenuItem103", MenuCommand::kStatusBar);
    QMenu popup;
    // Item ids are numbered from 1, and the click lookup below is given the same start so that an
    // id finds its item again. A pop-up closed without a choice returns null and runs nothing.
    controls::BuildPopupMenu(&popup, barsPopup_.get(), 1);
    if (QAction* chosen = popup.exec(at)) controls::ClickMenuItemById(barsPopup_.get(), chosen->data().toInt(), 1);
  };
  // The chart tools start hidden. Groups 0 and 3 also hide their menu entries, which is possible
  // only now that the menu exists.
  ShowChartTools(false, 0);
  ShowChartTools(false, 2);
  ShowChartTools(false, 3);
}

void TMFrame::RunMenuCommand(MenuCommand command) {
  if (!menus_) return;
  menus_->Run(command, nullptr);
}

// Goes through the tool button so that the menu tick and the pressed look change along with the
// panel. The button is found by its action, not by a fixed index. Before the menus exist the panel
// is toggled directly.
void TMFrame::PressTradeButton() {
  if (!menus_) return trade_.ToggleTradingPanel();
  const auto& defs = ToolButtons();
  for (std::size_t i = 0; i < defs.size(); ++i)
    if (defs[i].action == ToolAction::kTrade) return ToolButtonClick(static_cast<int>(i), false);
}

void TMFrame::TradePanelShownChanged(bool shown) {
  if (!menu_ || !chrome_) return;
  // Stops when tick and button both agree with the panel, which spares a new layout after
  // ToolButtonClick has set them itself.
  if (menu_->Checked("N37") == shown && chrome_->ToolState().tradeDown == shown) return;
  menu_->SetChecked("N37", shown);
  chrome_->ToolState().tradeDown = shown;
  chrome_->Relayout();
}

// The button number is an index into ToolButtons(). Nothing runs for a number out of range or
// before BuildMenus has made the command handler.
void TMFrame::ToolButtonClick(int button, bool shift) {
  const auto& defs = ToolButtons();
  if (button < 0 || button >= static_cast<int>(defs.size()) || !menus_) return;
  CommandTarget& target = CommandSide();
  const ViewId active = target.ActiveView();
  const int kind = active == kNoView ? 0 : target.Kind(active);
  switch (defs[button].action) {
    case ToolAction::kBack:
      // Back is a posted Escape key, so the active view handles it as if the user had pressed it.
      if (active != kNoView) PostMessage(target.Window(active), WM_KEYDOWN, VK_ESCAPE, 0);
      return;
    case ToolAction::kTrend:
      // In a trend view the button only leaves tick mode, and does nothing if that is off. From a
      // K-line, report or F10 view it opens the trend of the current instrument.
      if (kind == VIEW_TREND) {
        if (target.InTickMode(active)) target.RunViewHandler(active, ViewHandler::kToggleTick);
      } else if (kind == VIEW_KLINE || kind == VIEW_REPORT || kind == VIEW_F10) {
        menus_->OpenKindForCurrentInstrument(VIEW_TREND, true, FrameMenus::Mode::kPreference);
      }
      return;
    case ToolAction::kKLine:
      if (kind == VIEW_TREND || kind == VIEW_REPORT || kind == VIEW_F10)
        menus_->OpenKindForCurrentInstrument(VIEW_KLINE, true, FrameMenus::Mode::kAny);
      return;
    case ToolAction::kStartPage:
      if (MenuSide* side = parts_.menuSide != nullptr ? parts_.menuSide : ownMenuSide_.get()) side->StartPage();
      return;
    case ToolAction::kNews:
      return executor_->ExecuteCommand(kCmdNews);
    case ToolAction::kBackground:
      return executor_->ExecuteCommand(kCmdF10);
    case ToolAction::kRefresh:
      return RunMenuCommand(MenuCommand::kRefresh);
    case ToolAction::kZoomIn:
    case ToolAction::kZoomOut: {
      const bool in = defs[button].action == ToolAction::kZoomIn;
      if (active == kNoView) return;
      if (kind == VIEW_TREND) {
        // Bit 24 of lParam is the extended-key flag that Windows sets for the arrow keys, so the
        // posted message looks like a real key press.
        PostMessage(target.Window(active), WM_KEYDOWN, in ? VK_UP : VK_DOWN, 1 << 24);
      } else {
        // The direction travels in an unsigned argument: 1 for in, and -1 as 0xFFFFFFFF for out.
        target.ViewCommand(active, 15, STKPTR{}, in ? 1u : static_cast<std::uint32_t>(-1), nullptr);
      }
      return;
    }
    case ToolAction::kNextScheme:
      return menus_->NextScheme();
    case ToolAction::kNextPage:
      return target.RunFrameHandler(shift ? FrameHandler::kPreviousPage : FrameHandler::kNextPage);
    case ToolAction::kLineTool:
      return LineBtnClick();
    case ToolAction::kAlarmList:
      return RunMenuCommand(MenuCommand::kAlarmList);
    case ToolAction::kSupport:
      return RunMenuCommand(MenuCommand::kSupport);
    case ToolAction::kTrade:
      // With no trading library bound there is no panel to show, so order program 1 runs instead
      // and the tick stays as it was.
      if (!trade_.LibraryBound()) {
        menus_->RunOrderProgram(1);
        chrome_->Relayout();
        return;
      }
      // The tick is flipped first and leads; button and panel follow it. With the tick on but the
      // panel hidden, a click clears the tick, finds both already off and leaves the panel alone.
      menu_->SetChecked("N37", !menu_->Checked("N37"));
      chrome_->ToolState().tradeDown = menu_->Checked("N37");
      // Checked shows the panel, unchecked hides it: the check made at the
      // start from Directbysell leaves a hidden panel hidden.
      if (trade_.PanelShown() != menu_->Checked("N37")) trade_.ToggleTradingPanel();
      chrome_->Relayout();
      return;
    case ToolAction::kReport:
      if (active != kNoView && target.PageWindow() != 0)
        PostMessage(target.PageWindow(), UM_PANE_SHOW_REPORT, 0, static_cast<LPARAM>(active));
      return;
    case ToolAction::kCycle:
      return executor_->SetAnalysisCycle(defs[button].tag);
    case ToolAction::kSeparator:
      return;
  }
}

// i must be 0 to 2, as in StatusState's loop; it is not checked here.
IndexFigures TMFrame::StripFigures(int i) const {
  IndexFigures f;
  f.prevClose = StatusIndex_[i].prevClose;
  f.last = StatusIndex_[i].last;
  f.amount = StatusIndex_[i].amount;
  return f;
}

StatusBarState TMFrame::StatusState() const {
  StatusBarState s;
  for (int i = 0; i < 3; ++i) s.index[i] = StripFigures(i);
  // A pointer to the frame's own list, not a copy, so the state must not be kept beyond the frame.
  s.headlines = &Headlines_;
  s.tickerOffset = tickerOffset_;
  s.indicatorTag = IndicatorTag_;
  s.indicatorHint = IndicatorHint_;
  if (pageMenus_) s.pageName = pageMenus_->Bar().userPageName;
  s.utcMinute = ServerMinute_;  // the feed's clock while connected, else the timer's
  return s;
}

void TMFrame::SetReportGrid(bool on) {
  ForViews(VIEW_REPORT, [on](PageView& v) { v.Call(ViewCall::kSetGridLines, on ? 1 : 0); });
}

// False until the menu is built, since the tick is where the switch is kept.
bool TMFrame::ReportGridChecked() const { return menu_ != nullptr && menu_->Checked("N51"); }

}  // namespace app
