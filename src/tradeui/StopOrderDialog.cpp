/*
 * Edits the stop-loss and take-profit rows of one position on a private copy and writes them to
 * the position book only on saving. The editor class holds the copy and the price rules; the
 * dialog draws one list row per node and lays a cell editor over the clicked cell. A finished cell
 * goes through CommitEditor to the matching Commit method, after which the list is refilled,
 * because rows may have come or gone. Fills that arrive meanwhile enter through PositionChanged,
 * which adapts the copy or closes the dialog. Start has to load the copy before the dialog is
 * built, since the constructor already fills the list from it.
 */
#include "tradeui/StopOrderDialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls/PlainNumbers.h"
#include "controls/XPButton.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinMessages.h"
#include "trade/AutoOrderText.h"
#include "trade/PositionStops.h"
#include "trade/TradeLog.h"
#include "tradeui/HelpLink.h"
#include "tradeui/OrderPanels.h"

namespace tradeui {

using autoorder::FieldView;
using platform::GbkToUtf8;

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// Contract, direction and hedge flag together identify a position. The whole contract field is
// compared, including the bytes after its terminator.
bool SamePosition(const InvestorPosition_Lite& a, const InvestorPosition_Lite& b) {
  return std::memcmp(a.contract, b.contract, sizeof a.contract) == 0 && a.direction == b.direction &&
         a.hedge == b.hedge;
}

// Decimals are held to 0 to 8, so an odd setting cannot ask for a negative or huge precision.
std::string Price(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 8), v);
  return text;
}

}  // namespace

// Texts 1 to 5 belong to refused prices, the later ones to fills. Number 0 means no warning and
// falls to the empty text.
const char* StopWarningText(int number) {
  switch (number) {
    case 1:
      return "止损价必须低于该合约的最新价，请重新设置。  ";
    case 2:
      return "止损价必须高于该合约的最新价，请重新设置。  ";
    case 3:
      return "止盈价必须高于该合约的最新价，请重新设置。  ";
    case 4:
      return "止盈价必须低于该合约的最新价，请重新设置。  ";
    case 5:
      return "最新价为 0 时，浮动止损无效。  ";
    case 6:
      return "平仓成交导致持仓数量变化，最接近现价的止损止盈已被修改数量或删除。  ";
    case 7:
      return "平仓成交导致持仓数量变化。  ";
    case 8:
      return "开仓成交，已自动添加止损止盈设置。  ";
    default:
      return "";
  }
}

// The index must be valid here and is used only once: later lookups go by the copied key, because
// the book's entries may move or vanish while the dialog is open.
StopOrderEditor::StopOrderEditor(StopEditorServices services, int index, int defaultUnit)
    : services_(std::move(services)), defaultUnit_(defaultUnit) {
  key_ = services_.book.Entries()[std::size_t(index)];
  // The key serves for comparison only, so it keeps no pointer to a stop list that belongs to the
  // book.
  key_.stops = nullptr;
}

// Searches afresh on each call and gives the first match, or -1 once the position has gone from
// the book.
int StopOrderEditor::EntryIndex() const {
  const auto& entries = services_.book.Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (SamePosition(entries[i], key_)) return static_cast<int>(i);
  }
  return -1;
}

// Loads the book's stops into the copy, or empties it when the position has none, then lets
// Rebuild add rows for the volume they do not cover. The unit choice goes back to automatic.
void StopOrderEditor::Start() {
  const int index = EntryIndex();
  const StopOrderPointer* stops = index >= 0 ? services_.book.Entries()[std::size_t(index)].stops : nullptr;
  if (stops != nullptr)
    copy_.Assign(*stops);
  else
    copy_.Nodes().clear();
  unit_ = kAuto;
  Rebuild(true);
}

// The same position may stand in several entries, so their volumes are added up; entries of zero
// or negative volume do not count.
std::int32_t StopOrderEditor::MatchingVolume() const {
  std::int32_t total = 0;
  for (const auto& e : services_.book.Entries()) {
    if (SamePosition(e, key_) && e.volume > 0) total += e.volume;
  }
  return total;
}

