/*
 * Shows live condition orders and fired ones as rows of one list and applies the button actions to
 * the selected rows. Refill rebuilds the list for the current tab: live rows come from the desk's
 * order array, history rows from the history file, and ConditionRowCells turns both into text. The
 * order array is shared state that can change while a message box or dialog is open, so live rows
 * carry an array index and a key, and handlers that wait for an answer find their orders again by
 * key. Modify, Delete and PauseOrEnable save the array once they have changed it.
 */
#include "tradeui/ConditionOrderPage.h"

#include <QHeaderView>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/files/SaveFile.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"
#include "trade/AutoOrderText.h"
#include "trade/TradeContracts.h"

namespace tradeui {

using autoorder::FieldView;
using platform::GBK;
using platform::GbkToUtf8;

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
// Both roles sit on column 0 of live rows only. The index holds until the array next gains or
// loses an order; the key goes on naming the same order after that.
constexpr int kIndexRole = Qt::UserRole + 1;
constexpr int kKeyRole = Qt::UserRole + 2;
// The gap between the two limits spaces out the rewriting: a file cut to 100 records is cut again
// only when it reaches 151, which is 51 firings later.
constexpr std::size_t kHistoryShown = 100;
constexpr std::size_t kHistoryKept = 150;

std::string Fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 8), v);
  return text;
}

// Zero, negative values and rounding noise up to 0.0001 count as "no price entered".
bool Set(double v) { return v > 0.0001; }

}  // namespace

// Cells that do not apply to an order stay empty strings, so the result has eight entries whatever
// the record holds. History rows use two decimals whatever the caller passes.
std::vector<std::string> ConditionRowCells(const ConditionOrder_Save_14& o, int decimals, bool history) {
  if (history) decimals = 2;
  std::vector<std::string> cells(8);
  const std::string code = GbkToUtf8(std::string(FieldView(o.InstrumentID)));
  char text[160];
  if (history) {
    std::snprintf(text, sizeof text, "%u-%02u-%02u %02u:%02u:%02u", unsigned(o.Time.wYear), unsigned(o.Time.wMonth),
                  unsigned(o.Time.wDay), unsigned(o.Time.wHour), unsigned(o.Time.wMinute), unsigned(o.Time.wSecond));
    cells[0] = text;
  } else {
    cells[0] = IsPaused(o) ? "暂停" : "正常";
  }
  // Parked is tested first, so a parked order reads 预埋 whatever its TriggerKind says.
  if (IsParked(o)) {
    cells[1] = code + " 预埋";
  } else if (o.TriggerKind == conditiontrigger::kAtOpening) {
    cells[1] = code + " 开盘时";
  } else if (o.TriggerKind == conditiontrigger::kAtTime) {
    // The time is packed as decimal HHMMSS: 93005 gives 93005 / 10000 = 9, 930 % 100 = 30 and
    // 93005 % 100 = 5, shown as 09:30:05.
    const int t = TriggerTimeOf(o);
    std::snprintf(text, sizeof text, " 时间到达 %02u:%02u:%02u", unsigned(t / 10000), unsigned(t / 100 % 100),
                  unsigned(t % 100));
    cells[1] = code + text;
  } else {
    static const char* const sources[] = {"最新价", "买一价", "卖一价"};
    std::string ticks;
    // A count of 1 is the plain condition and is not mentioned. With 3 ticks, the last price and
    // level 3500 at 0 decimals, the cell reads "code 最新价 连续3笔 >= 3500".
    if (o.TickCount > 1) {
      std::snprintf(text, sizeof text, " 连续%i笔 ", int(o.TickCount));
      ticks = text;
    }
    // A PriceSource above 2 has no entry in the table, so its name is left out instead of reading
    // past the end. Any trigger kind left here other than kPriceAtOrBelow shows as ">=".
    cells[1] = code + " " + (o.PriceSource < 3 ? sources[o.PriceSource] : "") + ticks +
               (o.TriggerKind == conditiontrigger::kPriceAtOrBelow ? "<=" : ">=") + " " + Fixed(o.Level, decimals);
  }
  switch (o.PriceKind) {
    case conditionprice::kFixed:
      cells[2] = Fixed(o.FixedPrice, decimals);
      break;
    case conditionprice::kQueue:
      cells[2] = "挂单价";
      break;
    case conditionprice::kLimitUp:
      cells[2] = "涨停价";
      break;
    case conditionprice::kLimitDown:
      cells[2] = "跌停价";
      break;
    // Also takes any price kind not listed above. The word for up or down comes from the side, not
    // from the sign of AdjustTicks: a sell with 2 reads "对手价 向下调整2个价位".
    default:
      if (o.AdjustTicks != 0) {
        std::snprintf(text, sizeof text, "对手价 %s调整%i个价位", o.Direction == '0' ? "向上" : "向下", o.AdjustTicks);
        cells[2] = text;
      } else {
        cells[2] = "对手价";
      }
  }
  // The record's offset characters are not the form's numbers: here '1' is 平仓 and anything but '0'
  // and '1' is 平今, while ConditionForm has 1 for 平今 and 2 for 平仓.
  std::snprintf(text, sizeof text, "%s%s %i手", o.Direction == '0' ? "买" : "卖",
                o.OffsetFlag == '0'   ? "开仓"
                : o.OffsetFlag == '1' ? "平仓"
                                      : "平今",
                o.Volume);
  cells[3] = text;
  // A stop-loss or a take-profit brings up all three values, unset ones as zero. A trailing step
  // alone leaves the cell empty.
  if (Set(o.StopLoss) || Set(o.TakeProfit))
    cells[4] =
        Fixed(o.StopLoss, decimals) + " / " + Fixed(o.TrailStep, decimals) + " / " + Fixed(o.TakeProfit, decimals);
  // Re-ordering is shown only beside a cancel delay, so without one both cells stay blank.
  if (o.CancelAfter >= 1) {
    cells[5] = std::to_string(o.CancelAfter) + "秒";
    cells[6] = o.ReOrder ? "√" : "×";
  }
  if (history)
    cells[7] = (o.StateFlags & kConditionFiredByHand) ? "手动" : "自动";
  else
    cells[7] = o.ValidDate != 0 ? "当日" : "永久";
  return cells;
}

