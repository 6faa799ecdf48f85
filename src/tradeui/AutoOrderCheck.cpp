/*
 * Gathers the automatic orders still kept into list rows, shows them, and deletes one of them or
 * the whole lot together with a log entry and a save. Rows() takes a snapshot: a row copies what
 * identifies its source, and its 32-bit data serves the page as a key into that snapshot. When a
 * row is selected or its link clicked, the page looks it up by data and hands it to
 * AutoOrderCheck, which searches the live books again instead of relying on the old index. After a
 * single deletion the page fills itself anew, so rows held from before must not be used.
 */
#include "tradeui/AutoOrderCheck.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"
#include "trade/AutoOrderText.h"
#include "trade/OrderRecordText.h"
#include "trade/PositionStops.h"
#include "trade/TradeContracts.h"

namespace tradeui {

using autoorder::FieldView;
using platform::GBK;
using platform::GbkToUtf8;

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// The width counts GBK bytes, where a Chinese character takes two, so the padding has to be done
// before the conversion to UTF-8, where it takes three. A longer text is returned uncut.
std::string Padded(std::string gbk, std::size_t width) {
  if (gbk.size() < width) gbk.append(width - gbk.size(), ' ');
  return gbk;
}

// The result stays GBK so that StopCheckText can pad it by bytes. A price that PriceSet rejects
// shows as three dashes.
std::string PricePart(const char* label, double v) {
  char number[64];
  if (PriceSet(v))
    std::snprintf(number, sizeof number, "%.3f", v);
  else
    std::snprintf(number, sizeof number, "---");
  return GBK(label) + number;
}

// Every flag other than '0' and '1' gets the word for closing today's position, an unknown value
// included.
const char* OffsetWord(char offset) { return offset == '0' ? "开仓" : offset == '1' ? "平仓" : "平今"; }

}  // namespace

std::string StopCheckText(const StopOrder& s) {
  // A stop price of 3500 gives a 6-byte label and 8 bytes of number, 14 in all, filled up to 16.
  // An unset one gives 6 + 3 = 9 bytes, also filled up to 16, so the next part starts at the same
  // column.
  const std::string gbk = Padded(PricePart("止损: ", s.stopPrice), 16) +
                          Padded(PricePart("浮动止损: ", s.trailStep), 20) +
                          Padded(PricePart("止盈: ", s.takeProfit), 16);
  return GbkToUtf8(gbk);
}

std::string ConditionCheckText(const ConditionOrder_Save_14& o, int decimals) {
  using namespace conditiontrigger;
  std::string text;
  char buffer[160];
  if (o.TriggerKind == kPriceAtOrAbove || o.TriggerKind == kPriceAtOrBelow) {
    static const char* const sources[] = {"最新价", "买一价", "卖一价"};
    // A source number past the table leaves the word empty instead of reading beyond the three
    // entries.
    const char* source = o.PriceSource < 3 ? sources[o.PriceSource] : "";
    // The number of decimals is the caller's, so it is held to 0 to 6; printf would treat a
    // negative precision as none given and print six digits.
    std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(decimals, 0, 6), o.Level);
    text = std::string("当 ") + source + (o.TriggerKind == kPriceAtOrBelow ? "<=" : ">=") + buffer + " 时以 ";
  } else if (o.TriggerKind == kAtOpening) {
    text = "当开盘时以 ";
  } else {
    // The time is a decimal HHMMSS number: 93005 splits into 9, 930 % 100 = 30 and 5, shown as
    // 09:30:05. A trigger kind not handled above ends up here too.
    const int t = TriggerTimeOf(o);
    std::snprintf(buffer, sizeof buffer, "当时间到达 %02u:%02u:%02u 时以 ", unsigned(t / 10000),
                  unsigned(t / 100 % 100), unsigned(t % 100));
    text = buffer;
  }
  switch (o.PriceKind) {
    case conditionprice::kFixed:
      std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(decimals, 0, 6), o.FixedPrice);
      text += buffer;
      break;
    case conditionprice::kQueue:
      text += "挂单价";
      break;
    case conditionprice::kLimitUp:
      text += "涨停价";
      break;
    case conditionprice::kLimitDown:
      text += "跌停价";
      break;
    // Price kinds without a case of their own are worded as the opposite side's price; a tick
    // adjustment is added, with its minus sign if negative, when it is not zero.
    default:
      if (o.AdjustTicks != 0) {
        std::snprintf(buffer, sizeof buffer, "对手价 调整%i价位", o.AdjustTicks);
        text += buffer;
      } else {
        text += "对手价";
      }
  }
  text += std::string(" ") + (o.Direction == '0' ? "买" : "卖") + OffsetWord(o.OffsetFlag);
  return text;
}