// Brings the rows up to the position's volume by adding rows without prices. With 5 lots held and
// rows for 2, the 3 uncovered lots become one row of 3 in automatic mode, three rows of 1 in
// single mode, and rows of 2 and 1 with a default unit of 2. Rows that already cover the position
// get nothing added.
void StopOrderEditor::Rebuild(bool prune) {
  const std::int32_t total = MatchingVolume();
  if (prune) copy_.Prune(-1);
  std::int32_t uncovered = total - copy_.GetTotalVolume();
  // A default unit of 0 means none was given; the uncovered volume found now takes its place and
  // stays for later calls.
  if (defaultUnit_ == 0) defaultUnit_ = uncovered;
  const StopStamp stamp = services_.stamp ? services_.stamp() : StopStamp{};
  while (uncovered > 0) {
    std::int32_t unit = unit_ == kOne ? 1 : unit_ == kDefault ? defaultUnit_ : uncovered;
    // At least 1, so the loop ends, and at most what is left, so the last row cannot overshoot the
    // position.
    unit = std::min(std::max(unit, 1), uncovered);
    copy_.AddStop(unit, 0, 0, 0, 0, services_.stopExpiredDefault, stamp);
    uncovered -= unit;
  }
}

// The most this row may hold: its own volume if it already has a price, plus whatever the
// protected rows leave free. With 5 lots held and 2 of them protected, the protected row of 2 may
// grow to 5 and a row without prices to 3.
std::int32_t StopOrderEditor::VolumeMaximum(int row) const {
  const auto& nodes = copy_.Nodes();
  if (row < 0 || row >= static_cast<int>(nodes.size())) return 0;
  const StopOrder& s = nodes[std::size_t(row)].order;
  return ((HasStopLoss(s) || HasTakeProfit(s)) ? s.volume : 0) + MatchingVolume() - copy_.GetProtectedVolume();
}

// Stores the volume as given, so the caller has to cut it to VolumeMaximum first. Row numbers may
// be different afterwards.
void StopOrderEditor::CommitVolume(int row, std::int32_t volume) {
  auto& nodes = copy_.Nodes();
  if (row < 0 || row >= static_cast<int>(nodes.size())) return;
  nodes[std::size_t(row)].order.volume = volume;
  // The edited row is named to Prune only while it still has volume. Rebuild then gets false, as
  // pruning again with -1 would drop that distinction.
  copy_.Prune(volume > 0 ? row : -1);
  Rebuild(false);
}

// A long position's stop must lie below the last price, a short one's above it. Equality is
// refused too: long at 3500 with a stop of 3500 gives warning 1. A refused price is stored as 0,
// so the row loses its former stop as well. Without a last price nothing can be compared and the
// value is taken; Save checks again.
int StopOrderEditor::CommitStop(int row, double v) {
  auto& nodes = copy_.Nodes();
  if (row < 0 || row >= static_cast<int>(nodes.size())) return 0;
  const double last = services_.lastPrice ? services_.lastPrice() : 0;
  int warning = 0;
  if (PriceSet(v) && last != 0) {
    if (Long() && !(v < last)) warning = 1;
    if (!Long() && !(v > last)) warning = 2;
  }
  nodes[std::size_t(row)].order.stopPrice = warning != 0 ? 0 : v;
  return warning;
}

// The trailing step is measured from a reference price, so setting one needs a last price to start
// from. Without it the step becomes 0 and warning 5 is returned. Clearing the step leaves the old
// reference in place.
int StopOrderEditor::CommitTrail(int row, double v) {
  auto& nodes = copy_.Nodes();
  if (row < 0 || row >= static_cast<int>(nodes.size())) return 0;
  const double last = services_.lastPrice ? services_.lastPrice() : 0;
  int warning = 0;
  if (PriceSet(v)) {
    if (last != 0)
      nodes[std::size_t(row)].order.trailReference = last;
    else
      warning = 5;
  }
  nodes[std::size_t(row)].order.trailStep = warning != 0 ? 0 : v;
  return warning;
}

