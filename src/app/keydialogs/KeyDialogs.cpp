/*
 * Runs three keyboard dialogs: an editor for the hot-key table, a help window listing the default
 * keys, and an editor for the order of periods that F8 steps through. The two editors fill a list
 * from shared state, let the user change the widgets, and write back when OK is clicked; Cancel
 * only closes with IDCANCEL. In the hot-key editor each key text is parsed and formatted again,
 * and a difference is put to the user before the table is replaced and saved. The help window only
 * displays text and leaves customising to a callback from its creator.
 */
#include "app/keydialogs/KeyDialogs.h"

#include <QHeaderView>
#include <algorithm>
#include <cctype>

#include "app/commands/CommandTable.h"
#include "market/UtilSettings.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WinMessages.h"

namespace app {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The cast to unsigned char matters: typed text may hold UTF-8 bytes above 127, and toupper is
// undefined for negative values other than EOF.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

constexpr const char* kHelpKeys =
    "可以使用的按键：CTRL、ALT、SHIFT、ENTER、TAB、BACKSPACE、INSERT、DELETE、HOME、END、PAGEUP、"
    "PAGEDOWN、UP、LEFT、DOWN、RIGHT、SPACE、F1 至 F12、字母、数字以及字符 ` - = \\ [ ] ; ' , . / * +。\n\n"
    "CTRL、ALT、SHIFT 和 ENTER 必须用“+”与其它按键组合使用。\n\n"
    "例如：\n"
    "CTRL+A：同时按下 CTRL 键和 A 键；\n"
    "81+ENTER：依次按下 8、1 和回车键；\n"
    "0：按下 0 键。";

// Indexed by period code, the value CommandPeriod returns, and not by length: 3 is the any-minute
// period, and 13 (120 minutes) comes after the daily and longer ones. The cycle settings store
// these codes, so the labels must keep their places.
const char* const kCycleLabels[15] = {"闪电图", "1分钟", "3分钟", "任意分", "5分钟",  "15分钟",  "30分钟", "60分钟",
                                      "日线",   "周线",  "月线",  "季线",   "任意天", "120分钟", "240分钟"};

}  // namespace

// ---------------------------------------------------------------- hot keys

TSetHotkeyDlg::TSetHotkeyDlg(QWidget* parent, HWND owner, HotKeyTable& table, std::string file)
    : platform::TForm(parent, owner), table_(table), file_(std::move(file)) {
  setObjectName("TSetHotkeyDlg");
  setWindowTitle(Q("设置快捷键"));
  resize(420, 460);
  // The grid and the help text lie in the tab control's body; the owner
  // shows the one of the active tab.
  TabControl1 = new controls::TXPTabControl(this);
  TabControl1->setObjectName("TabControl1");
  TabControl1->addTab(Q("快捷键"));
  TabControl1->addTab(Q("帮助"));
  TabControl1->setGeometry(8, 8, 404, 406);
  StringGrid1 = new controls::TXPStringGrid(this);
  StringGrid1->setObjectName("StringGrid1");
  StringGrid1->setRowCount(kCommandCount);
  StringGrid1->setColumnCount(2);
  // With no header row, a display order of 0 is grid row 0 and RowOf needs no offset.
  StringGrid1->FixedRows = 0;
  StringGrid1->AlwaysShowEditor = true;
  StringGrid1->setGeometry(14, 36, 392, 372);
  StringGrid1->setColumnWidth(0, 100);
  StringGrid1->setColumnWidth(1, 280);
  Memo1 = new controls::TXPMemo(this);
  Memo1->setObjectName("Memo1");
  Memo1->setPlainText(Q(kHelpKeys));
  Memo1->setReadOnly(true);
  // Read after the grid has its size, so both tab pages cover the same area; TabChange then shows
  // one and hides the other.
  Memo1->setGeometry(StringGrid1->geometry());
  Memo1->hide();
  // Commands are visited by number but land on the row RowOf gives, so table order and screen
  // order may differ. The strnlen bound lets a name fill its whole array without a terminator.
  // Names are stored as GBK and converted for Qt.
  for (int command = 1; command <= kCommandCount; ++command) {
    const HotKeyEntry& e = table_.OfCommand(command);
    const int row = RowOf(command);
    StringGrid1->SetCell(0, row, platform::QStringFromGbk(std::string(e.name, strnlen(e.name, sizeof e.name))));
    StringGrid1->SetCell(1, row, QString::fromStdString(FormatHotkey(e)));
  }
  // The name column is the fixed one: only the keys are typed.
  for (int row = 0; row < kCommandCount; ++row)
    if (QTableWidgetItem* name = StringGrid1->item(row, 0)) name->setFlags(name->flags() & ~Qt::ItemIsEditable);
  Button1 = new controls::TXPButton(this);
  Button1->setText(Q("确定"));
  Button1->setDefault(true);
  Button1->setGeometry(252, 424, 75, 25);
  Button2 = new controls::TXPButton(this);
  Button2->setText(Q("取消"));
  Button2->setGeometry(337, 424, 75, 25);
  TabControl1->OnChange = [this](QObject*) { TabChange(TabControl1->TabIndex()); };
  QObject::connect(Button1, &QPushButton::clicked, [this] { Button1Click(); });
  QObject::connect(Button2, &QPushButton::clicked, [this] { SetModalResult(IDCANCEL); });
}

