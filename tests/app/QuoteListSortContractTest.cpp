// The quote list ranked by the quote service, and the trading panel's order
// contract: only the trader's own choice of a row tells the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "OnlineFrameTest.h"
#include "net/NetMessages.h"
#include "quotes/GridModel.h"
#include "quotes/ReportColumns.h"

namespace {

// The trading side as the list sees it: every contract the panel is told.
class ContractTrade : public apptest::ListTrade {
 public:
  bool SelectOrderContract(const STKPTR& instrument) override {
    told.push_back(instrument);
    return true;
  }
  std::vector<STKPTR> told;
};

class QuoteListSortContractTest : public apptest::OnlineFrameTest {
 protected:
  QuoteListSortContractTest() { tradeSide_ = &contracts_; }
  // The start page's quote list, filled and focused as a trader finds it.
  TReport* StartedList() {
    TMultiViewMain* page = Start();
    if (page == nullptr) return nullptr;
    auto* list = dynamic_cast<TReport*>(page->Views()[0]);
    if (list == nullptr) return nullptr;
    EXPECT_TRUE(Pump([&] { return list->RowCount() >= 3; })) << list->RowCount() << " rows";
    FocusActive(*page);
    return list;
  }
  ContractTrade contracts_;
};

bool Same(const STKPTR& a, const STKPTR& b) { return a.market == b.market && a.index == b.index; }
bool SameOrder(const std::vector<STKPTR>& a, const std::vector<STKPTR>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), Same);
}

// The trader ranks the list by 最新, then turns the ranking round and, before
// the service's answer is in, types a contract that the list goes to: the
// answer ranks the rows and leaves both the list on that contract and the
// panel's contract alone.
TEST_F(QuoteListSortContractTest, ARankingAnswerKeepsTheContractTheListWentToMeanwhile) {
  TReport* list = StartedList();
  ASSERT_NE(list, nullptr);
  ASSERT_GE(list->RowCount(), 3);
  int column = -1;
  for (std::uint32_t i = 0; i < list->m_Attr.columnCount; ++i)
    if (list->m_Attr.columns[i] == kColLast) column = static_cast<int>(i);
  ASSERT_GE(column, 0);
  auto clickHeader = [&] {
    const RECT header = list->Model().CellRect(column, 0);
    list->DrawGrid1DblClick((header.left + header.right) / 2, (header.top + header.bottom) / 2);
  };
  const std::vector<STKPTR> blockOrder = list->Rows();
  clickHeader();
  ASSERT_TRUE(Pump([&] { return !SameOrder(list->Rows(), blockOrder); })) << "the service's ranking arrives";
  const std::vector<STKPTR> ranked = list->Rows();

  clickHeader();  // the other way round
  const STKPTR typed = ranked[1];
  list->LocateStock(typed.Value());
  contracts_.told.clear();
  ASSERT_TRUE(Pump([&] { return !SameOrder(list->Rows(), ranked); })) << "the turned ranking arrives";
  ASSERT_FALSE(Same(list->Rows()[0], typed));
  EXPECT_TRUE(Same(list->m_Attr.instrument, typed)) << "the list stays on the typed contract";
  EXPECT_TRUE(contracts_.told.empty()) << "the panel was told " << contracts_.told.size() << " times";
}

// The service sends the code table again while the trader has typed a
// contract into the panel: the lists are rebuilt from the new table, but
// that is no choice of the trader's, so the panel keeps its contract. The
// shown block reloading, the column scheme dialog, a row deleted from a user
// block and the hidden rows shown again reload the list the same way.
TEST_F(QuoteListSortContractTest, ACodeTableFromTheServiceLeavesThePanelsContract) {
  TReport* list = StartedList();
  ASSERT_NE(list, nullptr);
  ASSERT_GE(list->RowCount(), 3);
  const auto cleared = [&] {
    return std::any_of(contracts_.told.begin(), contracts_.told.end(), [](const STKPTR& s) { return s.IsNone(); });
  };
  contracts_.told.clear();
  SendMessage(frame_->Handle(), UM_SERVER_DATA, static_cast<WPARAM>(51u << 16), 1);
  env_.driver.ProcessPending();
  EXPECT_GT(list->RowCount(), 0) << "the list is filled again from the new table";
  EXPECT_FALSE(cleared()) << "the code table emptied the panel's contract";
  contracts_.told.clear();
  list->UnhideAll();
  env_.driver.ProcessPending();
  EXPECT_FALSE(cleared()) << "showing the hidden rows again emptied the panel's contract";
}

}  // namespace