std::vector<CheckRow> AutoOrderCheck::Rows() const {
  std::vector<CheckRow> rows;
  bool groupBefore = false;
  // Called before the first row of a group. It adds a blank row (data 0) only if an earlier group
  // had rows, so the list neither starts nor ends with a separator, and an empty stop group does
  // not cause two in a row.
  auto separate = [&] {
    if (groupBefore) rows.push_back(CheckRow{});
    groupBefore = false;
  };
  bool any = false;
  for (std::size_t i = 0; i < model_.orders.size(); ++i) {
    const CKaloOrderField& o = model_.orders[i];
    if (o.Status != 'p') continue;
    CheckRow r;
    r.caption = "开盘触发";
    r.contract = GbkToUtf8(std::string(FieldView(o.InstrumentID)));
    r.volume = std::to_string(o.Volume);
    char price[64];
    std::snprintf(price, sizeof price, "%.3f", o.Price);
    // Only the low seven bits of Direction are compared, so a '0' with its top bit set still reads
    // as a buy.
    r.description = std::string("开盘后, 以价格 ") + price + " " + ((o.Direction & 0x7F) == '0' ? "买" : "卖") +
                    OffsetWord(o.OffsetFlag);
    // The index counts the whole vector, skipped orders included: the order at index 3 gets
    // 100030000.
    r.data = kCheckOpening + static_cast<std::uint32_t>(i) * 10000;
    r.kept = o;
    rows.push_back(r);
    any = true;
  }
  groupBefore = any;
  any = false;
  const auto& entries = desk_.Book().Entries();
  for (std::size_t p = 0; p < entries.size(); ++p) {
    const InvestorPosition_Lite& e = entries[p];
    // Only the entry just before is compared, so this relies on the book keeping the parts of one
    // position next to each other. The p in the row data is then the index of the first part.
    if (p > 0) {
      const InvestorPosition_Lite& b = entries[p - 1];
      // The yesterday and today parts share one list: show it once.
      if (std::memcmp(b.contract, e.contract, sizeof e.contract) == 0 && b.direction == e.direction &&
          b.hedge == e.hedge)
        continue;
    }
    if (e.stops == nullptr) continue;
    const auto& nodes = e.stops->Nodes();
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      if (!any) separate();
      CheckRow r;
      r.caption = "止损止盈";
      r.contract = GbkToUtf8(std::string(FieldView(e.contract)));
      r.volume = std::to_string(nodes[n].order.volume);
      r.description = StopCheckText(nodes[n].order);
      // Node 2 of entry 3 gets 200000000 + 30000 + 2 = 200030002. The values stay distinct as long
      // as n is below 10000.
      r.data = kCheckStop + static_cast<std::uint32_t>(p) * 10000 + static_cast<std::uint32_t>(n);
      r.position = e;
      // The row finds its position again by contract, direction and hedge flag, so the pointer
      // into the book is dropped rather than held while the book changes.
      r.position.stops = nullptr;
      r.node = nodes[n].order;
      rows.push_back(r);
      any = true;
    }
  }
  // Without stop rows the flag left by the opening orders stands, and the condition orders still
  // get their separator.
  if (any) groupBefore = true;
  any = false;
  const auto& orders = desk_.Automation().Conditions().Orders();
  // Lists the last order first. Testing before the decrement keeps the unsigned index from
  // wrapping at zero and covers an empty vector.
  for (std::size_t c = orders.size(); c-- > 0;) {
    const ConditionOrder& o = orders[c];
    // DeleteListed uses the same test; the two must stay alike, or it would delete orders the user
    // was not shown.
    if (IsParked(o) || IsPaused(o)) continue;
    if (!any) separate();
    CheckRow r;
    r.caption = o.TriggerKind <= 1   ? "价格触发"
                : o.TriggerKind == 2 ? "开盘触发"
                : o.TriggerKind == 3 ? "时间触发"
                                     : "未知";
    r.contract = GbkToUtf8(std::string(FieldView(o.InstrumentID)));
    r.volume = std::to_string(o.Volume);
    // Without a callback the prices show two decimals.
    r.description = ConditionCheckText(o, decimals_ ? decimals_(o.Item) : 2);
    r.data = kCheckCondition + static_cast<std::uint32_t>(c) * 10000;
    r.conditionKey = o.Key;
    rows.push_back(r);
    any = true;
  }
  return rows;
}

