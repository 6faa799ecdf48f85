/*
 * Drives the request queue through enqueue, reply and clock steps and checks what it holds after
 * each. Items are built by Req and pass through EnqueueRequest, which adds, merges or refuses
 * them; CompleteRequest then takes a reply head and answers the oldest outstanding item. Two items
 * can be outstanding, so most tests first occupy both places to keep later items queued. Time
 * comes from the test driver's clock, so limits are checked to the millisecond. The news index
 * flag is shared by the whole process and is reset around each test.
 */
#include "net/RequestQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MemAlloc.h"
#include "market/TNewsIndex.h"
#include "net/NetMessages.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/Window.h"

namespace {

// Builds an item from the fields the merge rules compare. Others, such as name, arg2 and keys, are
// left as REQITEM initializes them, and a test that needs them sets them afterwards.
REQITEM Req(BYTE kind, int market, const char* code, std::uint32_t tag, int variant = 0, std::uint32_t arg1 = 0) {
  REQITEM item;
  item.kind = kind;
  item.market = static_cast<std::uint16_t>(market);
  std::strncpy(item.code, code, sizeof item.code - 1);
  item.tag = tag;
  item.variant = variant;
  item.arg1 = arg1;
  return item;
}

PKTHEAD Reply(BYTE type) { return MakeRequestHead(type, 0); }

class NoticeWindow : public platform::Window {
 public:
  NoticeWindow() { CreateHandle(platform::WindowParams{}); }
  ~NoticeWindow() override { DestroyHandle(); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == UM_SERVER_DATA) {
      // Notices are kept in arrival order, so a test can compare the whole sequence.
      notices.push_back(wParam);
      // For this notice lParam is a pointer to bytes, with the date in the four bytes at offset 4.
      // It is copied during the call, and memcpy makes no demand on alignment.
      if (wParam == (31u << 16)) std::memcpy(&trendDayDate, reinterpret_cast<const BYTE*>(lParam) + 4, 4);
    }
    return platform::Window::WndProc(msg, wParam, lParam);
  }
  std::vector<WPARAM> notices;
  std::uint32_t trendDayDate = 0;
};

// The queue without a connection: items still move queued -> outstanding -> answered.
class RequestQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    queue_.SetMainWindow(window_.Handle());
    // The flag outlives a test, so it is cleared here and again in TearDown; otherwise a value set
    // by one test would reach the next.
    NewsIndex().requestPending = false;
  }
  void TearDown() override { NewsIndex().requestPending = false; }

  // Two outstanding system-message requests, so that what follows stays queued.
  void FillOutstanding() {
    for (int i = 0; i < 2; ++i) {
      // The tags 900 and 901 stay clear of the small tags the tests use, so a filler is easy to
      // recognize in Unanswered.
      REQITEM filler = Req(23, 0, "", 900 + i);
      queue_.EnqueueRequest(filler);
    }
    ASSERT_EQ(queue_.Outstanding(), 2);
  }
  // Takes a copy so that temporaries can be passed. EnqueueRequest itself works on the caller's
  // item and can change it, so tests that look at keys afterwards call it directly.
  int Enqueue(REQITEM item) { return queue_.EnqueueRequest(item); }

  // Declared first, so the driver exists before the window and the queue and is destroyed after
  // them.
  platform::TestDriver driver_;
  NoticeWindow window_;
  RequestQueue queue_;
};

TEST_F(RequestQueueTest, AtMostTwoOutstandingAndRepliesCompleteInOrder) {
  EXPECT_EQ(Enqueue(Req(14, 1, "a1", 1)), RequestQueue::kAdded);
  EXPECT_EQ(Enqueue(Req(11, 1, "a1", 2)), RequestQueue::kAdded);
  EXPECT_EQ(Enqueue(Req(13, 1, "a1", 3)), RequestQueue::kAdded);
  EXPECT_EQ(queue_.Outstanding(), 2);
  EXPECT_EQ(queue_.Queued(), 1);

  // A reply that does not belong to the oldest outstanding item leaves the queue alone.
  EXPECT_EQ(queue_.CompleteRequest(Reply(11)), 0);
  EXPECT_EQ(queue_.Count(), 3);

  // Reply types are not request kinds: type 20 answers kind 14, and type 18 below answers kind 13.
  // Completing one item sends the next in the same call, so the count falls from 3 to 2 while two
  // stay outstanding.
  queue_.CompleteRequest(Reply(20));  // the ticks
  EXPECT_EQ(queue_.Count(), 2);
  EXPECT_EQ(queue_.Outstanding(), 2);  // the weights went out
  EXPECT_EQ(queue_.Unanswered(0).kind, 11);
  EXPECT_EQ(queue_.Unanswered(1).kind, 13);
  queue_.CompleteRequest(Reply(2));  // a server text completes any kind
  queue_.CompleteRequest(Reply(18));
  EXPECT_EQ(queue_.Count(), 0);
  EXPECT_EQ(queue_.Answered(), 3);
}

