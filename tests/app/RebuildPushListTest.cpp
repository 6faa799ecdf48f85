// The real-time subscription the main window builds, read back from the
// bytes the push client sends to a loopback peer.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/TMFrame.h"
#include "market/MarketTestEnv.h"
#include "net/LoginState.h"
#include "net/StartupSync.h"
#include "platform/LoopbackPeer.h"
#include "platform/qt/QtApplication.h"

// Entries compare by their three bytes (found by lookup from the global namespace).
bool operator==(const STKMS& a, const STKMS& b) { return a.market == b.market && a.index == b.index; }

namespace {

using apptest::ListAgents;
using apptest::ListAlarms;
using apptest::ListBoard;
using apptest::ListTrade;
using apptest::WatchingPage;

STKMS M0(int i) { return STKMS{0, static_cast<std::uint16_t>(i)}; }

struct Sent {
  std::vector<STKMS> entries;
  int newCount = -1;
};

void GrantRight(int market, int cls) {
  const int bit = market * 16 + cls;
  CurrentLogin().marketRights[bit / 8] |= static_cast<BYTE>(0x80 >> (bit % 8));
}

class RebuildPushListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    // Market 0 (futures): 300 contracts of class 0, one of class 1 (no right),
    // and the two index codes the status bar looks for; market 1 the third.
    std::vector<fixtures::NameDesc> m0;
    for (int i = 0; i < 300; ++i) m0.push_back({0, 0, "C" + std::to_string(1000 + i), "N", 1, 1, 0, i});
    m0.push_back({0, 1, "X0", "N", 1, 1, 0, 300});
    m0.push_back({0, 0, "000001", "N", 1, 1, 0, 301});
    m0.push_back({0, 0, "000300", "N", 1, 1, 0, 302});
    const fixtures::ClassDesc cls;
    ASSERT_TRUE(env_.Build({fixtures::MarketDesc{0, 2, "F", "f", "ff", 8, 400, {cls, cls}},
                            fixtures::MarketDesc{1, 2, "G", "g", "gg", 8, 20, {cls}}},
                           {m0, {{1, 0, "399001", "N", 1, 1, 0, 0}}}));
    TDataIO::ClearFuturesMarkets();
    TDataIO::AddFuturesMarket(0);
    TDataIO::AddFuturesMarket(1);
    // C1000 is known to the trade link as AU1309.
    BYTE shortCode[14] = {};
    std::memcpy(shortCode, "AU1309", 6);
    std::memcpy(shortCode + 7, "C1000", 5);
    ApplyShortCodes(*TDataIO::Market(0), shortCode, 1);

    CurrentLogin() = LoginState{};
    GrantRight(0, 0);
    GrantRight(1, 0);

    app::FrameParts parts;
    parts.trade = &trade_;
    parts.loadIndexStores = [] {};
    parts.alarms = &alarms_;
    parts.agents = &agents_;
    parts.quoteBoard = &board_;
    parts.pageWindow = [this] { return std::make_unique<WatchingPage>("page", &watched_); };
    frame_ = std::make_unique<app::TMFrame>(std::move(parts));

    std::ofstream(env_.tree.path("bin/server.ini"), std::ios::binary)
        << "[Server]\r\ndsAddr=127.0.0.1\r\nPort2=" << peer_.Port() << "\r\nNetTimeout=2000\r\n";
    auto realData = std::make_unique<TRealDataClnt>(frame_->Handle());
    const char user[16] = "demo";
    ASSERT_TRUE(realData->ConnectAndLogin(user));
    ASSERT_TRUE(peer_.Accept());
    peer_.Receive(96);  // the live login
    realData_ = realData.get();
    frame_->AdoptClients(std::make_unique<app::InfoSession>(frame_->Handle()), std::move(realData));
  }
  void TearDown() override {
    frame_.reset();
    CurrentLogin() = LoginState{};
    TDataIO::ClearFuturesMarkets();
  }

  // The next subscription packet the peer receives.
  Sent Next() {
    const std::string p = peer_.Receive(784);
    Sent s;
    if (p.size() != 784) return s;
    const auto u16 = [&](std::size_t at) { return static_cast<int>(BYTE(p[at]) | BYTE(p[at + 1]) << 8); };
    const int count = u16(10 + 768);
    for (int i = 0; i < count; ++i) {
      s.entries.push_back(STKMS{BYTE(p[10 + 3 * i]), static_cast<std::uint16_t>(u16(10 + 3 * i + 1))});
    }
    s.newCount = u16(10 + 770);
    return s;
  }

  MarketTestEnv env_;
  LoopbackPeer peer_;
  ListTrade trade_;
  ListAlarms alarms_;
  ListAgents agents_;
  ListBoard board_;
  std::vector<STKMS> watched_;
  std::unique_ptr<app::TMFrame> frame_;
  TRealDataClnt* realData_ = nullptr;  // the frame's, handed over in SetUp
};