namespace {

enum class CheckKind { kNone, kKept, kStop, kCondition };

// Only the range counts: 200030002 lies between 200000000 and 300000000 and so names a stop. The
// index digits are not taken apart, because the book may have been re-sorted since. 0 and values
// from 400000000 up have no source.
CheckKind KindOf(std::uint32_t data) {
  if (data < kCheckOpening || data >= 400000000) return CheckKind::kNone;
  if (data < kCheckStop) return CheckKind::kKept;
  return data < kCheckCondition ? CheckKind::kStop : CheckKind::kCondition;
}

// The yesterday and today parts of one position compare equal here, which fits the stop list they
// share.
bool SamePosition(const InvestorPosition_Lite& a, const InvestorPosition_Lite& b) {
  return std::memcmp(a.contract, b.contract, sizeof a.contract) == 0 && a.direction == b.direction &&
         a.hedge == b.hedge;
}

// The node of the position's shared stop list that still is the row's node.
int FindNode(const StopOrderPointer& stops, const StopOrder& node) {
  // The match is byte for byte, so a node changed since the row was made counts as gone. Among
  // identical nodes the first is taken.
  const auto& nodes = stops.Nodes();
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    if (std::memcmp(&nodes[n].order, &node, sizeof node) == 0) return static_cast<int>(n);
  }
  return -1;
}

}  // namespace

// Position and node must both match: an entry for the same contract whose list no longer holds the
// node is passed over.
int AutoOrderCheck::findPosition(const CheckRow& row) const {
  const auto& entries = desk_.Book().Entries();
  for (std::size_t p = 0; p < entries.size(); ++p) {
    if (SamePosition(entries[p], row.position) && entries[p].stops != nullptr &&
        FindNode(*entries[p].stops, row.node) >= 0)
      return static_cast<int>(p);
  }
  return -1;
}

std::uint32_t AutoOrderCheck::InstrumentOf(const CheckRow& row) const {
  switch (KindOf(row.data)) {
    case CheckKind::kKept: {
      const int i = FindBookOrder(model_.orders, row.kept);
      if (i < 0) return 0;
      // A kept order is resolved through the contract table by its instrument code, while
      // positions and condition orders carry the quote item themselves.
      const CContractInfo* c =
          FindContractInfo(model_.contracts, FieldView(model_.orders[std::size_t(i)].InstrumentID));
      return c != nullptr ? c->Item : 0;
    }
    case CheckKind::kStop: {
      const int p = findPosition(row);
      return p >= 0 ? desk_.Book().Entries()[std::size_t(p)].item : 0;
    }
    case CheckKind::kCondition: {
      const auto& orders = desk_.Automation().Conditions().Orders();
      const int c = FindConditionOrder(orders, row.conditionKey);
      return c >= 0 ? orders[std::size_t(c)].Item : 0;
    }
    default:
      return 0;
  }
}

// Each branch finds the source again, removes it from the book in memory and then saves. The save
// has to follow the erase, or the deleted order would still be stored.
bool AutoOrderCheck::DeleteRow(const CheckRow& row) {
  switch (KindOf(row.data)) {
    case CheckKind::kKept: {
      const int i = FindBookOrder(model_.orders, row.kept);
      if (i < 0) return false;
      // Logged before the erase, because the order reference is read from the entry about to go.
      log_.TradeLog(3008, GBK("2|登录前|") + std::string(FieldView(model_.orders[std::size_t(i)].OrderRef)));
      model_.orders.erase(model_.orders.begin() + i);
      desk_.Automation().Opening().SaveOpeningOrders();
      desk_.Automation().Opening().Panel().OrdersChanged();
      return true;
    }
    case CheckKind::kStop: {
      const int p = findPosition(row);
      if (p < 0) return false;
      auto& nodes = desk_.Book().Entries()[std::size_t(p)].stops->Nodes();
      // findPosition returned this entry only because FindNode succeeds on it, so the result
      // cannot be -1 here.
      nodes.erase(nodes.begin() + FindNode(*desk_.Book().Entries()[std::size_t(p)].stops, row.node));
      log_.TradeLog(3009, GBK("2|登录前"));
      // The index p still names the same entry, since only its node list was changed.
      desk_.Book().Stops().SavePositionStops(p, true);
      return true;
    }
    case CheckKind::kCondition: {
      auto& orders = desk_.Automation().Conditions().Orders();
      const int c = FindConditionOrder(orders, row.conditionKey);
      if (c < 0) return false;
      orders.erase(orders.begin() + c);
      log_.TradeLog(3010, GBK("2|登录前"));
      desk_.Automation().Conditions().SaveConditionOrders();
      return true;
    }
    default:
      return false;
  }
}

