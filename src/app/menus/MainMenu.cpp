/*
 * Builds the main menu as a tree of items and keeps two lists beside it, one to find items by name
 * and one to tell which command an item stands for. Add fills both lists and connects a click to
 * the handler, so items should be created through it. The block and indicator submenus can be
 * filled again while the program runs; their old items leave the command list before they are
 * removed. The free functions read web entries and shape captions, some of which are later read
 * back as data.
 */
#include "app/menus/MainMenu.h"

#include <QString>
#include <algorithm>

#include "platform/profile/Profile.h"
#include "platform/text/GbkQt.h"

namespace app {

using controls::TMenuItem;

namespace {

// Removes blanks at both ends, but not tabs or line ends. Text made only of blanks returns early,
// since the search result could not be used as a position.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  // Both positions are inclusive, hence the + 1: "  MA " has its first letter at 2 and its last at
  // 3, which gives a length of 2.
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Line tools in menu order with their tool numbers.
struct LineTool {
  const char* caption;
  // Used three ways: as the item's Tag, in its name "Line<n>", and as the number given to the
  // palette and the chart. Changing one here changes all three.
  int tool;
};
// Numbers 18, 19 and 28 are not in the table because BuildAnalysis adds those items itself, below
// the tools. The order here sets the menu only and need not follow the numbers.
constexpr LineTool kLineTools[] = {
    {"两点直线", 1},   {"两点线段", 2}, {"水平线", 24},     {"垂直线", 25},       {"平行线", 3},  {"矩形", 8},
    {"上45度", 26},    {"下45度", 27},  {"正弦线", 4},      {"圆弧", 7},          {"速阻线", 12}, {"甘氏线", 9},
    {"黄金分割线", 5}, {"百分比线", 6}, {"复杂百分比", 29}, {"费波拉契周期", 10}, {"周期线", 11}, {"线形回归带", 13},
    {"回归通道", 14},  {"上箭头", 16},  {"右上箭头", 22},   {"左上箭头", 23},     {"下箭头", 17}, {"右下箭头", 20},
    {"左下箭头", 21},  {"文字", 15}};

struct PeriodItem {
  const char* caption;
  // Handed unchanged to the chart's SetPeriod when the item is chosen.
  int tag;
};
// The tags do not follow the menu order, so a period must be looked up by tag and not by position.
// BuildAnalysis marks tag 8, the daily line, at the start.
constexpr PeriodItem kPeriods[] = {{"日线      6", 8},  {"周线      7", 9}, {"月线      8", 10}, {"季线      9", 11},
                                   {"任意天    D", 12}, {"1分钟     1", 1}, {"3分钟", 2},        {"5分钟     2", 4},
                                   {"15分钟    3", 5},  {"30分钟    4", 6}, {"60分钟    5", 7},  {"120分钟", 13},
                                   {"240分钟", 14},     {"任意分    M", 3}};

}  // namespace

// ---------------------------------------------------------------- models

std::vector<WebItem> ReadWebItems(const std::string& iniFile) {
  // Collects the captions of Web1, Web2 and so on. The first missing or empty key ends the list,
  // so entries after a gap are not found.
  std::vector<WebItem> items;
  for (int n = 1;; ++n) {
    // The value buffer holds 511 characters and the closing zero, the same limit FrameMenus uses
    // when it reads the entry again for its address.
    char key[16], value[512] = {};
    std::snprintf(key, sizeof key, "Web%d", n);
    GetPrivateProfileString("WEB", key, "", value, sizeof value, iniFile.c_str());
    const std::string v = value;
    if (v.empty()) break;
    const auto colon = v.find(':');
    // A value without a colon is skipped, but its number stays used. If Web2 has none, the items
    // from Web1 and Web3 get the tags 0 and 2, so a tag still leads back to its key.
    if (colon == std::string::npos) continue;
    items.push_back({v.substr(0, colon), n - 1});
  }
  return items;
}

// Splits at the first colon, so the colon inside the address itself is kept. Without a colon the
// result is empty, which OpenInBrowser reports as no address.
std::string WebAddress(const std::string& value) {
  const auto colon = value.find(':');
  return colon == std::string::npos ? std::string() : value.substr(colon + 1);
}

// Padded in characters (a Chinese character is three UTF-8 bytes), at least one blank.
std::string OrderProgramCaption(const std::string& name, const std::string& keyText) {
  QString caption = QString::fromUtf8(name.c_str());
  // The loop body runs before the test, which guarantees the blank: a name of 4 characters is
  // filled up to 12, and one of 12 characters becomes 13. Without it a long name would touch the
  // key text.
  do caption += u' ';
  while (caption.size() < 12);
  return caption.toStdString() + keyText;
}

// Steps from 0 to highest and then starts again at 0. A current number above the range also leads
// to 0.
int NextScheme(int current, int highest) { return current + 1 > highest ? 0 : current + 1; }

// Padded and cut in characters, not in UTF-8 bytes: a Chinese character
// takes three bytes here, and a cut by bytes loses names of six characters.
std::string IndicatorCaption(const std::string& name, const std::string& description) {
  // leftJustified fills short names up to 16 characters and does not cut longer ones. The fixed
  // width of the name part is what IndicatorNameFromCaption relies on, so the two must change
  // together.
  const QString caption =
      QString::fromUtf8(name.c_str()).leftJustified(16, u' ') + QString::fromUtf8(description.c_str()).left(111);
  return caption.toStdString();
}

// Takes the name back out of a caption made by IndicatorCaption. "MA" was padded to 16 characters;
// the first 15 are taken and trimmed to "MA" again. Names of up to 15 characters come back whole.
std::string IndicatorNameFromCaption(const std::string& caption) {
  return Trim(QString::fromUtf8(caption.c_str()).left(15).toStdString());
}

// Starts a new column at each multiple of perColumn: with 20, at items 20 and 40 but not at item
// 0. The other items have their break cleared, so the function can be repeated. perColumn must not
// be 0, as it is used as a divisor.
void BreakIntoColumns(TMenuItem& submenu, int perColumn) {
  for (int i = 0; i < submenu.Count(); ++i) {
    submenu.Item(i)->Break =
        (i >= perColumn && i % perColumn == 0) ? TMenuItem::BreakKind::kBreak : TMenuItem::BreakKind::kNone;
  }
}

// ---------------------------------------------------------------- the tree

MainMenu::MainMenu(const MenuSources& s, MenuHandler handler) : handler_(std::move(handler)) {
  // Each of these calls adds its own entry to the root, so their order is the order of the menus
  // on the bar.
  BuildSystem();
  BuildPage();
  BuildBlocks(s);
  BuildAnalysis();
  BuildNews();
  BuildFeatures();
  BuildWeb(s);
  BuildTrade(s);
  BuildTools(s);
  BuildHelp();
}

// Creates an item under `parent` and enters it in the lists. The caption must be UTF-8; callers
// with GBK text pass an empty caption and set it afterwards.
TMenuItem* MainMenu::Add(TMenuItem* parent, const char* name, const std::string& caption, MenuCommand command,
                         int tag) {
  TMenuItem* item = parent->Add(QString::fromUtf8(caption.c_str()));
  item->Tag = tag;
  // Submenus and separators use kNone: they get no click handler and no entry in the command list,
  // so CommandOf also answers kNone for them.
  if (command != MenuCommand::kNone) {
    commands_.emplace_back(item, command);
    // The function keeps a pointer to this MainMenu, so the object must stay in place as long as
    // its items can be clicked. The tag is not captured; the handler reads it from the item.
    item->OnClick = [this, command](TMenuItem* it) {
      if (handler_) handler_(command, it);
    };
  }
  // Items without a name cannot be found later. That is intended for the refilled menus, as
  // ClearSubmenu does not take names out of the list.
  if (name != nullptr && *name != 0) names_.emplace_back(name, item);
  return item;
}

MenuCommand MainMenu::CommandOf(const TMenuItem* item) const {
  for (const auto& [it, c] : commands_)
    if (it == item) return c;
  return MenuCommand::kNone;
}

// Puts a new key caption on the items whose present caption fits the given format. The loop goes
// on after a match because one function can appear in two menus, as the overlay does under N65 and
// N76.
void MainMenu::SetHotkeyCaption(const char* format, const std::string& caption) {
  const HotkeyFormatParts parts = SplitHotkeyFormat(format);
  if (parts.blanks < 2) return;  // a tool-button hint
  const QString text = QString::fromStdString(caption);
  for (const auto& [it, c] : commands_) {
    // Most of these commands belong to items whose captions come from settings or tables. They are
    // passed over so that a text which happens to fit the format is not replaced.
    switch (c) {
      case MenuCommand::kNone:
      case MenuCommand::kBlock:
      case MenuCommand::kWeb:
      case MenuCommand::kIndicator:
      case MenuCommand::kOrderProgram:
      case MenuCommand::kScheme:
      case MenuCommand::kReferZone:
      case MenuCommand::kHistoryRecall:
        continue;
      default:
        break;
    }
    if (CaptionShowsFormat(it->Caption.toStdString(), parts)) const_cast<TMenuItem*>(it)->Caption = text;
  }
}

// Compares names exactly and returns the first match, or null for an unknown name. Callers must
// test the result.
TMenuItem* MainMenu::Find(const std::string& name) const {
  for (const auto& [n, it] : names_)
    if (n == name) return it;
  return nullptr;
}

void MainMenu::SetChecked(const std::string& name, bool on) {
  if (TMenuItem* it = Find(name)) it->Checked = on;
}

// An unknown name counts as unchecked, so callers need no test of their own.
bool MainMenu::Checked(const std::string& name) const {
  const TMenuItem* it = Find(name);
  return it != nullptr && it->Checked;
}

// Moves the radio mark to the direct child with this tag. A tag that matches none clears the marks
// of the whole group, and items that are not radio items keep theirs.
void MainMenu::CheckTag(const std::string& submenu, int tag) {
  TMenuItem* sub = Find(submenu);
  if (sub == nullptr) return;
  for (int i = 0; i < sub->Count(); ++i)
    if (sub->Item(i)->RadioItem) sub->Item(i)->Checked = sub->Item(i)->Tag == tag;
}

void MainMenu::BuildSystem() {
  // The top item has a command of its own, with which FrameMenus renews the captions of C1 and
  // N54. The texts given to those two here are only starting values.
  TMenuItem* m = Add(&root_, "N1", "系统", MenuCommand::kOpenSystem);
  Add(m, "C1", "连接主站(&C)", MenuCommand::kConnect);
  TMenuItem* view = Add(m, "MenuItem92", "视图(&V)", MenuCommand::kNone);
  Add(view, "MenuItem94", "走势图优先(&M)", MenuCommand::kTrendFirst);
  Add(view, "T1", "闪电图优先(&T)", MenuCommand::kTickFirst);
  Add(view, "N51", "报价网格(&G)", MenuCommand::kReportGrid);
  Add(view, "MenuItem95", "全屏显示      Ctrl+P", MenuCommand::kFullScreen);
  Add(view, "MenuItem100", "工具栏(&O)", MenuCommand::kToolBar);
  Add(view, "MenuItem103", "状态栏(&S)", MenuCommand::kStatusBar);
  Add(view, "Q1", "报价排(&Q)", MenuCommand::kQuoteBoard);
  Add(m, "N24", "自动升级(&U)", MenuCommand::kUpdate);
  Add(m, "N54", "窗口放大还原    F7", MenuCommand::kMaximisePane);
  Add(m, "N11", "联动(&S)", MenuCommand::kLinkage);
  Add(m, "N71", "屏幕截图(&B)", MenuCommand::kScreenshot);
  Add(m, "MenuItem90", "打印(&P)", MenuCommand::kPrint);
  Add(m, "MenuItem109", "退出系统      Alt+F4", MenuCommand::kExit);
}

void MainMenu::BuildPage() {
  TMenuItem* m = Add(&root_, "N7", "页面", MenuCommand::kNone);
  Add(m, "N10", "新建页面(&N)", MenuCommand::kNewPage);
  Add(m, "N12", "保存页面(&S)", MenuCommand::kSavePage);
  Add(m, "N19", "另存页面(&E)", MenuCommand::kSavePageAs);
  Add(m, "N53", "页面管理(&M)", MenuCommand::kManagePages);
  Add(m, "N17", "自动保存页面(&A)", MenuCommand::kAutoSavePage);
  TMenuItem* split = Add(m, "N56", "切分窗口(&P)", MenuCommand::kNone);
  Add(split, "N58", "横切(&H)", MenuCommand::kSplitHorizontal);
  Add(split, "N59", "竖切(&V)", MenuCommand::kSplitVertical);
  TMenuItem* content = Add(m, "N13", "窗口内容", MenuCommand::kNone);
  Add(content, "N14", "报价画面(&P)", MenuCommand::kShowReport);
  Add(content, "TICK1", "闪电图(&T)", MenuCommand::kShowTick);
  Add(content, "N15", "分时图(&M)", MenuCommand::kShowMinuteTrend);
  Add(content, "N16", "K 线图(&K)", MenuCommand::kShowKLine);
  Add(m, "N57", "关闭窗口      Ctrl+F4", MenuCommand::kClosePane);
  TMenuItem* import = Add(m, "N8", "导入页面(&I)", MenuCommand::kNone);
  import->Visible = false;  // filled by the page menus
}

void MainMenu::BuildBlocks(const MenuSources& s) {
  TMenuItem* m = Add(&root_, "N2", "板块", MenuCommand::kNone);
  // Starts out hidden; filling it here or through RebuildBlocks does not make it visible.
  m->Visible = false;
  FillBlocks(m, s.blocks);
}

// Keeps the top item, its name and its place on the bar, and replaces only what is below it.
void MainMenu::RebuildBlocks(const std::vector<MenuSources::BlockGroup>& blocks) {
  TMenuItem* m = Find("N2");
  if (m == nullptr) return;
  ClearSubmenu(m);
  FillBlocks(m, blocks);
}

void MainMenu::FillBlocks(controls::TMenuItem* m, const std::vector<MenuSources::BlockGroup>& blocks) {
  for (const MenuSources::BlockGroup& g : blocks) {
    // A group without a caption stands for a separator between groups, and its leaves are not
    // looked at.
    if (g.caption.empty()) {
      Add(m, nullptr, "-", MenuCommand::kNone);
      continue;
    }
    TMenuItem* sub = Add(m, nullptr, g.caption, MenuCommand::kNone);
    for (const MenuSources::BlockLeaf& leaf : g.leaves) {
      if (leaf.caption == "-") {
        Add(sub, nullptr, "-", MenuCommand::kNone);
      } else {
        // The block's id becomes the tag, which FrameMenus passes on to open the board report.
        Add(sub, nullptr, leaf.caption, MenuCommand::kBlock, leaf.id);
      }
    }
    // Must follow the loop, since the breaks are set on the items that exist at that moment.
    if (g.columns) BreakIntoColumns(*sub);
  }
}

void MainMenu::BuildAnalysis() {
  TMenuItem* m = Add(&root_, "MenuItem117", "分析", MenuCommand::kOpenAnalysis);
  m->Visible = false;
  Add(m, "N65", "商品叠加      Ctrl+O", MenuCommand::kOverlay);
  TMenuItem* d1 = Add(m, "D1", "叠加坐标(&D)", MenuCommand::kNone);
  TMenuItem* r1 = Add(d1, "R1", "相对坐标(&R)", MenuCommand::kOverlayAxis, 0);
  TMenuItem* r2 = Add(d1, "R2", "绝对坐标(&A)", MenuCommand::kOverlayAxis, 1);
  // The radio flag is required for CheckTag to touch an item. It is set by hand here because Add
  // makes plain items.
  r1->RadioItem = r2->RadioItem = true;
  r1->Checked = true;
  Add(m, "A1", "套利分析      Ctrl+A", MenuCommand::kArbitrage);
  Add(m, "Q2", "区间统计(&Q)", MenuCommand::kZoneStat);
  TMenuItem* c2 = Add(m, "C2", "主图坐标(&C)", MenuCommand::kNone);
  TMenuItem* v1 = Add(c2, "V1", "数值坐标(&V)", MenuCommand::kMainAxis, 0);
  TMenuItem* p1 = Add(c2, "P1", "百分比坐标(&P)", MenuCommand::kMainAxis, 1);
  TMenuItem* l2 = Add(c2, "L2", "对数坐标(&L)", MenuCommand::kMainAxis, 2);
  v1->RadioItem = p1->RadioItem = l2->RadioItem = true;
  v1->Checked = true;
  l2->Visible = false;
  TMenuItem* g1 = Add(m, "G1", "坐标反转(&E)", MenuCommand::kOpenInvert);
  Add(g1, "CtrlR1", "启用          Ctrl+R", MenuCommand::kInvertAxis);
  Add(g1, "S2", "反转副图(&S)", MenuCommand::kInvertSubCharts);
  Add(m, "MenuItem127", "指标参数(&P)", MenuCommand::kIndicatorParams);
  Add(m, "R3", "参考线(&R)", MenuCommand::kReferenceLines);
  TMenuItem* periods = Add(m, "MenuItem118", "变换周期(&C)", MenuCommand::kNone);
  for (const PeriodItem& p : kPeriods) {
    TMenuItem* it = Add(periods, nullptr, p.caption, MenuCommand::kPeriod, p.tag);
    it->RadioItem = true;
    it->Checked = p.tag == 8;
  }
  TMenuItem* n39 = Add(m, "N39", "除权状态(&W)", MenuCommand::kNone);
  n39->Visible = false;
  const char* ex[3][2] = {{"N40", "不除权(&R)"}, {"N42", "前复权      Ctrl+V"}, {"N43", "后复权      Ctrl+B"}};
  // The index 0 to 2 becomes the tag, which FrameMenus converts directly to an ExRights value and
  // compares with the chart's adjustment. The rows must therefore stay in that order.
  for (int i = 0; i < 3; ++i) Add(n39, ex[i][0], ex[i][1], MenuCommand::kExRights, i)->RadioItem = true;
  TMenuItem* lines = Add(m, "MenuItem128", "画线工具      Alt+F12", MenuCommand::kOpenLineMenu);
  for (const LineTool& t : kLineTools) {
    // OpenLineMenu finds the items by this pattern, so the name has to be built from the tool
    // number and not from the position in the menu.
    const std::string name = "Line" + std::to_string(t.tool);
    Add(lines, name.c_str(), t.caption, MenuCommand::kLine, t.tool);
  }
  // Looks like a drawing tool but has its own command, because it is switched on and off and does
  // not replace the chosen tool.
  Add(lines, "Line28", "螺历", MenuCommand::kSpiral, 28);
  Add(lines, nullptr, "-", MenuCommand::kNone);
  Add(lines, "Line18", "删除画线", MenuCommand::kLine, 18);
  Add(lines, "Line19", "全部删除", MenuCommand::kLine, 19);
  Add(m, "N81", "指标管理      Ctrl+F", MenuCommand::kIndicatorManager);
  // Left empty here; the indicators are filled in through RebuildIndicators when the analysis menu
  // opens.
  Add(m, "I1", "选择指标(&I)", MenuCommand::kNone);
}

void MainMenu::BuildNews() {
  TMenuItem* m = Add(&root_, "N18", "新闻", MenuCommand::kNone);
  Add(m, "N26", "即时新闻      F9", MenuCommand::kNews);
  Add(m, "F101", "背景资料      F10", MenuCommand::kBackground);
  Add(m, "N161", "信息地雷      16", MenuCommand::kInfoMine);
  Add(m, "N44", "上证信息      71", MenuCommand::kShanghaiNotices);
  Add(m, "N45", "深证信息      72", MenuCommand::kShenzhenNotices);
  Add(m, "N52", "系统消息(&S)", MenuCommand::kSystemMessages);
}

void MainMenu::BuildFeatures() {
  TMenuItem* m = Add(&root_, "N70", "特色功能", MenuCommand::kOpenFeatures);
  TMenuItem* recall = Add(m, "N74", "历史回忆(&H)", MenuCommand::kNone);
  Add(recall, "HR1", "当日走势(&1)", MenuCommand::kHistoryRecall, 0);
  Add(recall, nullptr, "-", MenuCommand::kNone);
  for (int n = 2; n <= 10; ++n) {
    // The remainder keeps the shortcut to one character: day counts 2 to 9 use their own digit,
    // and 10 uses 0, because the mark covers only the character after it.
    const std::string caption = "最近" + std::to_string(n) + "日(&" + std::to_string(n % 10) + ")";
    const std::string name = "HR" + std::to_string(n);
    // The tag is one less than the number of days: 0 for today, 1 for two days, 9 for ten. The
    // date choice below takes the next free number, 10.
    Add(recall, name.c_str(), caption, MenuCommand::kHistoryRecall, n - 1);
  }
  Add(recall, nullptr, "-", MenuCommand::kNone);
  Add(recall, "HRD", "选择日期(&D)", MenuCommand::kHistoryRecall, 10);
  Add(m, "N75", "价量分布(&V)", MenuCommand::kPriceVolume);
  Add(m, "N76", "商品叠加      Ctrl+O", MenuCommand::kFeatureOverlay);
  Add(m, "N77", "套利分析      Ctrl+A", MenuCommand::kFeatureArbitrage);
  Add(m, "N82", "选择指标(&I)", MenuCommand::kNone);
  Add(m, "N78", "指标管理      Ctrl+F", MenuCommand::kFeatureIndicatorManager);
}

void MainMenu::BuildWeb(const MenuSources& s) {
  TMenuItem* m = Add(&root_, "N25", s.webMenuName, MenuCommand::kNone);
  for (const WebItem& w : s.web) {
    TMenuItem* it = Add(m, nullptr, "", MenuCommand::kWeb, w.tag);
    // Set after creation because the caption is GBK text from the INI file, and Add would read it
    // as UTF-8.
    it->Caption = platform::QStringFromGbk(w.caption);
  }
  Add(m, nullptr, "-", MenuCommand::kNone);
  Add(m, "N50", "手机星盘(&W)", MenuCommand::kMobile);
}

void MainMenu::BuildTrade(const MenuSources& s) {
  TMenuItem* m = Add(&root_, "MenuItem142", "交易", MenuCommand::kNone);
  // Both this item and the separator below are created in either case and only hidden without the
  // trade library, so Find still returns them.
  Add(m, "N37", "卡洛星盘交易  F12", MenuCommand::kTrade)->Visible = s.tradeLibrary;
  Add(m, "N61", "-", MenuCommand::kNone)->Visible = s.tradeLibrary;
  for (int n = 0; n < static_cast<int>(s.orderPrograms.size()) && n < 4; ++n) {
    // The tag comes from the place in the list, not from the number of items shown. With entries 0
    // and 2 filled and 1 empty, the tags are 1 and 3, which RunOrderProgram turns back into the
    // keys.
    if (!s.orderPrograms[n].empty()) Add(m, nullptr, s.orderPrograms[n], MenuCommand::kOrderProgram, n + 1);
  }
}

void MainMenu::BuildTools(const MenuSources& s) {
  TMenuItem* m = Add(&root_, "MenuItem143", "工具", MenuCommand::kOpenTools);
  Add(m, "O2", "选项(&O)", MenuCommand::kOptions);
  Add(m, "MenuItem144", "板块设置(&B)", MenuCommand::kBlockSettings);
  // Hidden until the tools menu opens while a report view is active.
  Add(m, "MenuItem145", "报价栏目(&E)", MenuCommand::kReportColumns)->Visible = false;
  Add(m, "Y1", "周期设置(&Y)", MenuCommand::kCycleOrder);
  Add(m, "N35", "热键定义(&H)", MenuCommand::kHotkeys);
  TMenuItem* zones = Add(m, "N49", "时区设定(&Z)", MenuCommand::kNone);
  for (const MenuSources::Zone& z : s.zones) {
    TMenuItem* it = Add(zones, nullptr, z.name, MenuCommand::kReferZone, z.number);
    it->RadioItem = true;
    it->Checked = z.number == s.currentZone;
  }
  TMenuItem* schemes = Add(m, "N33", "显示风格(&S)", MenuCommand::kNone);
  for (int n = 0; n < static_cast<int>(s.schemes.size()); ++n) {
    // Schemes are numbered from 0 without gaps. FrameMenus::NextScheme depends on this when it
    // takes the last item's tag as the highest number.
    TMenuItem* it = Add(schemes, nullptr, "", MenuCommand::kScheme, n);
    it->Caption = platform::QStringFromGbk(s.schemes[n]);
    it->RadioItem = true;
    it->Checked = n == s.currentScheme;
  }
  Add(m, "N67", "颜色字体(&T)", MenuCommand::kColourTool);
  Add(m, "N30", "我的目录(&D)", MenuCommand::kUserFolder);
  TMenuItem* alarms = Add(m, "MenuItem165", "行情预警(&W)", MenuCommand::kNone);
  // Starts checked. FrameMenus reads this mark to decide whether to offer switching the alarms on
  // before it opens an alarm window.
  Add(alarms, "O1", "预警开关(&O)", MenuCommand::kAlarmSwitch)->Checked = true;
  Add(alarms, "S1", "预警设置(&S)", MenuCommand::kAlarmSettings);
  Add(alarms, "L1", "预警列表(&L)", MenuCommand::kAlarmList);
  Add(m, "N22", "数据刷新(&R)", MenuCommand::kRefresh);
  Add(m, "N73", "修改密码(&P)", MenuCommand::kChangePassword);
  Add(m, "N55", "循环报价      -", MenuCommand::kPageCycling);
  Add(m, "MenuItemNetDetect", "网络诊断(&N)", MenuCommand::kNetProbe);
  Add(m, "N21", "计算器  (&C)", MenuCommand::kCalculator);
  TMenuItem* test = Add(m, "TestToolMenu", "测试工具", MenuCommand::kNone);
  test->Visible = s.testTools;
  Add(test, "M1", "模拟市场开盘(&M)", MenuCommand::kOpenMarket);
  Add(test, "N501", "交易合约重新映射(&T)", MenuCommand::kRemapContracts);
}

void MainMenu::BuildHelp() {
  TMenuItem* m = Add(&root_, "MenuItem166", "帮助", MenuCommand::kNone);
  Add(m, "MenuItem167", "使用说明(&H)", MenuCommand::kManual);
  Add(m, "N66", "常见问题(&F)", MenuCommand::kFaq)->Visible = false;
  Add(m, "N47", "快捷键(&K)", MenuCommand::kHotkeyHelp);
  Add(m, "N63", "免责条款(&N)", MenuCommand::kDisclaimer);
  Add(m, "MenuItem170", "用户信息(&U)", MenuCommand::kUserInfo);
  Add(m, "N64", "随行服务(&Q)", MenuCommand::kSupport);
  Add(m, "F1", "意见反馈(&S)", MenuCommand::kFeedback);
  Add(m, "N72", "关于(&A)", MenuCommand::kAbout);
}

// Refills one indicator submenu with a level for each group; an unknown name does nothing.
// FrameMenus calls it for I1 and N82 when their menus open.
void MainMenu::RebuildIndicators(const std::string& which, const std::vector<IndicatorGroup>& groups) {
  TMenuItem* sub = Find(which);
  if (sub == nullptr) return;
  ClearSubmenu(sub);
  for (const IndicatorGroup& g : groups) {
    TMenuItem* group = Add(sub, nullptr, g.name, MenuCommand::kNone);
    for (const auto& [name, description] : g.indicators) {
      // No tag or name is stored with the item, so the caption must keep the layout from which the
      // indicator's name is read back.
      Add(group, nullptr, IndicatorCaption(name, description), MenuCommand::kIndicator);
    }
  }
}

void MainMenu::ClearSubmenu(controls::TMenuItem* sub) {
  // The old items go with their command entries.
  std::vector<const TMenuItem*> old;
  // A std::function, because the lambda has to call itself to reach items at deeper levels, such
  // as the indicators below their groups.
  std::function<void(TMenuItem*)> collect = [&](TMenuItem* it) {
    for (int i = 0; i < it->Count(); ++i) {
      old.push_back(it->Item(i));
      collect(it->Item(i));
    }
  };
  collect(sub);
  // The entries go before Clear runs. Left in the list, they would point to removed items, and
  // SetHotkeyCaption would read and write captions through them. The submenu item itself is not
  // collected and keeps its entry.
  commands_.erase(
      std::remove_if(commands_.begin(), commands_.end(),
                     [&](const auto& e) { return std::find(old.begin(), old.end(), e.first) != old.end(); }),
      commands_.end());
  sub->Clear();
}

}  // namespace app