TEST_F(RebuildPushListTest, SourcesInOrderWithRightsAndDuplicateFilters) {
  frame_->FormShow();
  frame_->LookUpStatusIndices();
  trade_.links = {"AU309", "ZZ999"};              // five characters: tried as AU1309; the second is unknown
  trade_.positions = {M0(2), M0(300), {255, 7}};  // class 1 has no right; 255 is not mapped
  trade_.orders = {M0(2), M0(3)};                 // the first is already listed
  alarms_.alarms = {M0(4), {1, 5}};               // market 1 has one instrument only
  watched_ = {M0(5), M0(301)};                    // a view's index instrument is listed again later
  agents_.agents = {M0(6), M0(0)};
  board_.members = {M0(7)};
  frame_->RebuildPushList(false);
  const Sent s = Next();
  const std::vector<STKMS> expected = {M0(0), M0(2),   M0(3),  M0(4),   M0(5), M0(301),
                                       M0(6), M0(301), {1, 0}, M0(302), M0(7)};
  EXPECT_EQ(s.entries, expected);
  EXPECT_EQ(s.newCount, static_cast<int>(expected.size()));
}

TEST_F(RebuildPushListTest, CutTo256AfterTheViewsWhoseInstrumentsHaveNoLimit) {
  frame_->FormShow();
  frame_->LookUpStatusIndices();
  for (int i = 0; i < 250; ++i) trade_.positions.push_back(M0(i));
  for (int i = 250; i < 260; ++i) watched_.push_back(M0(i));  // the list holds 260 after the views
  agents_.agents = {M0(270)};                                 // full: not taken, nor the index instruments
  frame_->RebuildPushList(false);
  const Sent s = Next();
  ASSERT_EQ(s.entries.size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(s.entries[i], M0(i)) << i;

  // 300 candidates from one filtered source: the first 256 in order.
  trade_.positions.clear();
  watched_.clear();
  agents_.agents.clear();
  for (int i = 0; i < 300; ++i) alarms_.alarms.push_back(M0(299 - i));
  frame_->RebuildPushList(false);
  const Sent t = Next();
  ASSERT_EQ(t.entries.size(), 256u);
  EXPECT_EQ(t.entries.front(), M0(299));
  EXPECT_EQ(t.entries.back(), M0(44));
}

TEST_F(RebuildPushListTest, IncrementalListsSendNewEntriesFirstRemovalsAloneOrNothing) {
  watched_ = {M0(0), M0(1), M0(2)};
  frame_->RebuildPushList(false);  // no page container yet: nothing
  frame_->FormShow();
  frame_->RebuildPushList(true);  // the client has no list yet: a full list
  Sent s = Next();
  EXPECT_EQ(s.entries, (std::vector<STKMS>{M0(0), M0(1), M0(2)}));
  EXPECT_EQ(s.newCount, 3);

  const EArray<STKMS>* before = realData_->Subscription();
  frame_->RebuildPushList(true);  // the same set: nothing is sent
  EXPECT_EQ(realData_->Subscription(), before);

  watched_ = {M0(0), M0(8), M0(1), M0(2), M0(9)};
  frame_->RebuildPushList(true);
  s = Next();  // the packet after the unchanged rebuild is this one
  EXPECT_EQ(s.entries, (std::vector<STKMS>{M0(8), M0(9), M0(0), M0(1), M0(2)}));
  EXPECT_EQ(s.newCount, 2);

  watched_ = {M0(1), M0(9)};
  frame_->RebuildPushList(true);
  s = Next();
  EXPECT_EQ(s.entries, (std::vector<STKMS>{M0(1), M0(9)}));
  EXPECT_EQ(s.newCount, 0);
}

// The order panels' contract is watched live even when no view shows it, so
// that a price word never reads a stale quote; a new order contract
// resubscribes at once, and "none" drops it again.
TEST_F(RebuildPushListTest, TheOrderContractIsSubscribedAndFollowed) {
  frame_->FormShow();
  watched_ = {M0(0)};
  frame_->RebuildPushList(true);
  EXPECT_EQ(Next().entries, (std::vector<STKMS>{M0(0)}));

  frame_->SetOrderContract(STKPTR(0, 0, 9));
  env_.driver.ProcessPending();
  Sent s = Next();
  EXPECT_EQ(s.entries, (std::vector<STKMS>{M0(9), M0(0)}));
  EXPECT_EQ(s.newCount, 1);

  frame_->SetOrderContract(STKPTR{255, 255, 0xFFFF});
  env_.driver.ProcessPending();
  s = Next();
  EXPECT_EQ(s.entries, (std::vector<STKMS>{M0(0)}));
  EXPECT_EQ(s.newCount, 0);
}

}  // namespace