// Sweeps the books themselves and not the rows on show, by the same conditions Rows() selects
// with. Each group is logged and saved once, even when it was empty.
void AutoOrderCheck::DeleteListed() {
  log_.TradeLog(3008, GBK("2|登录前|"));
  auto& book = model_.orders;
  book.erase(std::remove_if(book.begin(), book.end(), [](const CKaloOrderField& o) { return o.Status == 'p'; }),
             book.end());
  desk_.Automation().Opening().SaveOpeningOrders();
  desk_.Automation().Opening().Panel().OrdersChanged();
  log_.TradeLog(3009, GBK("2|登录前"));
  // Parts of a position that share one list clear it more than once, which does no harm.
  for (auto& e : desk_.Book().Entries()) {
    if (e.stops != nullptr) e.stops->Nodes().clear();
  }
  // Here -1 stands where DeleteRow passes the index of one entry, as the lists of all entries were
  // emptied.
  desk_.Book().Stops().SavePositionStops(-1, true);
  log_.TradeLog(3010, GBK("2|登录前"));
  auto& orders = desk_.Automation().Conditions().Orders();
  orders.erase(std::remove_if(orders.begin(), orders.end(),
                              [](const ConditionOrder& o) { return !IsParked(o) && !IsPaused(o); }),
               orders.end());
  desk_.Automation().Conditions().SaveConditionOrders();
}

// ---- The page.

namespace {

constexpr int kDataRole = Qt::UserRole + 1;

// Turns clicks and menu choices into callbacks that carry the row's data; the list itself deletes
// nothing.
class CheckList : public QTreeWidget {
 public:
  explicit CheckList(QWidget* parent) : QTreeWidget(parent) {}
  std::function<void(std::uint32_t)> onDelete;
  std::function<void()> onDeleteAll;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // The base class goes first, so the pressed row is selected before a deletion can rebuild the
    // list.
    QTreeWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    if (item == nullptr || columnAt(e->position().toPoint().x()) != 4) return;
    // The data is copied out before the callback, whose handler refills the list and thereby
    // destroys this item. Separators carry 0 and are ignored.
    const auto data = item->data(0, kDataRole).toUInt();
    if (data != 0 && onDelete) onDelete(data);
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    QTreeWidgetItem* item = currentItem();
    if (item == nullptr || !item->isSelected() || item->data(0, kDataRole).toUInt() == 0) return;
    // Read before the menu opens: exec runs its own event loop, so the item may be gone by the
    // time it returns.
    const auto data = item->data(0, kDataRole).toUInt();
    QMenu menu(this);
    QAction* one = menu.addAction(Q("删除    (&D)"));
    menu.addSeparator();
    QAction* all = menu.addAction(Q("全部删除(&A)"));
    QAction* chosen = menu.exec(e->globalPos());
    if (chosen == one && onDelete) onDelete(data);
    if (chosen == all && onDeleteAll) onDeleteAll();
  }
};

}  // namespace