std::vector<ConditionOrder_Save_14> ReadConditionHistoryPage(const std::string& path) {
  std::vector<ConditionOrder_Save_14> shown;
  std::ifstream in(path, std::ios::binary);
  if (!in) return shown;
  char magic[kConditionMagicSize] = {};
  // A file that is too short or starts with another mark gives an empty page, and returning here
  // also keeps it from being rewritten below.
  if (!in.read(magic, sizeof magic) || std::memcmp(magic, kConditionHistoryMagic, sizeof magic) != 0) return shown;
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::size_t>(in.tellg());
  // The magic was read in full, so size is at least kConditionMagicSize and the unsigned
  // subtraction cannot wrap. The division drops an incomplete record at the end.
  const std::size_t n = (size - kConditionMagicSize) / sizeof(ConditionOrder_Save_14);
  // With 130 records, first is 30 and records 30 to 129 are read; with 80 it is 0 and all are
  // read.
  const std::size_t first = n > kHistoryShown ? n - kHistoryShown : 0;
  in.seekg(static_cast<std::streamoff>(kConditionMagicSize + first * sizeof(ConditionOrder_Save_14)));
  std::vector<ConditionOrder_Save_14> inFileOrder(n - first);
  if (!inFileOrder.empty())
    in.read(reinterpret_cast<char*>(inFileOrder.data()),
            static_cast<std::streamsize>(inFileOrder.size() * sizeof(ConditionOrder_Save_14)));
  // Keeps only the whole records that were really read, so a short read leaves no zeroed rows at
  // the end.
  inFileOrder.resize(static_cast<std::size_t>(in.gcount()) / sizeof(ConditionOrder_Save_14));
  in.close();
  if (n > kHistoryKept) {
    // Compaction: the file keeps what the page shows.
    platform::SaveFile out(path);
    // The records go back oldest first, in file order; only the returned list is reversed. The
    // commit is reached only when the open and both writes succeed.
    if (out.open() && out.write(magic, sizeof magic) &&
        out.write(inFileOrder.data(), inFileOrder.size() * sizeof(ConditionOrder_Save_14)))
      out.commit();
  }
  shown.assign(inFileOrder.rbegin(), inFileOrder.rend());
  return shown;
}