// The mirror of CommitStop: above the last price for a long position, below it for a short one,
// and 0 when refused.
int StopOrderEditor::CommitTakeProfit(int row, double v) {
  auto& nodes = copy_.Nodes();
  if (row < 0 || row >= static_cast<int>(nodes.size())) return 0;
  const double last = services_.lastPrice ? services_.lastPrice() : 0;
  int warning = 0;
  if (PriceSet(v) && last != 0) {
    if (Long() && !(v > last)) warning = 3;
    if (!Long() && !(v < last)) warning = 4;
  }
  nodes[std::size_t(row)].order.takeProfit = warning != 0 ? 0 : v;
  return warning;
}

// A day-only stop carries the trade date it is good for; 0 stands for no expiry.
void StopOrderEditor::CommitValidity(int row, bool day, std::int32_t tradeDate) {
  auto& nodes = copy_.Nodes();
  if (row < 0 || row >= static_cast<int>(nodes.size())) return;
  nodes[std::size_t(row)].order.validDay = day ? tradeDate : 0;
}

// Empties the copy alone and covers the position with rows without prices again; the book keeps
// its stops until Save.
void StopOrderEditor::DeleteAll() {
  copy_.Nodes().clear();
  Rebuild(false);
}

// Returns the refusal text, or an empty string when the dialog may close. All rows are checked
// before the book is touched, so one bad price keeps every row from being stored.
std::string StopOrderEditor::Save() {
  copy_.Prune(-1);
  const double last = services_.lastPrice ? services_.lastPrice() : 0;
  bool error = false;
  for (StopNode& node : copy_.Nodes()) {
    StopOrder& s = node.order;
    // The market may have moved since a cell was committed, so each price is held against the last
    // price once more.
    if (last != 0) {
      if (Long())
        error |= (HasStopLoss(s) && !(s.stopPrice < last)) || (HasTakeProfit(s) && !(s.takeProfit > last));
      else
        error |= (HasStopLoss(s) && !(s.stopPrice > last)) || (HasTakeProfit(s) && !(s.takeProfit < last));
    }
    // Trailing starts from the price at the time of saving, not at the time of typing. A step
    // without a stop loss is dropped, as it has no stop to move.
    if (PriceSet(s.trailStep)) {
      if (HasStopLoss(s) && last != 0)
        s.trailReference = last;
      else if (!HasStopLoss(s))
        s.trailStep = 0;
    }
  }
  if (error) {
    return Long() ? "止损止盈设置有误：\n\n止损价必须低于该合约的最新价，止盈价必须高于该合约的最新价。  "
                  : "止损止盈设置有误：\n\n止损价必须高于该合约的最新价，止盈价必须低于该合约的最新价。  ";
  }
  const int index = EntryIndex();
  // The position was closed meanwhile: nothing is written, and the empty text lets the dialog
  // close as after a normal save.
  if (index < 0) return {};
  PositionStops& stops = services_.book.Stops();
  InvestorPosition_Lite& e = services_.book.Entries()[std::size_t(index)];
  // A position without a stop list gets one through AddPositionStop with the first row; the Assign
  // below then replaces its content with all rows. With no rows and no list there is nothing to
  // create.
  if (e.stops == nullptr && !copy_.Empty()) {
    const StopOrder& first = copy_.Nodes().front().order;
    stops.AddPositionStop(index, first.volume, first.stopPrice, first.trailStep, first.takeProfit, first.trailReference,
                          first.validDay != 0);
  }
  if (e.stops != nullptr) e.stops->Assign(copy_);
  copy_.Nodes().clear();
  services_.log.TradeLog(3009, "1|");
  // Sorted and trimmed before the write, so the stored list is the one in use.
  stops.SortPositionStops(index);
  stops.TrimPositionStops(index);
  stops.SavePositionStops(index, true);
  return {};
}