// Uses the entry's own display order when it lies in 0..82, and otherwise falls back to the
// command number: command 74 with an order of 200 goes to row 73. This keeps a bad order from
// addressing a row outside the grid. Filling and reading the grid both go through here, so the two
// must agree.
int TSetHotkeyDlg::RowOf(int command) const {
  const int order = table_.OfCommand(command).order;
  return order >= 0 && order < kCommandCount ? order : command - 1;
}

void TSetHotkeyDlg::TabChange(int tab) {
  StringGrid1->setVisible(tab == 0);
  Memo1->setVisible(tab != 0);
}

bool TSetHotkeyDlg::Button1Click() {
  // The rows are examined on a copy: the table changes only when every row
  // was taken, so a refused row followed by Cancel leaves nothing applied.
  HotKeyTable edited = table_;
  // RowOf reads table_ and not the copy, so rows stay where the constructor put them while the
  // copy's entries change.
  for (int command = 1; command <= kCommandCount; ++command) {
    // The cell being edited reads as typed: OK needs no commit of the editor first.
    std::string text = StringGrid1->Cell(1, RowOf(command)).toStdString().substr(0, 255);
    const std::string typed = text;
    // Slot counts from 0, whereas OfCommand takes the command number itself.
    HotKeyEntry& entry = edited.Slot(command - 1);
    ParseHotkey(&entry, text);
    const std::string formatted = FormatHotkey(entry);
    // The check is a round trip: text is accepted when the parsed entry formats back to the same
    // text, ignoring case. If "ctrl+m" comes back as "CTRL+M", the row passes without a question.
    if (Upper(typed) == Upper(formatted)) continue;
    const std::string name = platform::GbkToUtf8(std::string(entry.name, strnlen(entry.name, sizeof entry.name)));
    const std::string message =
        "“" + name + "”的快捷键“" + typed + "”格式不正确。点击“是”将其设置为“" + formatted + "”，点击“否”手工修改。";
    // Yes keeps the entry as parsed, puts its formatted text in the cell and goes on to the next
    // command, so one click on OK may ask several times. No selects the cell for correction and
    // drops the copy, so table_ is still untouched.
    if (::MessageBox(Handle(), message.c_str(), "错误", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) {
      StringGrid1->setCurrentCell(RowOf(command), 1);
      return false;  // the dialog stays open
    }
    StringGrid1->SetCell(1, RowOf(command), QString::fromStdString(formatted));
  }
  // table_ is a reference, so this assignment changes the caller's table. It must come before
  // Save, which would otherwise write the old keys.
  table_ = edited;
  table_.Save(file_);
  SetModalResult(IDOK);
  return true;
}

// Builds the text from a fixed list of defaults, so keys changed in the editor do not show here.
std::string HotkeyHelpText() {
  static const std::pair<const char*, const char*> kRows[] = {
      {"ESC", "后退"},
      {"F1 或 01", "成交明细列表"},
      {"F2 或 02", "价量分布图"},
      {"F3 或 03", "上证领先指标"},
      {"F4 或 04", "深证领先指标"},
      {"F5 或 05", "切换走势图与技术分析图"},
      {"F6 或 06", "自选品种"},
      {"F7 或 07", "窗口放大、还原"},
      {"F8 或 08", "技术分析图周期循环"},
      {"F9 或 09", "新闻"},
      {"F10 或 10", "背景资料"},
      {"F12", "网上交易"},
      {"0", "闪电图"},
      {"1 至 9、M、D", "技术分析图周期切换"},
      {"16", "信息地雷"},
      {".0 至 .64", "切换自定义页面"},
      {"← 和 →", "报价窗口切换板块，走势图技术分析图查价"},
      {"Ctrl + ← 和 →", "闪电图、技术分析图向左、右移动整屏"},
      {"Shift + ← 和 →", "闪电图、技术分析图向左、右移动半屏"},
      {"/ 和 *", "技术分析指标循环"},
      {"-", "循环报价"},
      {"↑ 和 ↓", "闪电图技术分析图放大、缩小，走势图历史回忆"},
      {"Del", "技术分析图删除选中的指标或自画线"},
      {"Ctrl+S", "页面循环"},
      {"Shift+Ctrl+S", "反向页面循环"},
      {"Ctrl+Z", "设为自选"},
      {"Ctrl+L", "走势图、技术分析图显隐信息窗口"},
      {"Ctrl+O", "技术分析图商品叠加"},
      {"Ctrl+A", "技术分析图套利"},
      {"Ctrl+R", "技术分析图坐标反转"},
      {"Ctrl+F", "技术分析图指标管理"},
      {"Alt+F12", "技术分析图画线"},
      {"Ctrl+M", "报价窗口添加板块"},
      {"Ctrl+C", "报价窗口关闭板块"},
      {"Ctrl+F4", "关闭窗口"},
      {"Ctrl+P", "全屏显示"},
  };
  std::string out = "系统默认快捷键\n\n";
  for (const auto& [keys, meaning] : kRows) {
    std::string key = keys;
    // Padded by display width: the key column lines up in a fixed-pitch memo.
    const int width = QString::fromUtf8(keys).size();
    // "ESC" has 3 characters and gets 15 spaces. The minimum of 1 keeps a long key apart from its
    // meaning and stops a negative count, which would turn into a huge string length.
    key += std::string(std::max(1, 18 - width), ' ');
    out += key + meaning + "\n";
  }
  return out;
}

// The confirm button hides the window without setting a modal result, so the object stays and can
// be shown again. The callback is copied into the click handler and so outlives the constructor's
// argument; an empty one makes the customise button do nothing.
Thotkeydlg::Thotkeydlg(QWidget* parent, HWND owner, std::function<void()> customise) : platform::TForm(parent, owner) {
  setObjectName("Thotkeydlg");
  setWindowTitle(Q("快捷键说明"));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  resize(420, 460);
  Memo1 = new controls::TXPMemo(this);
  Memo1->setObjectName("Memo1");
  Memo1->setPlainText(QString::fromStdString(HotkeyHelpText()));
  Memo1->setReadOnly(true);
  QFont mono("Monospace");
  mono.setStyleHint(QFont::TypeWriter);
  Memo1->setFont(mono);
  Memo1->setGeometry(8, 8, 404, 406);
  Button1 = new controls::TXPButton(this);
  Button1->setText(Q("确定"));
  Button1->setGeometry(337, 424, 75, 25);
  Button2 = new controls::TXPButton(this);
  Button2->setText(Q("自定义快捷键"));
  Button2->setGeometry(8, 424, 100, 25);
  QObject::connect(Button1, &QPushButton::clicked, [this] { hide(); });
  QObject::connect(Button2, &QPushButton::clicked, [customise] {
    if (customise) customise();
  });
}

// ---------------------------------------------------------------- cycle order

const char* CyclePeriodLabel(int period) { return period >= 0 && period < 15 ? kCycleLabels[period] : ""; }

TCycleOrder::TCycleOrder(QWidget* parent, HWND owner) : platform::TForm(parent, owner) {
  setObjectName("TCycleOrder");
  setWindowTitle(Q("周期循环次序"));
  resize(300, 380);
  Label1 = new QLabel(Q("按下 F8 键后，周期将按以下次序（由上至下）循环。其中未勾选的周期将被跳过。"), this);
  Label1->setWordWrap(true);
  Label1->setGeometry(8, 8, 284, 40);
  CheckListBox1 = new controls::TXPCheckListBox(this);
  CheckListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  CheckListBox1->setGeometry(8, 52, 190, 318);
  const UtilSettings& s = Settings();
  for (int i = 0; i < kPeriodCount; ++i) {
    const int period = s.cycleOrder[i];
    // Codes above 14 have no label in kCycleLabels, so such a slot is left out and the list may be
    // shorter than kPeriodCount.
    if (period > 14) continue;
    // The period code is stored with the row, so OkClick can read it back after rows have moved
    // without looking at the label.
    CheckListBox1->AddItem(Q(kCycleLabels[period]), period, s.cycleFlags[i] != 0);
  }
  UpButton = new controls::TXPButton(this);
  UpButton->setText(Q("上移"));
  UpButton->setGeometry(208, 52, 84, 25);
  DownButton = new controls::TXPButton(this);
  DownButton->setText(Q("下移"));
  DownButton->setGeometry(208, 84, 84, 25);
  Button1 = new controls::TXPButton(this);
  Button1->setText(Q("确定"));
  Button1->setDefault(true);
  Button1->setGeometry(208, 313, 84, 25);
  Button2 = new controls::TXPButton(this);
  Button2->setText(Q("取消"));
  Button2->setGeometry(208, 345, 84, 25);
  QObject::connect(UpButton, &QPushButton::clicked, [this] { MoveUpClick(); });
  QObject::connect(DownButton, &QPushButton::clicked, [this] { MoveDownClick(); });
  QObject::connect(Button1, &QPushButton::clicked, [this] { OkClick(); });
  QObject::connect(Button2, &QPushButton::clicked, [this] { SetModalResult(IDCANCEL); });
}

// Moves rows in the widget only; the new order reaches the settings in OkClick.
void TCycleOrder::MoveUpClick() { CheckListBox1->MoveSelectedUp(); }

void TCycleOrder::MoveDownClick() { CheckListBox1->MoveSelectedDown(); }

bool TCycleOrder::OkClick() {
  UtilSettings& s = Settings();
  int checked = 0;
  // The row position becomes the cycle position: a daily line moved to the top puts code 8 in slot
  // 0. The second bound keeps the writes inside the settings arrays.
  for (int i = 0; i < CheckListBox1->count() && i < kPeriodCount; ++i) {
    s.cycleOrder[i] = static_cast<std::uint8_t>(CheckListBox1->Object(i));
    s.cycleFlags[i] = CheckListBox1->Checked(i) ? 1 : 0;
    checked += s.cycleFlags[i];
  }
  // A cycle needs two periods to switch between, so with none or one ticked the user gets a
  // warning, SaveCycleOrder is not called and the dialog stays open.
  if (checked > 1) {
    SaveCycleOrder();
    SetModalResult(IDOK);
    return true;
  }
  ::MessageBox(Handle(), "请至少勾选 2 种周期，以实现周期的循环。  ", "错误", MB_ICONWARNING | MB_TOPMOST);
  return false;
}

}  // namespace app