// The tabs are added before currentChanged is connected, because adding the first tab already
// emits it and Refill needs the list and all four buttons. The closing Refill call then does the
// first fill and layout.
ConditionOrderPage::ConditionOrderPage(QWidget* parent, ConditionPageContext context)
    : QWidget(parent), ctx_(std::move(context)) {
  setObjectName("PanelConditionOrder");
  tabs = new controls::TXPTabControl(this);
  tabs->setObjectName("XPTabControl4");
  tabs->addTab(Q("未触发的条件单"));
  tabs->addTab(Q("已触发的条件单"));
  list_ = new controls::TXPListView(this);
  list_->setObjectName("XPListViewConditionOrder");
  list_->UseFlatHeader();
  list_->header()->setSectionsMovable(false);
  list_->setRootIsDecorated(false);
  list_->setColumnCount(8);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setHeaderLabels(
      {Q("状态"), Q("条件"), Q("价格"), Q("委托"), Q("止损 / 浮动 / 止盈"), Q("撤单"), Q("重新委托"), Q("有效期")});
  const auto button = [this](const char* name, const char* caption) {
    auto* b = new controls::TXPButton(this);
    b->setObjectName(name);
    b->setText(Q(caption));
    return b;
  };
  pause = button("XPButtonCOPause", "暂停");
  modify = button("Button6", "修改");
  remove = button("Button5", "删除");
  fire = button("XPButton29", "立即下单");
  connect(tabs, &QTabBar::currentChanged, this, [this] { Refill(); });
  connect(pause, &QPushButton::clicked, this, [this] { PauseOrEnable(); });
  connect(modify, &QPushButton::clicked, this, [this] { Modify(); });
  connect(remove, &QPushButton::clicked, this, [this] { Delete(); });
  connect(fire, &QPushButton::clicked, this, [this] { FireNow(); });
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
  Refill();
}

int ConditionOrderPage::Tab() const { return tabs->currentIndex(); }

void ConditionOrderPage::SelectTab(int tab) {
  // Setting the tab that is already current emits no signal, so that case refills directly;
  // otherwise currentChanged does it. Either way the list is filled once.
  if (tabs->currentIndex() == tab)
    Refill();
  else
    tabs->setCurrentIndex(tab);
}

void ConditionOrderPage::Refill() {
  const bool history = Tab() == 1;
  // A condition firing refills the list while the trader may have others
  // selected for 暂停, 删除 or 立即触发: they stay selected, by their keys.
  std::vector<std::uint64_t> kept;
  for (int row = 0; row < list_->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    // History rows have no key, so a selection made there is not carried over to the live tab.
    if (item->isSelected() && item->data(0, kKeyRole).isValid()) kept.push_back(item->data(0, kKeyRole).toULongLong());
  }
  // Without the blocker, clearing and reselecting would run selectionChanged for each step and
  // send contracts to the order panel in the middle of a refill. It also means the pause caption
  // has to be refreshed by hand below.
  QSignalBlocker block(list_);
  list_->clear();
  QHeaderView* header = list_->header();
  auto caption = [this](int column, const char* text) { list_->headerItem()->setText(column, Q(text)); };
  if (!history) {
    remove->setText(Q("删除"));
    for (controls::TXPButton* b : {pause, modify, remove, fire}) b->show();
    header->resizeSection(0, 60);
    header->resizeSection(1, 206);
    header->resizeSection(4, 162);
    caption(0, "状态");
    caption(7, "有效期");
    const auto& orders = ctx_.desk.Automation().Conditions().Orders();
    // Counts down without letting the unsigned index wrap: three orders give rows for 2, 1 and 0,
    // and an empty array gives none.
    for (std::size_t i = orders.size(); i-- > 0;) {
      const ConditionOrder& o = orders[i];
      const auto cells = ConditionRowCells(o, ctx_.decimals ? ctx_.decimals(o.Item) : 2, false);
      auto* item = new QTreeWidgetItem(list_);
      for (int c = 0; c < 8; ++c) item->setText(c, Q(cells[static_cast<std::size_t>(c)]));
      item->setData(0, kIndexRole, static_cast<int>(i));
      item->setData(0, kKeyRole, QVariant::fromValue<qulonglong>(o.Key));
      item->setSelected(std::find(kept.begin(), kept.end(), o.Key) != kept.end());
    }
    showPauseCaption();
  } else {
    for (controls::TXPButton* b : {pause, modify, fire}) b->hide();
    remove->setText(Q("全部删除"));
    remove->show();
    header->resizeSection(0, 132);
    header->resizeSection(1, 210);
    header->resizeSection(4, 168);
    caption(0, "触发时间");
    caption(7, "触发方式");
    // Showing this tab reads the file afresh each time and may also shorten it on disk.
    for (const auto& o : ReadConditionHistoryPage(ctx_.desk.Automation().Conditions().HistoryPath())) {
      const auto cells = ConditionRowCells(o, 2, true);
      auto* item = new QTreeWidgetItem(list_);
      for (int c = 0; c < 8; ++c) item->setText(c, Q(cells[static_cast<std::size_t>(c)]));
    }
  }
  // The button positions depend on the tab, so the layout is redone here. The handler ignores its
  // argument, which is why null will do.
  resizeEvent(nullptr);
}