// Fits the copy to a fill while the dialog is open and tells the dialog what to redraw. The order
// of the tests matters: stops that no longer fit are trimmed first, then surplus rows are rebuilt,
// and only a position that still has room takes the stop that came with an opening fill.
StopOrderEditor::Fill StopOrderEditor::OnPositionChanged(const InvestorPosition_Lite& entry, const StopOrder& added) {
  if (!SamePosition(entry, key_)) return Fill::kNotMine;
  const std::int32_t matching = MatchingVolume();
  if (copy_.TrimToPosition(matching)) {
    copy_.Prune(-1);
    if (copy_.Empty() && matching <= 0) return Fill::kClose;
    if (copy_.Empty()) return Fill::kClose;
    Rebuild(true);
    return Fill::kTrimmed;
  }
  if (matching <= 0) return Fill::kClose;
  // The trim changed nothing, yet the rows together still exceed the position, so they are divided
  // anew without a warning.
  if (matching < copy_.GetTotalVolume()) {
    Rebuild(true);
    return Fill::kRebuilt;
  }
  if (added.volume > 0) {
    StopStamp stamp = services_.stamp ? services_.stamp() : StopStamp{};
    copy_.AddStop(added.volume, added.stopPrice, added.trailStep, added.takeProfit, added.trailReference,
                  added.validDay != 0, stamp);
    // Sorted before the trim, so the new stop has its place by price when volume has to be taken
    // away; Rebuild then covers what remains.
    copy_.Sort(key_.direction);
    copy_.TrimToPosition(matching);
    Rebuild(true);
    return Fill::kAdded;
  }
  return Fill::kKept;
}

// ---- The dialog.

namespace {

// Reports which cell was pressed with the left button. The base class goes first, so the selection
// is already up to date when the cell's editor opens.
class StopList : public controls::TXPListView {
 public:
  explicit StopList(QWidget* parent) : controls::TXPListView(parent) {}
  std::function<void(int row, int column)> onCell;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    controls::TXPListView::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    if (item == nullptr || !onCell) return;
    onCell(indexOfTopLevelItem(item), columnAt(e->position().toPoint().x()));
  }
};

}  // namespace