AutoOrderCheckPage::AutoOrderCheckPage(QWidget* parent, AutoOrderCheck& check) : QWidget(parent), check_(check) {
  setObjectName("AutoOrderCheck");
  auto* list = new CheckList(this);
  list_ = list;
  list_->setObjectName("XPListView5");
  list_->setRootIsDecorated(false);
  list_->setColumnCount(5);
  list_->setHeaderLabels({Q("类型"), Q("合约"), Q("数量"), Q("触发条件"), Q("操作")});
  const int widths[5] = {66, 70, 37, 284, 48};
  list_->header()->setStretchLastSection(false);
  for (int i = 0; i < 5; ++i) list_->setColumnWidth(i, widths[i]);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list->onDelete = [this](std::uint32_t data) { DeleteRow(data); };
  list->onDeleteAll = [this] { DeleteAll(); };
  // The selection can also change when the list is emptied, so a missing or unselected current
  // item is accepted. An instrument of 0 is not reported.
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
    QTreeWidgetItem* item = list_->currentItem();
    if (item == nullptr || !item->isSelected() || !onSelectInstrument) return;
    const CheckRow* row = shownRow(item->data(0, kDataRole).toUInt());
    const std::uint32_t instrument = row != nullptr ? check_.InstrumentOf(*row) : 0;
    if (instrument != 0) onSelectInstrument(instrument);
  });
  // Both buttons are children of the parent widget, so hiding or resizing this page does not
  // affect them.
  deleteAll = new controls::TXPButton(parent);
  deleteAll->setText(Q("全部删除"));
  deleteAll->setObjectName("XPButton51");
  exit = new controls::TXPButton(parent);
  exit->setText(Q("退出"));
  exit->setObjectName("XPButton52");
  connect(deleteAll, &QPushButton::clicked, this, [this] { DeleteAll(); });
  connect(exit, &QPushButton::clicked, this, [this] {
    if (onExit) onExit();
  });
}

// The pointer leads into shown_ and is valid only until Fill or DeleteAll replaces its contents.
const CheckRow* AutoOrderCheckPage::shownRow(std::uint32_t data) const {
  if (data == 0) return nullptr;
  for (const CheckRow& r : shown_)
    if (r.data == data) return &r;
  return nullptr;
}

void AutoOrderCheckPage::Fill() {
  list_->clear();
  int index = 0;
  QFont link = list_->font();
  link.setUnderline(true);
  // Items and snapshot come from the same Rows() call, so the data of an item finds its row in
  // shown_.
  shown_ = check_.Rows();
  for (const CheckRow& r : shown_) {
    auto* item = new QTreeWidgetItem(list_);
    item->setData(0, kDataRole, r.data);
    if (r.data != 0) {
      item->setText(0, Q(r.caption));
      item->setText(1, Q(r.contract));
      item->setText(2, Q(r.volume));
      item->setText(3, Q(r.description));
      item->setText(4, Q("删 除"));
      item->setTextAlignment(4, Qt::AlignCenter);
      item->setFont(4, link);
      for (int c = 0; c < 5; ++c) item->setForeground(c, QColor(0, 0, 255));
    } else {
      // Leaving out the selectable flag keeps separators from being selected.
      item->setFlags(Qt::ItemIsEnabled);
    }
    const QColor back = index % 2 == 0 ? QColor(255, 255, 255) : QColor(0xF5, 0xF5, 0xF5);
    for (int c = 0; c < 5; ++c) item->setBackground(c, back);
    ++index;
  }
}

void AutoOrderCheckPage::DeleteRow(std::uint32_t data) {
  // Keep the row at the former last visible position in view.
  QTreeWidgetItem* top = list_->itemAt(4, 4);
  const int topRow = top ? list_->indexOfTopLevelItem(top) : 0;
  // sizeHintForRow gives -1 for an empty list; the lower bound keeps the division below valid.
  const int rowHeight = std::max(1, list_->sizeHintForRow(0));
  const int visible = std::max(1, list_->viewport()->height() / rowHeight);
  const CheckRow* row = shownRow(data);
  if (row == nullptr) return;
  // A source gone meanwhile deletes nothing; the list shows what is there now.
  check_.DeleteRow(*row);
  Fill();
  // With top row 5 and 10 visible rows the target is row 14; if only 12 rows are left it becomes
  // 11. An empty list gives 0, for which topLevelItem returns null.
  const int last = std::clamp(topRow + visible - 1, 0, std::max(0, list_->topLevelItemCount() - 1));
  if (QTreeWidgetItem* item = list_->topLevelItem(last)) list_->scrollToItem(item);
}

void AutoOrderCheckPage::DeleteAll() {
  if (list_->topLevelItemCount() == 0) return;
  if (::MessageBox(0, "删除列表中所有的止损止盈、条件单及开盘触发单？  ", "确认",
                   MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES)
    return;
  check_.DeleteListed();
  list_->clear();
  shown_.clear();
}

void AutoOrderCheckPage::resizeEvent(QResizeEvent*) { list_->setGeometry(0, 0, width(), height()); }

}  // namespace tradeui