TEST_F(RequestQueueTest, UnansweredRequestsRetireAfterTwentySecondsAtTheNextEnqueue) {
  FillOutstanding();
  Enqueue(Req(14, 1, "a1", 1));
  // One millisecond short of the limit: both fillers remain, and with a1 and b2 the count is 4.
  driver_.RunFor(19'999);
  Enqueue(Req(14, 1, "b2", 2));
  EXPECT_EQ(queue_.Count(), 4);
  EXPECT_EQ(queue_.Unanswered(0).tag, 900u);
  driver_.RunFor(1);
  Enqueue(Req(14, 1, "c3", 3));
  // Both fillers timed out together; the two queued ticks requests went out.
  EXPECT_EQ(queue_.Count(), 3);
  EXPECT_EQ(queue_.Outstanding(), 2);
  // The a1 request was also enqueued 20,000 ms ago, yet it is still there: time spent waiting in
  // the queue did not retire it. The count of 3 is a1, b2 and the newly queued c3.
  EXPECT_EQ(queue_.Unanswered(0).tag, 1u);
  EXPECT_EQ(queue_.Unanswered(1).tag, 2u);
}

TEST_F(RequestQueueTest, RetirementCountsAcrossTheTickWrap) {
  // The 32-bit tick count wraps 5,001 ms after this start, so after 19,999 ms it reads 14,998.
  // Unsigned subtraction still gives an age of 19,999, whereas comparing the two readings directly
  // would make the fillers look newer than now.
  driver_.Clock().setMonotonicMs(0xFFFFFFFFull - 5'000);
  FillOutstanding();
  Enqueue(Req(14, 1, "a1", 1));
  driver_.RunFor(19'999);  // the tick count wrapped meanwhile
  Enqueue(Req(14, 1, "b2", 2));
  EXPECT_EQ(queue_.Unanswered(0).tag, 900u);
  driver_.RunFor(1);
  Enqueue(Req(14, 1, "c3", 3));
  EXPECT_EQ(queue_.Unanswered(0).tag, 1u);
}

// One row: what is in the queue (and where), the new item, and the outcome.
struct MergeCase {
  const char* name;
  std::vector<REQITEM> before;  // enqueued after the two fillers: all stay queued
  int answerFirst;              // how many of `before` to send and answer first (0: none)
  int ageMs;                    // clock moved after that
  REQITEM item;
  // 1 when the item was added, 0 when it was dropped as a duplicate or took the place of a queued
  // one. The newest tag tells these two apart where the tags differ.
  int result;
  int pendingAfter;              // unanswered items afterwards, fillers left out
  std::uint32_t newestTagAfter;  // tag of the newest queued item afterwards (0: none)
};

TEST_F(RequestQueueTest, MergeDropAndReplaceRules) {
  REQITEM headlines3 = Req(9, 3, "", 5);
  REQITEM headlines0 = Req(9, 0, "", 6);
  // arg1 holds the day. The rows below change it to 0x01234800 to ask for another day under the
  // same or another tag.
  REQITEM trend = Req(34, 1, "a1", 7, 0, 0x01234000);
  REQITEM mine = Req(37, 1, "a1", 7, 2, 16);
  std::strcpy(mine.name, "K2I1");
  REQITEM mineOtherName = mine;
  mineOtherName.tag = 8;
  std::strcpy(mineOtherName.name, "K2I2");
  // Example: the first bars row queues kind 6 with file type 4 and tag 1, then offers kind 7 with
  // the same file type and tag 2. The new item is dropped, so one remains and its tag is still 1.
  // Answered items count too, with limits by kind: ticks block a repeat at 999 ms but not at 1000,
  // weights still do after 60,000 ms, and recent ticks do not even after 5 ms.
  const std::vector<MergeCase> cases = {
      {"ticks, same security queued", {Req(14, 1, "a1", 1)}, 0, 0, Req(14, 1, "a1", 2), 0, 1, 1},
      {"ticks, other security with the same tag replaces", {Req(14, 1, "a1", 1)}, 0, 0, Req(14, 1, "b2", 1), 0, 1, 1},
      {"ticks, other security and tag", {Req(14, 1, "a1", 1)}, 0, 0, Req(14, 1, "b2", 2), 1, 2, 2},
      {"ticks, same code in another market", {Req(14, 1, "a1", 1)}, 0, 0, Req(14, 2, "a1", 2), 1, 2, 2},
      {"ticks answered 999 ms ago", {Req(14, 1, "a1", 1)}, 1, 999, Req(14, 1, "a1", 2), 0, 0, 0},
      {"ticks answered 1000 ms ago", {Req(14, 1, "a1", 1)}, 1, 1000, Req(14, 1, "a1", 2), 1, 1, 2},
      {"minute trend answered just now", {Req(10, 1, "a1", 1, 1)}, 1, 10, Req(10, 1, "a1", 2, 1), 0, 0, 0},
      {"broker queue never replaces", {Req(16, 1, "a1", 1)}, 0, 0, Req(16, 1, "b2", 1), 1, 2, 1},
      {"recent ticks answered long ago", {Req(11, 1, "a1", 1)}, 1, 5, Req(11, 1, "a1", 2), 1, 1, 2},
      {"weights answered anywhere in history", {Req(13, 1, "a1", 1)}, 1, 60'000, Req(13, 1, "a1", 2), 0, 0, 0},
      {"bars, same file type and security, other tag", {Req(6, 1, "a1", 1, 4)}, 0, 0, Req(7, 1, "a1", 2, 4), 0, 1, 1},
      {"bars, other file type", {Req(6, 1, "a1", 1, 4)}, 0, 0, Req(6, 1, "a1", 2, 1), 1, 2, 2},
      {"bars, second security of the same view replaces",
       {Req(6, 1, "a1", 1, 4)},
       0,
       0,
       Req(7, 1, "b2", 1, 8),
       0,
       1,
       1},
      {"headlines replace a queued headline list of any type", {headlines3}, 0, 0, headlines0, 0, 1, 6},
      {"news text is always added", {Req(9, 0, "", 5, 2, 10)}, 0, 0, Req(9, 0, "", 5, 2, 10), 1, 2, 5},
      {"trend day, same day", {trend}, 0, 0, Req(34, 1, "a1", 9, 0, 0x01234000), 0, 1, 7},
      {"trend day, other day and tag", {trend}, 0, 0, Req(34, 1, "a1", 9, 0, 0x01234800), 1, 2, 9},
      {"trend day, other day and same tag replaces", {trend}, 0, 0, Req(34, 1, "a1", 7, 0, 0x01234800), 0, 1, 7},
      {"mine index, same item kind", {Req(36, 1, "a1", 1, 0, 3)}, 0, 0, Req(36, 1, "a1", 2, 0, 3), 0, 1, 1},
      {"mine index, other item kind", {Req(36, 1, "a1", 1, 0, 3)}, 0, 0, Req(36, 1, "a1", 2, 0, 1), 1, 2, 2},
      {"mine text, all the same", {mine}, 0, 0, mine, 0, 1, 7},
      {"mine text, other name", {mine}, 0, 0, mineOtherName, 1, 2, 8},
      {"notice list is always added", {Req(27, 3, "", 1)}, 0, 0, Req(27, 3, "", 1), 1, 2, 1},
      {"ranking with the same tag replaces", {Req(26, 0, "", 4, 2)}, 0, 0, Req(26, 0, "", 4, 3), 0, 1, 4},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    RequestQueue queue;
    for (REQITEM before : c.before) queue.EnqueueRequest(before);
    // Reply type 2 completes any kind, so the rows need not name the reply that fits their items.
    for (int i = 0; i < c.answerFirst; ++i) queue.CompleteRequest(Reply(2));
    REQITEM filler1 = Req(23, 0, "", 901), filler2 = Req(23, 0, "", 902);
    if (c.answerFirst == 0) {
      // The items above went out; make them queued instead by starting over behind two fillers.
      queue.ResetRequestQueue();
      queue.EnqueueRequest(filler1);
      queue.EnqueueRequest(filler2);
      for (REQITEM before : c.before) queue.EnqueueRequest(before);
    }
    // Rows with fillers have an age of 0, so the fillers cannot time out before the new item is
    // offered.
    driver_.RunFor(static_cast<std::uint64_t>(c.ageMs));
    REQITEM item = c.item;
    EXPECT_EQ(queue.EnqueueRequest(item), c.result);
    EXPECT_EQ(queue.Count() - (c.answerFirst == 0 ? 2 : 0), c.pendingAfter);
    // Unanswered counts from the oldest, so the last index is the newest item. Without a pending
    // item it would land on the second filler.
    if (c.pendingAfter > 0 && c.answerFirst == 0) {
      const REQITEM& newest = queue.Unanswered(queue.Count() - 1);
      EXPECT_EQ(newest.tag, c.newestTagAfter);
    }
  }
}

TEST_F(RequestQueueTest, ReplacingTakesTheNewQuestion) {
  FillOutstanding();
  Enqueue(Req(14, 1, "a1", 1));
  Enqueue(Req(14, 1, "b2", 1));
  ASSERT_EQ(queue_.Queued(), 1);
  // Both requests carry tag 1, so the tag cannot show which one survived; the code can. Index 2 is
  // the first place behind the two fillers.
  EXPECT_STREQ(queue_.Unanswered(2).code, "b2");
}

TEST_F(RequestQueueTest, OutstandingDuplicatesAreDropped) {
  for (REQITEM item : {Req(14, 1, "a1", 1), Req(6, 1, "a1", 1, 4)}) {
    SCOPED_TRACE(int(item.kind));
    RequestQueue queue;
    REQITEM first = item;
    ASSERT_EQ(queue.EnqueueRequest(first), RequestQueue::kAdded);
    ASSERT_EQ(queue.Outstanding(), 1);
    // A different tag shows that the match is made on the question itself, not on the tag.
    item.tag = 77;
    EXPECT_EQ(queue.EnqueueRequest(item), RequestQueue::kMerged);
    EXPECT_EQ(queue.Count(), 1);
  }
  // A headline list while one is outstanding.
  Enqueue(Req(9, 0, "", 1));
  // The news types differ, 0 and 4, yet the lists merge: one headline list at a time covers all
  // types.
  EXPECT_EQ(Enqueue(Req(9, 4, "", 2)), RequestQueue::kMerged);
}

TEST_F(RequestQueueTest, FullRingDropsNewRequestsAndFreesTheirKeys) {
  for (int i = 0; i < RequestQueue::kRingSize; ++i) ASSERT_EQ(Enqueue(Req(23, 0, "", i)), RequestQueue::kAdded);
  EXPECT_EQ(queue_.Count(), 256);
  REQITEM ranking = Req(26, 0, "", 1, 2, 1);
  ranking.keys = static_cast<STKMS*>(MemAlloc(sizeof(STKMS)));
  // The keys go to the queue with the item even when it is refused. The caller's pointer comes
  // back null, so the caller must not free the block itself.
  EXPECT_EQ(queue_.EnqueueRequest(ranking), RequestQueue::kRefused);
  EXPECT_EQ(ranking.keys, nullptr);
  EXPECT_EQ(queue_.Count(), 256);
  // Answering makes room; the ring wraps and the oldest answered item is overwritten.
  queue_.CompleteRequest(Reply(203));
  EXPECT_EQ(Enqueue(Req(24, 0, "", 999)), RequestQueue::kAdded);
  EXPECT_EQ(queue_.Count(), 256);
  // Answered items share the 256 places with unanswered ones. The reply left 255 unanswered and
  // one answered, and the new item took the answered one's place.
  EXPECT_EQ(queue_.Answered(), 0);
  EXPECT_EQ(queue_.Unanswered(255).tag, 999u);
}

TEST_F(RequestQueueTest, RankingWithoutAServerColumnIsRefusedBeforeQueuing) {
  REQITEM ranking = Req(26, 0, "", 1, 9, 1);
  ranking.keys = static_cast<STKMS*>(MemAlloc(sizeof(STKMS)));
  EXPECT_EQ(queue_.EnqueueRequest(ranking), RequestQueue::kRefused);
  EXPECT_EQ(ranking.keys, nullptr);
  EXPECT_EQ(queue_.Count(), 0);
  EXPECT_EQ(Enqueue(Req(5, 0, "", 1)), RequestQueue::kRefused);  // kinds that are never queued
}

TEST_F(RequestQueueTest, ServerTextEndsWaitingHeadlinesAndTrendDays) {
  NewsIndex().requestPending = true;
  Enqueue(Req(9, 0, "", 1));
  Enqueue(Req(34, 1, "a1", 2, 0, 0x01234000));
  queue_.CompleteRequest(Reply(2));
  EXPECT_FALSE(NewsIndex().requestPending);
  // Messages still waiting are handled before the second reply, which keeps the headline notice
  // first. Nothing is pumped after that reply, so the trend day notice has to arrive within
  // CompleteRequest itself.
  driver_.ProcessPending();
  queue_.CompleteRequest(Reply(2));
  EXPECT_EQ(window_.notices, (std::vector<WPARAM>{15u << 16, 31u << 16}));
  // The date in the notice is the arg1 of the request, which tells the receiver which day ended
  // without data.
  EXPECT_EQ(window_.trendDayDate, 0x01234000u);
  EXPECT_EQ(queue_.Count(), 0);
}

TEST_F(RequestQueueTest, OnlyNewestHeadlinesOfEveryTypeAskForTheNextPage) {
  struct {
    REQITEM item;
    BYTE reply;
    int result;
  } rows[] = {
      {Req(9, 0, "", 1), 15, 1},
      {Req(9, 0, "", 1), 2, 0},
      {Req(9, 3, "", 1), 15, 0},  // one news type
      {[] {
         REQITEM older = Req(9, 0, "", 1);
         // A nonzero arg2 marks a request for older headlines; its reply must not ask for a
         // further page.
         older.arg2 = 1;
         return older;
       }(),
       15, 0},
      {Req(9, 0, "", 1, 2), 15, 0},  // news text
  };
  for (auto& row : rows) {
    queue_.ResetRequestQueue();
    queue_.EnqueueRequest(row.item);
    // A result of 1 asks for the next page. Each row after the first changes one thing about the
    // first, and that alone turns the result to 0.
    EXPECT_EQ(queue_.CompleteRequest(Reply(row.reply)), row.result);
    EXPECT_EQ(queue_.Count(), 0);
  }
}

TEST_F(RequestQueueTest, PendingTestsAndLookups) {
  Enqueue(Req(26, 1, "", 5, 3, 0));
  REQITEM text = Req(9, 0, "", 6, 2, 4242);
  Enqueue(text);
  EXPECT_EQ(queue_.FindOutstandingNewsText(), 4242);
  std::uint32_t tag = 0, value = 0;
  EXPECT_EQ(queue_.FindOutstandingRanking(&tag, &value), 1);
  EXPECT_EQ(tag, 5u);
  char name[16];
  EXPECT_FALSE(queue_.FindOutstandingNoteText(name));
  // Replies must come in the order sent: type 101 answers the ranking, then type 15 the news text.
  queue_.CompleteRequest(Reply(101));
  queue_.CompleteRequest(Reply(15));
  EXPECT_EQ(queue_.FindOutstandingRanking(&tag, &value), -1);

  Enqueue(Req(14, 1, "a1", 1));
  Enqueue(Req(6, 1, "a1", 1, 4));
  EXPECT_TRUE(queue_.IsTickRequestPending(1, "a1"));
  EXPECT_FALSE(queue_.IsTickRequestPending(1, "b2"));
  EXPECT_TRUE(queue_.IsBarRequestPending(4, 1, "a1"));
  EXPECT_FALSE(queue_.IsBarRequestPending(8, 1, "a1"));
  queue_.CompleteRequest(Reply(20));
  // Same one-second limit as in the merge table: an answered ticks request counts as pending at
  // 999 ms and no longer at 1000.
  driver_.RunFor(999);
  EXPECT_TRUE(queue_.IsTickRequestPending(1, "a1"));  // answered less than a second ago
  driver_.RunFor(1);
  EXPECT_FALSE(queue_.IsTickRequestPending(1, "a1"));
  Enqueue(Req(11, 1, "a1", 1, 0, 30));
  EXPECT_TRUE(queue_.IsRecentTickRequestPending(1, "a1"));
}

}  // namespace