StopOrderDialog::StopOrderDialog(QWidget* parent, StopOrderEditor& editor, int decimals, std::int32_t tradeDate)
    : QDialog(parent), editor_(editor), decimals_(decimals), tradeDate_(tradeDate) {
  setObjectName("TSetStopOrderDlg");
  setWindowTitle(Q("止损止盈设置"));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(12);
  setFont(font);
  setFixedSize(434, 373);
  const InvestorPosition_Lite& p = editor_.Position();
  char text[160];
  std::snprintf(text, sizeof text, "为 %s （%s,%s）设置止损止盈。",
                GbkToUtf8(std::string(FieldView(p.contract))).c_str(), p.direction == '2' ? "买入" : "卖出",
                autoorder::HedgeName(p.hedge));
  auto* title = new QLabel(Q(text), this);
  title->setObjectName("Label1");
  title->setGeometry(10, 8, 414, 18);
  auto* paused = new QLabel(Q("修改结束之前，该合约的止损止盈功能已暂停。"), this);
  paused->setObjectName("Label12");
  paused->setStyleSheet("color:rgb(255,0,0);");
  paused->setGeometry(10, 26, 414, 18);
  auto* list = new StopList(this);
  list_ = list;
  list_->setObjectName("XPListView1");
  list_->UseFlatHeader();
  list_->header()->setSectionsMovable(false);
  list_->setRootIsDecorated(false);
  list_->setColumnCount(6);
  list_->setHeaderLabels({Q("设置时间"), Q("数量"), Q("止损价"), Q("浮动止损"), Q("止盈价"), Q("有效期")});
  const int widths[6] = {108, 44, 60, 60, 60, 50};
  for (int i = 0; i < 6; ++i) list_->setColumnWidth(i, widths[i]);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setGeometry(10, 46, 414, 180);
  list->onCell = [this](int row, int column) { EditCell(row, column); };
  // The volume cell's editor and one price edit for each price column (the
  // price edit's typing rule); edit_ is the one open.
  volumeEdit_ = new controls::TXPEdit(list_->viewport());
  volumeEdit_->setObjectName("XPEdit1");
  std::vector<QLineEdit*> editors{volumeEdit_};
  for (int i = 0; i < 3; ++i) {
    priceEdits_[std::size_t(i)] = new controls::TXPPriceEdit(list_->viewport());
    priceEdits_[std::size_t(i)]->setObjectName(QStringLiteral("XPPriceEdit%1").arg(i + 1));
    editors.push_back(priceEdits_[std::size_t(i)]);
  }
  for (QLineEdit* e : editors) {
    e->hide();
    e->installEventFilter(this);
    // Return and loss of focus both end here. Only the editor now open may commit; a signal from
    // another one is ignored.
    connect(e, &QLineEdit::editingFinished, this, [this, e] {
      if (e == edit_) CommitEditor();
    });
  }
  // Never left null: CommitEditor reads its text before it knows whether a cell is open at all.
  edit_ = priceEdits_[0];
  auto* spin = new UpDown(list_->viewport());
  spin_ = spin;
  spin_->hide();
  spin->onStep = [this](int step) { StepEditor(step); };
  spin_->installEventFilter(this);
  validity_ = new controls::TXPComboBox(list_->viewport());
  validity_->setObjectName("XPComboBox1");
  validity_->addItems({Q("永久"), Q("当日")});
  validity_->hide();
  // The activated signal comes from the user's choice only, so presetting the index in EditCell
  // commits nothing.
  connect(validity_, &QComboBox::activated, this, [this] { CommitEditor(); });
  auto* unitLabel = new QLabel(Q("单位数量:"), this);
  unitLabel->setObjectName("Label13");
  unitLabel->setGeometry(10, 232, 64, 20);
  const char* units[3] = {"自动", "1 手", "默认手数"};
  for (int i = 0; i < 3; ++i) {
    auto* r = new controls::TXPRadioButton(this);
    r->setObjectName(QStringLiteral("XPRadioButton%1").arg(i + 1));
    r->setText(Q(units[i]));
    r->setGeometry(76 + i * 70, 232, 68, 20);
    // The clicked signal does not follow from setChecked, so SetUnit can check the button without
    // calling itself.
    connect(r, &QRadioButton::clicked, this, [this, i] { SetUnit(i); });
    units_.push_back(r);
  }
  units_[0]->setChecked(true);
  const auto button = [this](const char* name, const char* caption) {
    auto* b = new controls::TXPButton(this);
    b->setObjectName(name);
    b->setText(Q(caption));
    return b;
  };
  auto* all = button("XPButton1", "全部删除");
  all->setGeometry(344, 230, 80, 24);
  connect(all, &QPushButton::clicked, this, [this] { DeleteAll(); });
  const char* notes[4] = {
      "1. 点击列表中的数量、价格或有效期即可修改。", "2. 止损止盈在本机执行，须保持本机运行并登录。",
      "3. 触发后按设定的价格方式委托，不保证成交价格。", "4. 开仓后自动设置止损止盈请在参数设置中设定。"};
  for (int i = 0; i < 4; ++i) {
    auto* l = new QLabel(Q(notes[i]), this);
    l->setGeometry(10, 260 + i * 18, 414, 16);
  }
  helpLead_ = new QLabel(Q("使用此功能前，请先"), this);
  helpLead_->setObjectName("Label10");
  helpLead_->setGeometry(10, 340, 110, 20);
  help_ = new QLabel(Q("<a href=\"#\" style=\"color:rgb(0,0,255)\">查看帮助</a>"), this);
  help_->setObjectName("Label9");
  help_->setGeometry(118, 340, 60, 20);
  SetHelpAddress({});
  auto* save = button("XPButton4", "保存");
  save->setDefault(true);
  save->setGeometry(272, 338, 70, 24);
  connect(save, &QPushButton::clicked, this, [this] { SaveClicked(); });
  auto* cancel = button("XPButton2", "取消");
  cancel->setGeometry(352, 338, 70, 24);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  Refill();
}

