// The after-login check of the kept automatic orders: every opening-trigger
// order, stop node and live condition order as one row whose 32-bit data
// names its source, the deletion of one row or of everything listed, and the
// page that shows them (list, "删除" links, context menu, 全部删除).
// GUI thread only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/XPButton.h"
#include "trade/ConditionOrderFile.h"
#include "trade/StopOrder.h"
#include "trade/TradeDesk.h"

class QTreeWidget;

namespace tradeui {

// Row data: 100000000 + i*10000 opening-trigger order i, 200000000 +
// p*10000 + n node n of position p's stops, 300000000 + c*10000 condition
// order c, 0 a separator.
inline constexpr std::uint32_t kCheckOpening = 100000000;
inline constexpr std::uint32_t kCheckStop = 200000000;
inline constexpr std::uint32_t kCheckCondition = 300000000;

struct CheckRow {
  std::string caption, contract, volume, description;  // UTF-8
  std::uint32_t data = 0;
  // What the row's source is, by what still names it once the book moved
  // (pushes re-sort it while the page shows): the kept order, the position's
  // contract, direction and hedge flag with the node as it was, the
  // condition order's key.
  CKaloOrderField kept{};
  InvestorPosition_Lite position{};
  StopOrder node{};
  std::uint64_t conditionKey = 0;
};

// The description column of a stop node and of a condition order (UTF-8).
std::string StopCheckText(const StopOrder& s);
std::string ConditionCheckText(const ConditionOrder_Save_14& o, int decimals);

class AutoOrderCheck {
 public:
  AutoOrderCheck(TradeSessionModel& model, const TradeEventLog& log, TradeDesk& desk,
                 std::function<int(std::uint32_t item)> decimals)
      : model_(model), log_(log), desk_(desk), decimals_(std::move(decimals)) {}

  std::vector<CheckRow> Rows() const;
  // The quote item of the instrument a row's source trades (0 for a
  // separator, a source gone or an instrument the contract table lacks).
  std::uint32_t InstrumentOf(const CheckRow& row) const;
  // Deletes the source a row names, found again in the books; logs and
  // saves. False for a separator or a source that has gone.
  bool DeleteRow(const CheckRow& row);
  // Deletes everything the list shows: the kept orders, every stop, and the
  // condition orders that are neither parked nor paused (those the list
  // leaves out stay).
  void DeleteListed();

 private:
  // The book entry whose stop list still holds the row's node; -1 when gone.
  int findPosition(const CheckRow& row) const;

  TradeSessionModel& model_;
  const TradeEventLog& log_;
  TradeDesk& desk_;
  std::function<int(std::uint32_t)> decimals_;
};

// The page's list and its two extra buttons (the confirmation button is the panel's).
class AutoOrderCheckPage : public QWidget {
 public:
  AutoOrderCheckPage(QWidget* parent, AutoOrderCheck& check);
  void Fill();
  QTreeWidget* List() const { return list_; }
  controls::TXPButton* deleteAll = nullptr;  // XPButton51
  controls::TXPButton* exit = nullptr;       // XPButton52
  // Deletion through the "删除" link of a row (its data).
  void DeleteRow(std::uint32_t data);
  // 全部删除: asks, then deletes what the list shows.
  void DeleteAll();
  std::function<void()> onExit;
  // A row with a source became selected: the quote item of its instrument.
  std::function<void(std::uint32_t item)> onSelectInstrument;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  // The row the list shows with this data; null when none.
  const CheckRow* shownRow(std::uint32_t data) const;

  AutoOrderCheck& check_;
  QTreeWidget* list_ = nullptr;
  std::vector<CheckRow> shown_;  // the rows as filled
};

}  // namespace tradeui