// For the live tab only: history rows hold no index, and a missing one would read as 0.
std::vector<int> ConditionOrderPage::SelectedOrders() const {
  std::vector<int> out;
  for (int row = 0; row < list_->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (item->isSelected()) out.push_back(item->data(0, kIndexRole).toInt());
  }
  return out;
}

std::vector<std::uint64_t> ConditionOrderPage::SelectedKeys() const {
  std::vector<std::uint64_t> out;
  for (int row = 0; row < list_->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (item->isSelected()) out.push_back(item->data(0, kKeyRole).toULongLong());
  }
  return out;
}

// Changes only the topmost selected order, even when several are selected. An unset conditionRight
// callback counts as permission.
void ConditionOrderPage::Modify() {
  if (ctx_.conditionRight && !ctx_.conditionRight()) {
    ::MessageBox(0, "您没有使用条件单的权限。  ", "警告", MB_ICONWARNING);
    return;
  }
  const auto selected = SelectedOrders();
  if (selected.empty()) {
    if (list_->topLevelItemCount() > 0) ::MessageBox(0, "请先选中要修改的条件单。  ", "提示", MB_ICONINFORMATION);
    list_->setFocus();
    return;
  }
  auto& orders = ctx_.desk.Automation().Conditions().Orders();
  const int index = selected.front();
  if (index < 0 || index >= static_cast<int>(orders.size())) return;
  const int row = list_->indexOfTopLevelItem(list_->selectedItems().front());
  const CContractInfo* contract =
      FindContractInfo(ctx_.model.contracts, FieldView(orders[std::size_t(index)].InstrumentID));
  // Leaves before the pause bit is touched, so an order that cannot be edited keeps its state.
  if (contract == nullptr || !ctx_.modify) return;
  // The order rests while it is being changed. Others may fire or go while
  // the dialog runs, so it is found again by its key, not by its index.
  const std::uint64_t key = orders[std::size_t(index)].Key;
  const std::uint8_t flags = orders[std::size_t(index)].StateFlags;
  orders[std::size_t(index)].StateFlags |= kConditionPaused;
  const bool ok = ctx_.modify(*contract, index);
  const int now = FindConditionOrder(orders, key);
  if (now >= 0) {
    // Puts back only the pause bit and keeps any other flag that changed meanwhile. An order that
    // was running runs again, one that was paused stays paused, and this happens after Cancel as
    // well as OK. It must come before the save, so that the temporary pause is not what gets
    // stored.
    orders[std::size_t(now)].StateFlags = static_cast<std::uint8_t>(
        (orders[std::size_t(now)].StateFlags & ~kConditionPaused) | (flags & kConditionPaused));
  }
  if (ok) {
    ctx_.desk.Automation().Conditions().SaveConditionOrders();
    Refill();
    if (QTreeWidgetItem* item = list_->topLevelItem(row)) item->setSelected(true);
  }
  list_->setFocus();
}

