/*
 * Builds the options dialog in code, loads its controls from two ini files and writes them back.
 * The constructor makes three stacked pages and loads only the side-panel zoom, layout and skin;
 * the rest comes either from FillFromSettings or, for the reduced chart page, from
 * ShowChartPageOnly and ShowChartItems. The zoom edits and the selected-row boxes save at once
 * through their handlers, while attached_ keeps loading from triggering such writes. Everything
 * else waits for XPButton1Click, which uses the hidden state of controls to decide what to save.
 * The side-panel item lists live in lists_, and the check list shows the one at shownTab_.
 */
#include "app/options/TQuoteOptionDlg.h"

#include <QIntValidator>
#include <QLabel>
#include <algorithm>
#include <cstring>

#include "formula/VxIndexManager.h"
#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"
#include "platform/files/FileApi.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WinMessages.h"
#include "quotes/QuoteListSettings.h"
#include "quotes/TChildView.h"

namespace app {

namespace {

constexpr UINT kThemeChanged = 2128;  // UM_THEME_CHANGED

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The item codes a list can offer, in the order the unticked ones are appended. Each code here
// needs a caption in BaseLabel.
constexpr int kFullSet[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                            19, 20, 21, 27, 28, 29, 30, 31, 37, 38, 39, 40, 43, 44, 45, 46, 47};
// The order is the display order: 卖五 down to 卖一, then 买一 to 买五, then the rest. The six codes of
// kFullSet left out (15, 16, 44 to 47) start unticked.
constexpr int kDefaultTicked[] = {31, 30, 29, 28, 27, 17, 18, 19, 20, 21, 1,  2,  3,  4, 5,
                                  6,  7,  8,  9,  10, 37, 38, 11, 12, 13, 14, 40, 39, 43};
// Indexed by the row of XPComboBox1, so both must keep the same order: row 0 (日线) is code 8, row 6
// (5分钟) is code 4, row 11 (240分钟) is code 14.
constexpr int kPeriodCodes[] = {8, 9, 10, 11, 1, 2, 4, 5, 6, 7, 13, 14};

// Null marks a code without a caption, which XPTabControl1Change uses to skip unknown codes in
// stored lists. Code 2 has a different caption in some cases; see ItemLabel and XPButton5Click.
const char* BaseLabel(int item) {
  switch (item) {
    case 1:
      return "最新";
    case 2:
      return "均价";
    case 3:
      return "涨跌";
    case 4:
      return "昨结";
    case 5:
      return "幅度";
    case 6:
      return "开盘";
    case 7:
      return "总手";
    case 8:
      return "最高";
    case 9:
      return "现手";
    case 10:
      return "最低";
    case 11:
      return "持仓";
    case 12:
      return "仓差";
    case 13:
      return "外盘";
    case 14:
      return "内盘";
    case 15:
      return "委比";
    case 16:
      return "委差";
    case 17:
      return "买一";
    case 18:
      return "买二";
    case 19:
      return "买三";
    case 20:
      return "买四";
    case 21:
      return "买五";
    case 27:
      return "卖一";
    case 28:
      return "卖二";
    case 29:
      return "卖三";
    case 30:
      return "卖四";
    case 31:
      return "卖五";
    case 37:
      return "涨停";
    case 38:
      return "跌停";
    case 39:
      return "买均";
    case 40:
      return "卖均";
    case 43:
      return "昨收";
    case 44:
      return "市盈";
    case 45:
      return "市净";
    case 46:
      return "换手";
    case 47:
      return "均价";
    default:
      return nullptr;
  }
}

// defui.ini holds layout, side-panel and list settings; clrfont.INI holds the chart drawing
// parameters, whose changes are also posted to the main window.
std::string Ui() { return UserFile("defui.ini"); }
std::string Clr() { return UserFile("clrfont.INI"); }

// Strips blanks only, not tabs. The npos test must come first, because substr would throw for a
// text that is all blanks.
std::string Trim(std::string s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// The comma-separated names, each cut to 15 bytes and trimmed.
std::vector<std::string> Names(const std::string& text) {
  // The result has at least one entry: an empty text gives one empty name, and "K,MA" gives "K"
  // and "MA". Empty parts between commas are kept, so positions stay meaningful to
  // CheckIndicators. Searching bytes for ',' works on GBK because no second byte of a character
  // has that value.
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // The cut comes before the trim, so leading blanks use up part of the 15 bytes.
    out.push_back(
        Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start).substr(0, 15)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

controls::TXPCheckBox* Check(QWidget* parent, const char* caption, int x, int y) {
  auto* c = new controls::TXPCheckBox(parent);
  c->setText(Q(caption));
  c->setGeometry(x, y, 200, 20);
  return c;
}

controls::TXPComboBox* Combo(QWidget* parent, int x, int y, std::initializer_list<const char*> items) {
  auto* c = new controls::TXPComboBox(parent);
  c->setGeometry(x, y, 120, 22);
  for (const char* i : items) c->addItem(Q(i));
  return c;
}

// A font zoom (0-100) typed into its edit or stepped by the up-down beside it.
controls::TXPUpDown* ZoomUpDown(controls::TXPEdit* edit) {
  // The edit must already have its parent and geometry, since the up-down becomes its sibling and
  // is placed from its right edge.
  edit->setValidator(new QIntValidator(0, 100, edit));
  auto* u = new controls::TXPUpDown(edit->parentWidget());
  const QRect r = edit->geometry();
  u->setGeometry(r.right() + 1, r.top(), 16, r.height());
  u->Min = 0;
  u->Max = 100;
  u->SetAssociate(edit);
  return u;
}

// The validator still lets unfinished text through while the user types, so the value is bounded
// again here: an empty edit gives 0 and 999 gives 100.
int ZoomOf(const QLineEdit* edit) { return std::clamp(edit->text().toInt(), 0, 100); }

void Label(QWidget* parent, const char* caption, int x, int y) {
  (new QLabel(Q(caption), parent))->setGeometry(x, y, 110, 20);
}

}  // namespace

// Both directions fall back to 日线: an index outside 0 to 11, such as -1 for no selection, gives
// code 8, and an unknown code gives index 0.
int DefaultPeriodCode(int index) { return index >= 0 && index < 12 ? kPeriodCodes[index] : 8; }
int DefaultPeriodIndex(int code) {
  for (int i = 0; i < 12; ++i)
    if (kPeriodCodes[i] == code) return i;
  return 0;
}

TQuoteOptionDlg::TQuoteOptionDlg(QWidget* parent, HWND mainWindow, const CVxIndexManager* indicators,
                                 std::string skinRoot)
    : platform::TForm(parent, mainWindow),
      mainWindow_(mainWindow),
      indicators_(indicators),
      skinRoot_(std::move(skinRoot)) {
  setObjectName("TQuoteOptionDlg");
  setWindowTitle(Q("参数设置"));
  setFixedSize(564, 421);
  XPListBox1 = new controls::TXPListBox(this);
  XPListBox1->setGeometry(8, 8, 110, 360);
  for (const char* p : {"界面", "报价窗口", "走势图和K线图"}) XPListBox1->addItem(Q(p));
  const QRect page(126, 8, 430, 360);
  Panel3 = new QWidget(this);
  Panel2 = new QWidget(this);
  Panel1 = new QWidget(this);
  // All three pages share one rectangle; XPListBox1Click shows the one that belongs to the
  // selected row.
  for (QWidget* p : {Panel1, Panel2, Panel3}) p->setGeometry(page);

  Label(Panel3, "界面布局:", 8, 10);
  // The row number is what gets stored as Layout, and it also names the skin folder that
  // XPComboBox4Change searches, so the order of these items is fixed.
  XPComboBox4 = Combo(Panel3, 120, 8, {"工具栏靠左", "工具栏靠上"});
  Label(Panel3, "视觉效果:", 8, 42);
  XPComboBox5 = Combo(Panel3, 120, 40, {});

  Label(Panel2, "滚动鼠标滚轮时:", 8, 10);
  XPComboBox2 = Combo(Panel2, 120, 8, {"滚动一行", "滚动一页", "滚动至下一品种"});
  Label(Panel2, "选中行买一卖一字体放大", 8, 42);
  XPEditF3 = new controls::TXPEdit(Panel2);
  XPEditF3->setGeometry(170, 40, 44, 22);
  XPUpDownF2 = ZoomUpDown(XPEditF3);
  Label(Panel2, "号", 236, 42);
  XPCheckBoxF13 = Check(Panel2, "选中行带底色", 8, 74);
  XPCheckBoxF14 = Check(Panel2, "选中行带边框", 8, 98);
  XPCheckBoxHighLightLimit = Check(Panel2, "涨跌停时高亮显示", 8, 122);

  XPCheckBox2 = Check(Panel1, "显示信息窗口", 0, 0);
  XPCheckBox3 = Check(Panel1, "将信息窗口置于左侧", 0, 20);
  XPCheckBox7 = Check(Panel1, "成交明细由下至上显示", 0, 40);
  XPCheckBox10 = Check(Panel1, "按下回车键时在报价、走势、K线间循环", 0, 60);
  XPCheckBox10->setFixedWidth(260);
  XPCheckBox14 = Check(Panel1, "显示持仓线和委托线", 0, 80);
  Label(Panel1, "买一卖一字体放大", 0, 102);
  XPEditF4 = new controls::TXPEdit(Panel1);
  XPEditF4->setGeometry(112, 100, 34, 22);
  XPUpDownF1 = ZoomUpDown(XPEditF4);
  XPTabControl1 = new controls::TXPTabControl(Panel1);
  XPTabControl1->setObjectName("XPTabControl1");
  XPTabControl1->setGeometry(270, 0, 160, 22);
  XPTabControl1->addTab(Q("期货"));
  XPCheckListBox1 = new controls::TXPCheckListBox(Panel1);
  XPCheckListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  XPCheckListBox1->setGeometry(270, 24, 110, 110);
  XPButton3 = new controls::TXPButton(Panel1);
  XPButton3->setText(Q("上移"));
  XPButton3->setGeometry(384, 24, 46, 24);
  XPButton4 = new controls::TXPButton(Panel1);
  XPButton4->setText(Q("下移"));
  XPButton4->setGeometry(384, 52, 46, 24);
  GroupBox2 = new QGroupBox(Q("走势图"), Panel1);
  GroupBox2->setGeometry(0, 136, 210, 190);
  XPCheckBox5 = Check(GroupBox2, "分时图以昨收为中线", 6, 18);
  XPCheckBox11 = Check(GroupBox2, "闪电图中显示均线", 6, 40);
  XPCheckBox12 = Check(GroupBox2, "成交量线分红绿显示", 6, 62);
  XPCheckBox13 = Check(GroupBox2, "持仓量线抬高显示", 6, 84);
  Label(GroupBox2, "Tick图宽窄:", 6, 110);
  XPComboBox6 = Combo(GroupBox2, 80, 108, {" 1(最窄)", " 2", " 3", " 4(默认)", " 5", " 6", " 7(最宽)"});
  GroupBox1 = new QGroupBox(Q("K 线图"), Panel1);
  GroupBox1->setGeometry(216, 136, 214, 220);
  XPCheckBox1 = Check(GroupBox1, "分钟线只显示当日数据", 6, 18);
  XPCheckBox6 = Check(GroupBox1, "不显示坐标", 6, 38);
  XPCheckBox4 = Check(GroupBox1, "坐标置于右侧", 6, 58);
  XPCheckBox8 = Check(GroupBox1, "空心 K 线", 6, 78);
  XPCheckBox9 = Check(GroupBox1, "曲线平滑", 6, 98);
  Label(GroupBox1, "主图指标:", 6, 120);
  XPEdit1 = new controls::TXPEdit(GroupBox1);
  XPEdit1->setGeometry(80, 118, 126, 22);
  Label(GroupBox1, "副图指标:", 6, 144);
  XPEdit2 = new controls::TXPEdit(GroupBox1);
  XPEdit2->setGeometry(80, 142, 126, 22);
  Label(GroupBox1, "默认周期:", 6, 168);
  XPComboBox1 = Combo(
      GroupBox1, 80, 166,
      {"日线", "周线", "月线", "季线", "1分钟", "3分钟", "5分钟", "15分钟", "30分钟", "60分钟", "120分钟", "240分钟"});
  Label(GroupBox1, "K 线宽窄:", 6, 192);
  XPComboBox3 = Combo(GroupBox1, 80, 190, {});
  // The stored ZoomLevel is the row, one less than the number shown: the default 16 is the row
  // reading 17(默认). XPComboBox6 works the same way, with 3 as the row reading 4(默认).
  for (int i = 1; i <= 29; ++i) {
    QString t = QString("%1").arg(i, 2);
    if (i == 1) t += Q("(最窄)");
    if (i == 17) t += Q("(默认)");
    if (i == 29) t += Q("(最宽)");
    XPComboBox3->addItem(t);
  }
  XPCheckBox100 = Check(Panel1, "将以上设置保存为默认参数", 0, 336);
  // Starts hidden and unticked. In the reduced chart page its tick is what lets XPButton1Click
  // save the page's switches as defaults.
  XPCheckBox100->hide();

  XPButton5 = new controls::TXPButton(this);
  XPButton5->setText(Q("恢复为初始值"));
  XPButton5->setGeometry(8, 384, 100, 25);
  XPButton6 = new controls::TXPButton(this);
  XPButton6->setText(Q("颜色和字体"));
  XPButton6->setGeometry(116, 384, 90, 25);
  XPButton1 = new controls::TXPButton(this);
  XPButton1->setText(Q("确定"));
  XPButton1->setDefault(true);
  XPButton1->setGeometry(396, 384, 75, 25);
  XPButton2 = new controls::TXPButton(this);
  XPButton2->setText(Q("取消"));
  XPButton2->setGeometry(481, 384, 75, 25);

  // The constructor's own settings: the side-panel zoom, layout and skin.
  attached_ = false;
  XPUpDownF1->SetPosition(mkt::ProfileInt(Ui(), "UI", "BSZoom1", 6));
  int layout = 0, skin = 0;
  layout = mkt::ProfileInt(Ui(), "UI", "Layout", 0);
  skin = mkt::ProfileInt(Ui(), "UI", "Skin", 0);
  XPComboBox4->setCurrentIndex(std::clamp(layout, 0, 1));
  // Called by hand because the signal is connected further down. It fills XPComboBox5, so it has
  // to run before the stored skin is compared with the item count.
  XPComboBox4Change();
  XPComboBox5->setCurrentIndex(skin < XPComboBox5->count() ? skin : 0);
  attached_ = true;

  QObject::connect(XPListBox1, &QListWidget::currentRowChanged, [this] { XPListBox1Click(); });
  QObject::connect(XPComboBox4, &QComboBox::currentIndexChanged, [this] { XPComboBox4Change(); });
  QObject::connect(XPButton6, &QPushButton::clicked, [this] { XPButton6Click(); });
  QObject::connect(XPEditF4, &QLineEdit::textChanged, [this] { XPEditF4Change(); });
  QObject::connect(XPEditF3, &QLineEdit::textChanged, [this] { XPEditF3Change(); });
  for (controls::TXPCheckBox* c : {XPCheckBoxF13, XPCheckBoxF14, XPCheckBoxHighLightLimit})
    QObject::connect(c, &QCheckBox::clicked, [this] { XPCheckBoxF13Click(); });
  // currentChanged arrives after the tab bar has moved, but shownTab_ still names the tab being
  // left. The ticks must therefore be stored first; in the other order they would be lost when the
  // list is refilled.
  QObject::connect(XPTabControl1, &QTabBar::currentChanged, [this] {
    XPTabControl1Changing();
    XPTabControl1Change();
  });
  QObject::connect(XPButton3, &QPushButton::clicked, [this] { XPButton3Click(); });
  QObject::connect(XPButton4, &QPushButton::clicked, [this] { XPButton4Click(); });
  QObject::connect(XPButton5, &QPushButton::clicked, [this] { XPButton5Click(); });
  QObject::connect(XPButton1, &QPushButton::clicked, [this] { XPButton1Click(); });
  QObject::connect(XPButton2, &QPushButton::clicked, [this] { SetModalResult(IDCANCEL); });
  XPListBox1->setCurrentRow(0);
  // The signal fires only when the row really changes, so the page is also set directly.
  XPListBox1Click();
}

// Loads every page from the files. Call it once per dialog, since it appends six tabs to the one
// the constructor made. While attached_ is false the edit handlers return early, so loading a zoom
// does not write it back.
void TQuoteOptionDlg::FillFromSettings() {
  attached_ = false;
  const std::uint32_t p = static_cast<std::uint32_t>(mkt::ProfileInt(Ui(), "UI", "Property", 0));
  // Property packs the switches into one word. Bits 3, 9, 10, 13 and 14 are stored inverted, so a
  // missing value of 0 leaves those options on. For example 516 sets bits 9 and 2: XPCheckBox10 is
  // cleared and XPCheckBox3 ticked. XPButton1Click must use the same bits and senses.
  auto bit = [p](int b) { return (p >> b & 1) != 0; };
  XPCheckBox8->setChecked(mkt::ProfileInt(Clr(), "Parameter", "KLineMode", 1) != 0);
  XPCheckBox9->setChecked(mkt::ProfileInt(Clr(), "Parameter", "AntiAlias", 1) != 0);
  XPComboBox3->setCurrentIndex(mkt::ProfileInt(Clr(), "Parameter", "ZoomLevel", 16));
  XPComboBox6->setCurrentIndex(mkt::ProfileInt(Clr(), "Parameter", "TickZoomLevel", 3));
  XPCheckBox2->setChecked(mkt::ProfileInt(Ui(), "UI", "InfoVisible", 1) != 0);
  XPCheckBox3->setChecked(bit(2));
  XPCheckBox14->setChecked(!bit(14));
  XPCheckBox1->setChecked(mkt::ProfileInt(Ui(), "UI", "TodayMinOnly", 0) != 0);
  XPCheckBox6->setChecked(bit(5));
  XPCheckBox4->setChecked(bit(6));
  XPCheckBox7->setChecked(bit(0));
  XPCheckBox10->setChecked(!bit(9));
  XPCheckBox5->setChecked(!bit(3));
  XPCheckBox11->setChecked(!bit(10));
  XPCheckBox12->setChecked(bit(12));
  XPCheckBox13->setChecked(!bit(13));
  // Two bits hold three wheel modes; bit 8 wins if both are set.
  XPComboBox2->setCurrentIndex(bit(8) ? 2 : (bit(7) ? 1 : 0));
  // Bit values 1, 2 and 4 stand for the fill, the frame and the limit highlight, as packed in
  // XPCheckBoxF13Click: 5 ticks the first and the last.
  const int row = mkt::ProfileInt(Ui(), "UI", "SelectedRowParam", 1);
  XPCheckBoxF13->setChecked(row & 1);
  XPCheckBoxF14->setChecked(row & 2);
  XPCheckBoxHighLightLimit->setChecked(row & 4);
  XPUpDownF2->SetPosition(mkt::ProfileInt(Ui(), "UI", "BSZoom2", 0));
  XPComboBox1->setCurrentIndex(DefaultPeriodIndex(mkt::ProfileInt(Ui(), "UI", "DefCycle", 8)));
  XPEdit1->setText(platform::QStringFromGbk(mkt::ProfileString(Ui(), "UI", "MainGraph", "K,MA", 255)));
  XPEdit2->setText(platform::QStringFromGbk(mkt::ProfileString(Ui(), "UI", "SubGraph", "VOL,MACD", 255)));
  attached_ = true;
  // The seven tabs of the side-panel item lists.
  XPTabControl1->blockSignals(true);
  XPTabControl1->setTabText(0, Q("期货"));
  for (const char* t : {"股票", "外汇", "指数", "港股", "国外期货", "现货"}) XPTabControl1->addTab(Q(t));
  // The list number passed to LoadDetailItemsOfKind is the tab index, so the tabs must keep this
  // order.
  XPTabControl1->blockSignals(false);
  for (int l = 0; l < kItemLists; ++l) {
    std::uint8_t items[kItemsPerList] = {};
    LoadDetailItemsOfKind(l, items);
    SetItemList(l, items);
  }
  // Only the refill runs here, not XPTabControl1Changing: storing the check list now would
  // overwrite the list just loaded with the old contents of the control.
  shownTab_ = 0;
  XPTabControl1Change();
}

void TQuoteOptionDlg::SetItemList(int tab, const std::uint8_t items[kItemsPerList]) {
  std::copy(items, items + kItemsPerList, lists_[tab].begin());
}

// Hiding XPListBox1 is also the sign XPButton1Click reads as "not all pages". Panel1 needs an
// explicit show because the constructor selected row 0.
void TQuoteOptionDlg::ShowChartPageOnly() {
  XPListBox1->hide();
  Panel2->hide();
  Panel3->hide();
  Panel1->show();
  // The page takes the place of the list box. From the constructor's geometry, left becomes 8, the
  // buttons move to 294 and 373, and the width shrinks to 8 + 430 + 10 = 448.
  Panel1->move(XPListBox1->x(), Panel1->y());
  const int left = Panel1->x();
  XPButton1->move(left + 286, XPButton1->y());
  XPButton2->move(left + 365, XPButton2->y());
  setFixedSize(left + Panel1->width() + 10, height());
  XPTabControl1->hide();
}

// Uses list 0 as the working list, so the tab bar has to stand on its first tab, as it does after
// construction. Locked items stay visible but can be neither ticked nor moved.
void TQuoteOptionDlg::ShowChartItems(const std::uint8_t items[kItemsPerList], bool locked) {
  SetItemList(0, items);
  XPTabControl1Change();
  XPCheckListBox1->setEnabled(!locked);
  XPButton3->setEnabled(!locked);
  XPButton4->setEnabled(!locked);
}

QString TQuoteOptionDlg::ItemLabel(int item) const {
  // On the first tab, 期货, code 2 reads 结算; on the others it reads 均价 as in BaseLabel.
  if (item == 2 && XPTabControl1->currentIndex() == 0) return Q("结算");
  const char* l = BaseLabel(item);
  return l != nullptr ? Q(l) : QString();
}

void TQuoteOptionDlg::AddItem(int item, bool ticked) { XPCheckListBox1->AddItem(ItemLabel(item), item, ticked); }

// Collects the codes in row order, so moving a row changes the saved order. Rows 31 ticked, 30
// unticked, 17 ticked give 31, 17, 0 and so on. The zero fill marks the end for
// XPTabControl1Change; a completely full list has no end mark, and ticks beyond kItemsPerList are
// dropped.
void TQuoteOptionDlg::TickedItems(std::uint8_t out[kItemsPerList]) const {
  std::fill(out, out + kItemsPerList, 0);
  int n = 0;
  for (int i = 0; i < XPCheckListBox1->count() && n < kItemsPerList; ++i)
    if (XPCheckListBox1->Checked(i)) out[n++] = static_cast<std::uint8_t>(XPCheckListBox1->Object(i));
}

void TQuoteOptionDlg::XPListBox1Click() {
  const int row = XPListBox1->currentRow();
  Panel3->setVisible(row == 0);
  Panel2->setVisible(row == 1);
  Panel1->setVisible(row == 2);
}

void TQuoteOptionDlg::XPComboBox4Change() {
  // Clearing the combo loses the selection, so the row is carried over to the new layout. Row 4
  // becomes 0 if the new layout has only three skins, and -1 on the first call becomes 0 as well.
  const int keep = XPComboBox5->currentIndex();
  XPComboBox5->clear();
  // Skin folders are numbered from 0 and the first one without a NAME ends the search. The row
  // thus equals the folder number, and a gap in the numbering hides the folders after it.
  for (int n = 0;; ++n) {
    const std::string ini =
        skinRoot_ + "\\" + std::to_string(XPComboBox4->currentIndex()) + "\\" + std::to_string(n) + "\\skin.ini";
    const std::string name = mkt::ProfileString(ini, "GENERAL", "NAME", "", 31);
    if (name.empty()) break;
    XPComboBox5->addItem(platform::QStringFromGbk(name));
  }
  XPComboBox5->setCurrentIndex(keep >= 0 && keep < XPComboBox5->count() ? keep : 0);
}

void TQuoteOptionDlg::XPButton6Click() {
  platform::ShellHost* shell = platform::CurrentShellHost();
  // The MSG number is the same as kThemeChanged; change the two together.
  const std::vector<std::string> args = {"HWND:" + std::to_string(mainWindow_), "MSG:2128",
                                         "THEME:" + std::to_string(Settings().scheme)};
  // The program's own name on this system, started in the program folder.
  if (shell == nullptr ||
      !shell->StartProcess(platform::MapProgramName(".\\cfgtool.exe"), args, platform::ResolvePath(".")))
    ::MessageBox(Handle(), "启动配置程序失败。  ", "错误", MB_ICONERROR | MB_TOPMOST);
}

// Runs at each change of the text, so the zoom is on file before 确定 is pressed, and 取消 does not
// bring the old one back. The repaint callback may be unset.
void TQuoteOptionDlg::XPEditF4Change() {
  if (!attached_) return;
  mkt::WriteProfileString(Ui(), "UI", "BSZoom1", std::to_string(ZoomOf(XPEditF4)));
  RebuildEnlargedPriceFont();
  if (repaintChartQuoteBoards) repaintChartQuoteBoards();
}

void TQuoteOptionDlg::XPEditF3Change() {
  if (!attached_) return;
  // The file has to be written before LoadQuoteListSettings refreshes the shared settings; only
  // then are the lists told to apply them.
  mkt::WriteProfileString(Ui(), "UI", "BSZoom2", std::to_string(ZoomOf(XPEditF3)));
  LoadQuoteListSettings();  // the lists paint from the shared settings, not the file
  if (applyQuoteListSettings) applyQuoteListSettings();
}

// Serves all three row-style boxes and rewrites the whole flag word each time: fill plus highlight
// gives 1 | 4 = 5. It is connected to clicked, which setChecked does not emit, so code that sets
// the boxes has to call it.
void TQuoteOptionDlg::XPCheckBoxF13Click() {
  if (!attached_) return;
  const int flags = (XPCheckBoxF13->isChecked() ? 1 : 0) | (XPCheckBoxF14->isChecked() ? 2 : 0) |
                    (XPCheckBoxHighLightLimit->isChecked() ? 4 : 0);
  mkt::WriteProfileString(Ui(), "UI", "SelectedRowParam", std::to_string(flags));
  LoadQuoteListSettings();
  if (applyQuoteListSettings) applyQuoteListSettings();
}

void TQuoteOptionDlg::XPTabControl1Changing() { TickedItems(lists_[shownTab_].data()); }

// Shows the ticked items first in their stored order, then the rest of kFullSet unticked. A list
// of 31, 17, 0 gives 31 and 17 ticked, followed by 1, 2, 3 and so on.
void TQuoteOptionDlg::XPTabControl1Change() {
  // A tab bar without tabs reports -1, which must not index lists_.
  shownTab_ = std::max(0, XPTabControl1->currentIndex());
  XPCheckListBox1->clear();
  const auto& list = lists_[shownTab_];
  for (std::uint8_t item : list) {
    if (item == 0) break;
    // A stored code without a caption gets no row, so it disappears from the list the next time
    // the ticks are collected.
    if (BaseLabel(item) != nullptr) AddItem(item, true);
  }
  for (int item : kFullSet)
    if (std::find(list.begin(), list.end(), item) == list.end()) AddItem(item, false);
}

void TQuoteOptionDlg::XPButton3Click() { XPCheckListBox1->MoveSelectedUp(); }

void TQuoteOptionDlg::XPButton4Click() { XPCheckListBox1->MoveSelectedDown(); }

// Puts the defaults into the controls of all pages, including hidden ones. Apart from settings
// that save as they change, nothing is stored until XPButton1Click.
void TQuoteOptionDlg::XPButton5Click() {
  XPCheckListBox1->clear();
  for (int item : kDefaultTicked) AddItem(item, true);
  for (int item : kFullSet)
    if (std::find(std::begin(kDefaultTicked), std::end(kDefaultTicked), item) == std::end(kDefaultTicked))
      AddItem(item, false);
  // The labels follow the dialog's instrument.
  for (int i = 0; i < XPCheckListBox1->count(); ++i) {
    // These captions go by marketType_ and replace what ItemLabel chose by tab: types 1 and 6 show
    // 金额 and 量比 for codes 11 and 12, and type 2 shows 结算 for code 2. The codes themselves stay the
    // same.
    QListWidgetItem* it = XPCheckListBox1->item(i);
    const int item = XPCheckListBox1->Object(i);
    const bool stocks = marketType_ == 1 || marketType_ == 6;
    if (item == 2) it->setText(Q(marketType_ == 2 ? "结算" : "均价"));
    if (item == 11) it->setText(Q(stocks ? "金额" : "持仓"));
    if (item == 12) it->setText(Q(stocks ? "量比" : "仓差"));
  }
  XPCheckBox2->setChecked(true);
  XPCheckBox3->setChecked(false);
  XPCheckBox7->setChecked(false);
  XPCheckBox10->setChecked(true);
  XPCheckBox14->setChecked(true);
  XPUpDownF1->SetPosition(4);
  XPCheckBox5->setChecked(true);
  XPCheckBox12->setChecked(true);
  XPCheckBox13->setChecked(true);
  XPCheckBox1->setChecked(false);
  XPCheckBox6->setChecked(false);
  XPCheckBox4->setChecked(false);
  XPCheckBox8->setChecked(true);
  XPCheckBox9->setChecked(true);
  XPComboBox1->setCurrentIndex(0);
  XPComboBox3->setCurrentIndex(16);
  XPComboBox6->setCurrentIndex(3);
  XPComboBox2->setCurrentIndex(0);
  XPEdit1->setText("K,MA");
  XPEdit2->setText("VOL,MACD");
  XPUpDownF2->SetPosition(0);
  XPCheckBoxF13->setChecked(true);
  XPCheckBoxF14->setChecked(false);
  XPCheckBoxHighLightLimit->setChecked(false);
  XPCheckBoxF13Click();  // the row style is written as it changes
}

void TQuoteOptionDlg::Error(const std::string& text) {
  ::MessageBox(Handle(), text.c_str(), "错误", MB_ICONERROR | MB_TOPMOST);
}

// Checks the names in order and stops at the first bad one, after telling the user. For the main
// chart the first name is required and must be a main-pane indicator, and later ones must be
// overlays: in "K,MA", K is the main one and MA the overlay. Sub-chart names must all be sub-pane
// indicators. Empty names are skipped except in that first place. Without an indicator manager
// every name counts as not existing.
bool TQuoteOptionDlg::CheckIndicators(const std::string& text, bool main) {
  const std::vector<std::string> names = Names(text);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i];
    const std::string shown = platform::GbkToUtf8(n);
    if (main && i == 0) {
      // The comma operator shows the message and still returns false in one statement.
      if (n.empty()) return Error("主图指标不能为空。  "), false;
      const CVxIndex* d = indicators_ != nullptr ? indicators_->FindIndex(n.c_str()) : nullptr;
      if (d == nullptr) return Error("主图指标 " + shown + " 不存在。  "), false;
      if (d->PaneKind() != kIndexPaneMain) return Error(shown + " 不是主图指标。  "), false;
      continue;
    }
    if (n.empty()) continue;
    const CVxIndex* d = indicators_ != nullptr ? indicators_->FindIndex(n.c_str()) : nullptr;
    if (main) {
      if (d == nullptr) return Error("主图叠加指标 " + shown + " 不存在。  "), false;
      if (d->PaneKind() != kIndexPaneOverlay) return Error(shown + " 不是主图叠加指标。  "), false;
    } else {
      if (d == nullptr) return Error("副图指标 " + shown + " 不存在。  "), false;
      if (d->PaneKind() != kIndexPaneSub) return Error(shown + " 不是副图指标。  "), false;
    }
  }
  return true;
}

// Checks and saves, then closes with IDOK. A rejected indicator list returns false before
// SetModalResult, so the dialog stays open. isHidden reports a control's own state, not that of
// its page, so in the full dialog the chart settings are saved even while another page is showing.
bool TQuoteOptionDlg::XPButton1Click() {
  const bool kline = !GroupBox1->isHidden();
  const bool trend = !GroupBox2->isHidden();
  if (kline && !XPEdit1->isHidden()) {
    // The limit counts GBK bytes and matches the 255 given to ProfileString when the text is
    // loaded.
    const std::string text = platform::GbkFromQString(XPEdit1->text()).substr(0, 255);
    if (!CheckIndicators(text, true)) return false;
    mkt::WriteProfileString(Ui(), "UI", "MainGraph", text);
  }
  if (kline && !XPEdit2->isHidden()) {
    const std::string text = platform::GbkFromQString(XPEdit2->text()).substr(0, 255);
    if (!CheckIndicators(text, false)) return false;
    mkt::WriteProfileString(Ui(), "UI", "SubGraph", text);
  }
  if (kline && !XPComboBox1->isHidden())
    mkt::WriteProfileString(Ui(), "UI", "DefCycle", std::to_string(DefaultPeriodCode(XPComboBox1->currentIndex())));
  if (kline && !XPComboBox3->isHidden()) {
    const int i = XPComboBox3->currentIndex();
    // Without a selection the default row is stored instead of -1.
    mkt::WriteProfileString(Clr(), "Parameter", "ZoomLevel", std::to_string(i < 0 ? 16 : i));
    // Posted rather than sent, so the dialog does not wait for the main window. The last argument
    // tells which setting changed: 2 KLineMode, 3 ZoomLevel, 4 AntiAlias, 5 TickZoomLevel.
    PostMessage(mainWindow_, kThemeChanged, 0, 3);
  }
  if (trend && !XPComboBox6->isHidden()) {
    const int i = XPComboBox6->currentIndex();
    mkt::WriteProfileString(Clr(), "Parameter", "TickZoomLevel", std::to_string(i < 0 ? 3 : i));
    PostMessage(mainWindow_, kThemeChanged, 0, 5);
  }
  if (kline && !XPCheckBox8->isHidden()) {
    mkt::WriteProfileString(Clr(), "Parameter", "KLineMode", XPCheckBox8->isChecked() ? "1" : "0");
    PostMessage(mainWindow_, kThemeChanged, 0, 2);
  }
  if (kline && !XPCheckBox9->isHidden()) {
    mkt::WriteProfileString(Clr(), "Parameter", "AntiAlias", XPCheckBox9->isChecked() ? "1" : "0");
    PostMessage(mainWindow_, kThemeChanged, 0, 4);
  }
  const bool allPages = !XPListBox1->isHidden();
  // Changes one bit and leaves the others, so Property bits this dialog does not know survive the
  // read and write below.
  auto setBit = [](std::uint32_t& p, int b, bool on) { p = on ? (p | 1u << b) : (p & ~(1u << b)); };
  if (allPages || XPCheckBox100->isChecked()) {
    std::uint32_t p = static_cast<std::uint32_t>(mkt::ProfileInt(Ui(), "UI", "Property", 0));
    // A hidden group must not touch its bits: its boxes were not filled by the reduced page and
    // would overwrite the stored switches.
    if (kline) {
      mkt::WriteProfileString(Ui(), "UI", "TodayMinOnly", XPCheckBox1->isChecked() ? "1" : "0");
      setBit(p, 5, XPCheckBox6->isChecked());
      setBit(p, 6, XPCheckBox4->isChecked());
    }
    if (trend) {
      setBit(p, 3, !XPCheckBox5->isChecked());
      setBit(p, 10, !XPCheckBox11->isChecked());
      setBit(p, 12, XPCheckBox12->isChecked());
      setBit(p, 13, !XPCheckBox13->isChecked());
    }
    setBit(p, 0, XPCheckBox7->isChecked());
    setBit(p, 9, !XPCheckBox10->isChecked());
    setBit(p, 2, XPCheckBox3->isChecked());
    setBit(p, 14, !XPCheckBox14->isChecked());
    mkt::WriteProfileString(Ui(), "UI", "Property", std::to_string(p));
    mkt::WriteProfileString(Ui(), "UI", "InfoVisible", XPCheckBox2->isChecked() ? "1" : "0");
    // More than one tab means FillFromSettings has loaded all the lists. With the constructor's
    // single tab the others were never loaded, and saving would replace the stored ones. The
    // visible tab is collected first because its edits are still only in the control.
    if (XPTabControl1->count() > 1) {
      XPTabControl1Changing();
      for (int l = 0; l < kItemLists; ++l) SaveDetailItemsOfKind(l, lists_[l].data());
    }
  }
  if (allPages || !Panel2->isHidden()) {
    // Read again because the block above may just have written Property; an older copy would undo
    // its bits. Wheel row 2 clears bit 7 and sets bit 8, which FillFromSettings turns back into
    // row 2.
    std::uint32_t p = static_cast<std::uint32_t>(mkt::ProfileInt(Ui(), "UI", "Property", 0));
    const int wheel = XPComboBox2->currentIndex();
    setBit(p, 7, wheel == 1);
    setBit(p, 8, wheel == 2);
    mkt::WriteProfileString(Ui(), "UI", "Property", std::to_string(p));
  }
  // With no skin found the combo has no selection, and -1 is stored as 0.
  mkt::WriteProfileString(Ui(), "UI", "Skin", std::to_string(std::max(0, XPComboBox5->currentIndex())));
  mkt::WriteProfileString(Ui(), "UI", "Layout", std::to_string(std::max(0, XPComboBox4->currentIndex())));
  SetModalResult(IDOK);
  return true;
}

}  // namespace app