StopOrderDialog::~StopOrderDialog() {
  // An open cell editor loses the focus as the dialog's children go, after
  // this part of the dialog is gone: it must commit nothing then.
  volumeEdit_->disconnect(this);
  for (controls::TXPPriceEdit* e : priceEdits_) e->disconnect(this);
}

// Draws list row i from node i; the cell editors rely on this when they pass a row number back to
// the editor.
void StopOrderDialog::Refill() {
  list_->clear();
  const auto& nodes = editor_.Copy().Nodes();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const StopOrder& s = nodes[i].order;
    auto* item = new QTreeWidgetItem(list_);
    // The creation time is packed into one number: years since 2000 from bit 26, month from 22,
    // day from 17, hour from 12, minute from 6. 1632823168 reads as 2024-05-09 14:30; the low six
    // bits are not shown.
    const unsigned c = s.created;
    char text[64];
    std::snprintf(text, sizeof text, "%u-%02u-%02u %02u:%02u", 2000 + (c >> 26), (c >> 22) & 0x0F, (c >> 17) & 0x1F,
                  (c >> 12) & 0x1F, (c >> 6) & 0x3F);
    item->setText(0, Q(text));
    item->setText(1, QString::number(s.volume));
    item->setText(2, HasStopLoss(s) ? Q(Price(s.stopPrice, decimals_)) : QString());
    // A trailing step shows only beside a stop loss, since Save drops it otherwise.
    item->setText(3, HasStopLoss(s) && PriceSet(s.trailStep) ? Q(Price(s.trailStep, decimals_)) : QString());
    item->setText(4, HasTakeProfit(s) ? Q(Price(s.takeProfit, decimals_)) : QString());
    item->setText(5, Q(s.validDay != 0 ? "当日" : "永久"));
  }
}

void StopOrderDialog::SetHelpAddress(const std::string& address) { SetUpHelpLink(help_, address, helpLead_); }

// Moves a price by step ticks and puts it on the tick grid: 3502 with tick 5 goes up to 3505.
// Without a positive tick the price stays as it is, and a result below zero becomes 0.
double StepStopPrice(double v, int step, double tick, double last, bool trailing) {
  if (!(tick > 0)) return v;
  // An empty price starts one tick to the other side of the last price, so the first press in
  // either direction lands on the last price itself. A trailing step is a distance and counts up
  // from 0 instead.
  if (!trailing && v < 0.01) v = last > 0 ? (step > 0 ? last - tick : last + tick) : 0;
  // The small addition keeps a quotient such as 2.9999999 from being cut down by a whole tick.
  v = std::trunc((v + step * tick) / tick + 1e-6) * tick;
  return v > 0 ? v : 0;
}

// Changes only the text in the open cell; the copy gets the value when the cell is committed. Text
// that is no number counts as 0.
void StopOrderDialog::StepEditor(int step) {
  if (editRow_ < 0 || editColumn_ < 1 || editColumn_ > 4 || step == 0) return;
  const std::string text = edit_->text().toStdString();
  if (editColumn_ == 1) {
    int v = 0;
    if (!controls::ParsePlainCount(text, &v)) v = 0;
    // The same ceiling as in StopVolumeOfText, so stepping cannot reach a volume that the commit
    // would cut.
    const std::int32_t top = std::max(0, std::min(editor_.VolumeMaximum(editRow_), 32767));
    edit_->setText(QString::number(std::clamp(v + (step > 0 ? 1 : -1), 0, top)));
  } else {
    double v = 0;
    if (!controls::ParsePlainDecimal(text, &v)) v = 0;
    v = StepStopPrice(v, step > 0 ? 1 : -1, tick_, editor_.LastPrice(), editColumn_ == 3);
    edit_->setText(Q(Price(v + 0.00001, decimals_)));
  }
  edit_->setFocus();
}