void ConditionOrderPage::Delete() {
  if (Tab() == 1) {
    if (list_->topLevelItemCount() == 0) return;
    if (::MessageBox(0, "删除全部的条件单触发记录？  ", "提示", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    std::remove(ctx_.desk.Automation().Conditions().HistoryPath().c_str());
    list_->clear();
    return;
  }
  // Orders fire by themselves while the box is open: the chosen ones are
  // found again by their keys afterwards, and one that went is passed over.
  const auto selected = SelectedKeys();
  if (selected.empty()) {
    if (list_->topLevelItemCount() > 0)
      ::MessageBox(0, "请先选中要删除的条件单，按住 Ctrl 键可进行多选。  ", "提示", MB_ICONINFORMATION);
    return;
  }
  if (::MessageBox(0, "删除选中的条件单？  ", "提示", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  auto& orders = ctx_.desk.Automation().Conditions().Orders();
  bool any = false;
  for (std::uint64_t key : selected) {
    // Each erase shifts the later orders down, so the position is looked up anew every time: after
    // erasing index 1, the order that was at 3 is at 2.
    const int index = FindConditionOrder(orders, key);
    if (index < 0) continue;
    orders.erase(orders.begin() + index);
    any = true;
  }
  // Every chosen order went while the box was open, so there is nothing to log or save, only stale
  // rows to replace.
  if (!any) {
    Refill();
    return;
  }
  ctx_.log.TradeLog(3010, GBK("2|手动"));
  ctx_.desk.Automation().Conditions().SaveConditionOrders();
  Refill();
}

void ConditionOrderPage::FireNow() {
  const auto selected = SelectedKeys();
  if (selected.empty()) {
    if (list_->topLevelItemCount() > 0)
      ::MessageBox(0, "请先选中要立即发出的条件单。按住 Ctrl 键可进行多选。  ", "提示", MB_ICONINFORMATION);
    return;
  }
  if (::MessageBox(0, "立即触发选中的条件单，根据其设定的参数（买卖、开平、投保、数量、价格）下单？  ", "提示",
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  auto& automation = ctx_.desk.Automation();
  // Each is looked up just before it goes: a firing's own box lets others move too.
  for (std::uint64_t key : selected) {
    const int index = FindConditionOrder(automation.Conditions().Orders(), key);
    if (index >= 0) automation.Conditions().FireConditionOrder(index, nullptr);
  }
  Refill();
  // Called once, after all the chosen orders have been fired and the list refilled, not once per
  // order.
  automation.Tasks().StartOrAdvance(true);
}

// The tag set by showPauseCaption decides the direction for the whole selection, so a mixed
// selection is paused as a whole. Indexes will do here, as no box opens between reading the
// selection and using it.
void ConditionOrderPage::PauseOrEnable() {
  const bool enable = pause->property("tag").toInt() == 1;
  const auto selected = SelectedOrders();
  if (selected.empty()) {
    if (list_->topLevelItemCount() > 0)
      ::MessageBox(0,
                   enable ? "请先选中要启用的条件单，按住 Ctrl 键可进行多选。  "
                          : "请先选中要暂停的条件单，按住 Ctrl 键可进行多选。  ",
                   "提示", MB_ICONINFORMATION);
    return;
  }
  auto& orders = ctx_.desk.Automation().Conditions().Orders();
  for (int index : selected) {
    if (index < 0 || index >= static_cast<int>(orders.size())) continue;
    auto& flags = orders[std::size_t(index)].StateFlags;
    flags = static_cast<std::uint8_t>(enable ? flags & ~kConditionPaused : flags | kConditionPaused);
  }
  // Only the state cells are rewritten; without a refill the rows and their selection stay as they
  // are.
  for (QTreeWidgetItem* item : list_->selectedItems()) item->setText(0, Q(enable ? "正常" : "暂停"));
  // The log's table: 5 enabled, 6 paused.
  ctx_.log.TradeLog(3010, enable ? "5|" : "6|");
  ctx_.desk.Automation().Conditions().SaveConditionOrders();
  // Changing flags and cell texts emits no selection signal, so the button is switched to its
  // opposite caption through this call.
  selectionChanged();
}

void ConditionOrderPage::showPauseCaption() {
  const auto selected = SelectedOrders();
  const auto& orders = ctx_.desk.Automation().Conditions().Orders();
  // Starts true only when something is selected, and one running order makes it false: two paused
  // and one running give 暂停 with tag 0, and so does an empty selection.
  bool allPaused = !selected.empty();
  for (int index : selected) {
    if (index >= 0 && index < static_cast<int>(orders.size()) && !IsPaused(orders[std::size_t(index)]))
      allPaused = false;
  }
  pause->setProperty("tag", allPaused ? 1 : 0);
  pause->setText(Q(allPaused ? "启用" : "暂停"));
}

// The topmost selected order names the contract passed on. History rows are left out because they
// have no index into the array.
void ConditionOrderPage::selectionChanged() {
  if (Tab() != 0) return;
  showPauseCaption();
  const auto selected = SelectedOrders();
  const auto& orders = ctx_.desk.Automation().Conditions().Orders();
  if (!selected.empty() && ctx_.selectContract) {
    const int index = selected.front();
    if (index >= 0 && index < static_cast<int>(orders.size()))
      ctx_.selectContract(GbkToUtf8(std::string(FieldView(orders[std::size_t(index)].InstrumentID))));
  }
}

void ConditionOrderPage::resizeEvent(QResizeEvent*) {
  tabs->setGeometry(0, 0, width(), 24);
  // At a height of 300 the list runs from 26 to 270 and the buttons from 273 to 297. The max keeps
  // the list height from going negative in a very low window.
  list_->setGeometry(0, 26, width(), std::max(0, height() - 26 - 30));
  const int y = height() - 27;
  if (Tab() == 0) {
    pause->setGeometry(1, y, 64, 24);
    modify->setGeometry(73, y, 64, 24);
    remove->setGeometry(145, y, 70, 24);
    fire->setGeometry(223, y, 70, 24);
  } else {
    remove->setGeometry(1, y, 70, 24);
  }
}

}  // namespace tradeui