bool StopOrderDialog::eventFilter(QObject* watched, QEvent* event) {
  // The wheel over a price editor or its up-down spins it.
  if ((watched == edit_ || watched == spin_) && event->type() == QEvent::Wheel && editColumn_ >= 2 &&
      editColumn_ <= 4) {
    StepEditor(static_cast<QWheelEvent*>(event)->angleDelta().y() > 0 ? 1 : -1);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Closes the open cell without committing it. Hiding a focused edit makes it signal that editing
// finished, which would enter CommitEditor again, hence the blockers. Row and column -1 mean that
// no cell is open.
void StopOrderDialog::hideEditors() {
  QSignalBlocker a(volumeEdit_), b(validity_), c(priceEdits_[0]), d(priceEdits_[1]), e(priceEdits_[2]);
  spin_->hide();
  volumeEdit_->hide();
  for (controls::TXPPriceEdit* price : priceEdits_) price->hide();
  validity_->hide();
  editRow_ = editColumn_ = -1;
}

// Opens the editor for columns 1 to 5; the creation time in column 0 cannot be edited. Text in a
// cell still open is dropped here.
void StopOrderDialog::EditCell(int row, int column) {
  hideEditors();
  QTreeWidgetItem* item = list_->topLevelItem(row);
  if (item == nullptr || column < 1 || column > 5) return;
  list_->setCurrentItem(item);
  editRow_ = row;
  editColumn_ = column;
  const QRect cell = list_->visualItemRect(item).adjusted(list_->columnViewportPosition(column), 0, 0, 0);
  const QRect box(list_->columnViewportPosition(column), cell.top(), list_->columnWidth(column), cell.height());
  if (column == 5) {
    validity_->setCurrentIndex(item->text(5) == Q("当日") ? 1 : 0);
    validity_->setGeometry(box);
    validity_->show();
    validity_->setFocus();
    return;
  }
  // Columns 2, 3 and 4 use price edits 0, 1 and 2.
  edit_ = column == 1 ? static_cast<QLineEdit*>(volumeEdit_) : priceEdits_[std::size_t(column - 2)];
  edit_->setText(item->text(column));
  // The up-down sits at the cell's right end.
  edit_->setGeometry(box.adjusted(0, 0, -16, 0));
  spin_->setGeometry(box.right() - 15, box.top(), 16, box.height());
  edit_->show();
  spin_->show();
  edit_->setFocus();
}

std::int32_t StopVolumeOfText(double typed, std::int32_t maximum) {
  const std::int32_t limit = std::max(0, std::min(maximum, 32767));
  // Cut in floating point first: a huge number must become the limit, not
  // wrap to something negative that would drop the stop.
  if (std::isnan(typed)) return 0;
  return static_cast<std::int32_t>(std::clamp(typed, 0.0, static_cast<double>(limit)));
}

void StopOrderDialog::warn(int number, bool refusal) {
  if (number != 0) postWarning(StopWarningText(number), refusal);
}

// The text is kept as a bare pointer until the box appears, so it has to be a string literal or
// live as long.
void StopOrderDialog::postWarning(const char* text, bool refusal) {
  // Shown by the dialog's own loop once the handler that refused has
  // returned: a box inside a fill's handling or a cell's focus change would
  // run the whole program under it. Gone with the dialog, as its messages are.
  // Until a refused cell's box has been seen, 保存 does nothing: the Return
  // that left the cell reaches the default button right after the refusal.
  if (refusal) ++refusalsPending_;
  QPointer<StopOrderDialog> self(this);
  PostTask([self, text, refusal] {
    if (!self) return;
    ::MessageBox(0, text, "警告", MB_ICONWARNING | MB_TOPMOST);
    // The dialog may have been destroyed while the box was up, so the pointer is tested a second
    // time.
    if (self && refusal) --self->refusalsPending_;
  });
}

// Takes the open cell into the copy. True means there is nothing to object to, also when no cell
// was open; false keeps SaveClicked from going on.
bool StopOrderDialog::CommitEditor() {
  // Read before hideEditors, which resets the row and column.
  const int row = editRow_, column = editColumn_;
  const std::string text = edit_->text().toStdString();
  const bool day = validity_->currentIndex() == 1;
  hideEditors();
  if (row < 0) return true;
  // A cell takes its text only when all of it is a number; an empty price
  // cell clears the price. Anything else leaves the row as it was.
  double v = 0;
  int count = 0;
  // An empty volume cell passes and counts as 0, while text such as 3a is refused.
  if (column == 1 ? !text.empty() && !controls::ParsePlainCount(text, &count)
                  : column >= 2 && column <= 4 && !text.empty() && !controls::ParsePlainDecimal(text, &v)) {
    Refill();
    postWarning(column == 1 ? "请填入正确的数量。  " : "请填入正确的价格。  ", true);
    return false;
  }
  int warning = 0;
  switch (column) {
    case 1:
      editor_.CommitVolume(row, StopVolumeOfText(count, editor_.VolumeMaximum(row)));
      break;
    case 2:
      warning = editor_.CommitStop(row, v);
      break;
    case 3:
      warning = editor_.CommitTrail(row, v);
      break;
    case 4:
      warning = editor_.CommitTakeProfit(row, v);
      break;
    case 5:
      editor_.CommitValidity(row, day, tradeDate_);
      break;
    default:
      break;
  }
  // Needed after a refusal too, since the refused price was stored as 0 and the cell has to show
  // it empty.
  Refill();
  warn(warning, true);
  return warning == 0;
}

// Takes effect at once: the rows are pruned and the uncovered volume is divided by the new unit.
void StopOrderDialog::SetUnit(int unit) {
  units_[std::size_t(std::clamp(unit, 0, 2))]->setChecked(true);
  editor_.SetUnit(static_cast<StopOrderEditor::Unit>(unit));
  editor_.Rebuild(true);
  Refill();
}

void StopOrderDialog::DeleteAll() {
  if (::MessageBox(0, "删除所有的止损止盈设置？  ", "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) return;
  // An open editor would keep a row number that the rebuilt list may no longer have.
  hideEditors();
  editor_.DeleteAll();
  Refill();
}

bool StopOrderDialog::SaveClicked() {
  // The cell still open is committed first, so text typed just before saving counts. A refusal
  // whose box has not been closed yet also stops the save.
  if (!CommitEditor() || refusalsPending_ > 0) return false;
  const std::string refusal = editor_.Save();
  if (!refusal.empty()) {
    ::MessageBox(0, refusal, "警告", MB_ICONWARNING | MB_TOPMOST);
    // Save may have pruned rows or cleared trailing steps before it refused, so the list is drawn
    // again.
    Refill();
    return false;
  }
  accept();
  return true;
}

// Each result that changes the rows closes the open cell first, because its row number may now
// mean another stop; text typed there is lost. A fill for another position, or one that changes
// nothing, leaves the open cell alone. These warnings are no refusals and do not hold up saving.
void StopOrderDialog::PositionChanged(const InvestorPosition_Lite& entry, const StopOrder& added) {
  switch (editor_.OnPositionChanged(entry, added)) {
    case StopOrderEditor::Fill::kTrimmed:
      hideEditors();
      Refill();
      warn(6);
      break;
    case StopOrderEditor::Fill::kAdded:
      hideEditors();
      Refill();
      warn(8);
      break;
    case StopOrderEditor::Fill::kRebuilt:
      hideEditors();
      Refill();
      break;
    case StopOrderEditor::Fill::kClose:
      // The position is gone or no stops are left for it, so the dialog closes without saving.
      reject();
      break;
    default:
      break;
  }
}

}  // namespace tradeui
