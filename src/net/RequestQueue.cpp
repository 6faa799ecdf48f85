/*
 * Orders the requests of the information connection in a ring and limits how many wait for a reply
 * at once. Going forward, the ring holds answered items just behind done_, outstanding ones from
 * done_ to send_, and queued ones from send_ to write_; count_ covers the last two groups.
 * EnqueueRequest merges or adds an item, SendQueuedRequests moves items to outstanding, and
 * CompleteRequest or RetireTimedOut moves the oldest into the history. Key lists belong to the
 * ring only until their item is sent.
 */
#include "net/RequestQueue.h"

#include <algorithm>
#include <cstring>

#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TNewsIndex.h"
#include "net/NetMessages.h"
#include "net/RequestEncoder.h"
#include "net/TNormalClnt.h"
#include "platform/clock/Clock.h"
#include "platform/windows/MessageQueue.h"

namespace {

constexpr BYTE kServerTextReply = 2;
constexpr BYTE kHeadlinesReply = 15;
// The reply type sits in the high word of the notice.
constexpr WPARAM kHeadlinesRefusedNotice = 15u << 16;
constexpr WPARAM kTrendDayRefusedNotice = 31u << 16;

// Every kind let in here needs an entry in CompletingReplyType, or its own reply would never
// complete it.
bool IsQueuedKind(BYTE kind) {
  switch (kind) {
    case 3:
    case 6:
    case 7:
    case 9:
    case 10:
    case 11:
    case 13:
    case 14:
    case 16:
    case 23:
    case 24:
    case 26:
    case 27:
    case 28:
    case 29:
    case 34:
    case 35:
    case 36:
    case 37:
      return true;
    default:
      return false;
  }
}

bool SameCode(const char* a, const char* b) { return std::strncmp(a, b, sizeof(REQITEM::code)) == 0; }

bool SameSecurity(const REQITEM& a, const REQITEM& b) { return a.market == b.market && SameCode(a.code, b.code); }

bool IsBarKind(BYTE kind) { return kind == kReqMinuteBars || kind == kReqDayBars; }

bool IsHeadlines(const REQITEM& item) { return item.kind == kReqNews && item.variant == kNewsHeadlines; }

// The two items ask the same question, by the identity the kind's merge rule uses.
bool SameQuestion(const REQITEM& a, const REQITEM& b) {
  switch (a.kind) {
    case kReqMinuteBars:
    case kReqDayBars:
      // Minute and day bars count as one kind, told apart by the file type in variant. The range
      // in arg1 and arg2 is not compared.
      return IsBarKind(b.kind) && a.variant == b.variant && SameSecurity(a, b);
    case kReqTrendDay:
      return b.kind == a.kind && SameSecurity(a, b) && a.arg1 == b.arg1;
    case kReqMineIndex:
      return b.kind == a.kind && SameSecurity(a, b) && a.arg1 == b.arg1;
    case kReqMineText:
      return b.kind == a.kind && SameSecurity(a, b) && a.variant == b.variant && a.arg1 == b.arg1 && a.arg2 == b.arg2 &&
             std::strncmp(a.name, b.name, sizeof a.name) == 0;
    default:
      // Only kind, market and code count here, so two tick requests for one security are the same
      // question even if arg1 differs.
      return b.kind == a.kind && SameSecurity(a, b);
  }
}

bool SameFamily(const REQITEM& a, const REQITEM& b) { return IsBarKind(a.kind) ? IsBarKind(b.kind) : a.kind == b.kind; }

}  // namespace

RequestQueue& InfoRequestQueue() {
  static RequestQueue queue;
  return queue;
}

RequestQueue::~RequestQueue() {
  // With the listener cleared first, the reset below cannot call out while the queue is being
  // destroyed.
  listener_ = nullptr;
  ResetRequestQueue();
}

void RequestQueue::ResetRequestQueue() {
  // Only queued items can still own keys; SendQueuedRequests freed those of the items already
  // sent.
  for (int i = 0; i < Queued(); ++i) FreeRequestKeys(ring_[static_cast<BYTE>(send_ + i)]);
  done_ = send_ = write_ = 0;
  count_ = 0;
  answered_ = 0;
  if (listener_) listener_->ItemsLeft(false);
}

void RequestQueue::RetireTimedOut(DWORD now) {
  bool left = false;
  while (Outstanding() > 0) {
    REQITEM& oldest = ring_[done_];
    // Items are sent in ring order, so the first one young enough ends the search. Unsigned
    // subtraction survives the wrap of the tick count: sent at 0xFFFFFF00 and checked at 0x100
    // gives 512 ms.
    if (now - oldest.tick < kRetireMs) break;
    FreeRequestKeys(oldest);
    ++done_;
    --count_;
    // History may fill only the slots that count_ does not use. A retired item enters it with its
    // send time still in tick, not a completion time.
    answered_ = std::min(answered_ + 1, kRingSize - count_);
    left = true;
  }
  if (left && listener_) listener_->ItemsLeft(true);
}

int RequestQueue::EnqueueRequest(REQITEM& item) {
  if (!IsQueuedKind(item.kind)) return kRefused;
  // A ranking the server cannot sort would fail only when its turn comes and
  // take the connection down with it: refuse it here instead.
  if (item.kind == kReqRanking && RankingServerColumn(item.variant) < 0) {
    FreeRequestKeys(item);
    return kRefused;
  }
  // Retiring comes first, because it can free a slot for this item and room among the outstanding
  // ones.
  RetireTimedOut(GetTickCount());
  if (count_ == kRingSize) {
    FreeRequestKeys(item);
    return kRefused;
  }
  int result = kMerged;
  if (MergeRequest(item)) {
    // The slot holds the oldest answered item when the ring is full of history.
    if (count_ + answered_ == kRingSize) --answered_;
    ring_[write_] = item;
    item.keys = nullptr;  // the ring owns the key list now
    ++write_;
    ++count_;
    result = kAdded;
  }
  // This runs after a merge too, since the retirement above may have made room for items already
  // queued.
  SendQueuedRequests();
  return result;
}

// Tells whether item is redundant because of other, which lies in the given part of the ring.
// Rankings are never dropped, so a dropped item has no key list to free.
bool RequestQueue::Drops(const REQITEM& item, const REQITEM& other, Zone zone, DWORD now) const {
  switch (item.kind) {
    case kReqMinuteBars:
    case kReqDayBars:
    case kReqRecentTicks:
    case kReqTrendDay:
    case kReqMineIndex:
    case kReqMineText:
      return zone != Zone::Answered && SameQuestion(item, other);
    case kReqNews:
      // A queued headlines request does not block a new one; Replaces lets the new one take its
      // slot.
      return IsHeadlines(item) && zone == Zone::Outstanding && IsHeadlines(other);
    case kReqTickDetail:
    case kReqTicks:
    case kReqBrokerQueue:
      if (!SameQuestion(item, other)) return false;
      // Outstanding and queued twins always block; an answered one blocks only while its answer is
      // fresh.
      return zone != Zone::Answered || now - other.tick < kRecentAnswerMs;
    case kReqWeights:
      // Weights are not asked for again while an earlier request remains anywhere in the ring,
      // however old its answer is.
      return SameQuestion(item, other);
    default:
      return false;
  }
}

// Tells whether item may overwrite a queued request that has become obsolete. For most kinds that
// means the same asker and the same family: if tag 5 has day bars of one security queued and now
// wants minute bars of another, only the newer request is sent.
bool RequestQueue::Replaces(const REQITEM& item, const REQITEM& queued) const {
  switch (item.kind) {
    case kReqNews:
      return IsHeadlines(item) && IsHeadlines(queued);
    case kReqBrokerQueue:
      return false;
    case kReqMinuteBars:
    case kReqDayBars:
    case kReqTickDetail:
    case kReqRecentTicks:
    case kReqWeights:
    case kReqTicks:
    case kReqRanking:
    case kReqTrendDay:
    case kReqMineIndex:
    case kReqMineText:
      return SameFamily(item, queued) && queued.tag == item.tag;
    default:
      return false;
  }
}

// Returns true when the caller must add the item, false when it was dropped or has taken over a
// queued slot. All drop checks run before any replacement; otherwise a duplicate could overwrite a
// queued request that is still wanted.
bool RequestQueue::MergeRequest(REQITEM& item) {
  const DWORD now = GetTickCount();
  const int outstanding = Outstanding();
  const int queued = Queued();
  for (int i = queued - 1; i >= 0; --i)
    if (Drops(item, ring_[static_cast<BYTE>(send_ + i)], Zone::Queued, now)) return false;
  for (int i = 0; i < outstanding; ++i)
    if (Drops(item, ring_[static_cast<BYTE>(done_ + i)], Zone::Outstanding, now)) return false;
  for (int i = 1; i <= Answered(); ++i)
    if (Drops(item, ring_[static_cast<BYTE>(done_ - i)], Zone::Answered, now)) return false;
  for (int i = queued - 1; i >= 0; --i) {
    REQITEM& slot = ring_[static_cast<BYTE>(send_ + i)];
    if (!Replaces(item, slot)) continue;
    FreeRequestKeys(slot);
    // The new request keeps the place in line of the one it replaces, and the slot takes over its
    // key list.
    slot = item;
    item.keys = nullptr;
    return false;
  }
  return true;
}

void RequestQueue::SendQueuedRequests() {
  while (Queued() > 0 && Outstanding() < kMaxOutstanding) {
    REQITEM& item = ring_[send_];
    // The time is stamped at sending, so waiting in the queue does not count towards the timeout.
    item.tick = GetTickCount();
    if (client_ && client_->SendRequest(item) < 0) client_->OnClose(0);
    FreeRequestKeys(item);  // encoded now; the key list is no longer needed
    ++send_;
  }
}

void RequestQueue::NotifyRefused(const REQITEM& oldest) {
  if (IsHeadlines(oldest) && NewsIndex().requestPending) {
    // Clearing the flag first means one refusal posts one notice, and the posted message is
    // handled with the flag already down.
    NewsIndex().requestPending = false;
    PostMessage(mainWindow_, UM_SERVER_DATA, kHeadlinesRefusedNotice, 0);
  }
  if (oldest.kind == kReqTrendDay) {
    // The waiting view stops waiting for a day the server does not have.
    struct {
      STKPTR security;
      std::uint32_t date;
    } payload{};
    static_assert(sizeof payload == 8);
    if (const TMarketData* market = TDataIO::Market(oldest.market)) {
      // The extra byte guarantees a terminator even when the code fills all 12 characters.
      char code[sizeof oldest.code + 1] = {};
      std::memcpy(code, oldest.code, sizeof oldest.code);
      const int index = market->FindCodeIndex(code);
      payload.security = STKPTR(static_cast<std::uint8_t>(oldest.market), 0, static_cast<std::uint16_t>(index));
    }
    payload.date = oldest.arg1;
    // The payload lives on this stack frame, so the message must be sent and handled before
    // returning; a posted one would leave a dangling pointer.
    SendMessage(mainWindow_, UM_SERVER_DATA, kTrendDayRefusedNotice, reinterpret_cast<LPARAM>(&payload));
  }
}

// Replies are matched only against the oldest outstanding request, so they must arrive in the
// order of sending. A reply of another type leaves that request waiting. The result is 1 only for
// a headlines reply to a request with market 0 and arg2 0.
int RequestQueue::CompleteRequest(const PKTHEAD& head) {
  int result = 0;
  bool left = false;
  if (Outstanding() > 0) {
    REQITEM& oldest = ring_[done_];
    if (head.type == kServerTextReply) NotifyRefused(oldest);
    if (head.type == kServerTextReply || head.type == CompletingReplyType(oldest.kind)) {
      // From here on tick is the completion time, which the kRecentAnswerMs checks measure from.
      oldest.tick = GetTickCount();
      ++done_;
      --count_;
      answered_ = std::min(answered_ + 1, kRingSize - count_);
      if (head.type == kHeadlinesReply && IsHeadlines(oldest) && oldest.market == 0 && oldest.arg2 == 0) result = 1;
      left = true;
    }
  }
  SendQueuedRequests();
  if (left && listener_) listener_->ItemsLeft(true);
  return result;
}

bool RequestQueue::PendingIn(BYTE kind, int market, const char* code, bool withAnswered) const {
  REQITEM probe;
  probe.kind = kind;
  probe.market = static_cast<std::uint16_t>(market);
  std::strncpy(probe.code, code, sizeof probe.code - 1);
  // Starting at done_, count_ items cover both the outstanding and the queued ones.
  for (int i = 0; i < count_; ++i) {
    const REQITEM& item = ring_[static_cast<BYTE>(done_ + i)];
    if (item.kind == kind && SameSecurity(item, probe)) return true;
  }
  if (!withAnswered) return false;
  const DWORD now = GetTickCount();
  for (int i = 1; i <= Answered(); ++i) {
    const REQITEM& item = ring_[static_cast<BYTE>(done_ - i)];
    // The walk goes from the newest answer backwards, so the first one that is too old ends it.
    if (now - item.tick >= kRecentAnswerMs) break;
    if (item.kind == kind && SameSecurity(item, probe)) return true;
  }
  return false;
}

bool RequestQueue::IsTickRequestPending(int market, const char* code) const {
  return PendingIn(kReqTicks, market, code, true);
}
bool RequestQueue::IsTickDetailRequestPending(int market, const char* code) const {
  return PendingIn(kReqTickDetail, market, code, true);
}
bool RequestQueue::IsRecentTickRequestPending(int market, const char* code) const {
  return PendingIn(kReqRecentTicks, market, code, false);
}

bool RequestQueue::IsBarRequestPending(int fileType, int market, const char* code) const {
  REQITEM probe;
  // Either bar kind would do for the probe, because SameQuestion treats them alike and compares
  // the file type.
  probe.kind = kReqMinuteBars;
  probe.variant = fileType;
  probe.market = static_cast<std::uint16_t>(market);
  std::strncpy(probe.code, code, sizeof probe.code - 1);
  for (int i = 0; i < count_; ++i)
    if (SameQuestion(probe, ring_[static_cast<BYTE>(done_ + i)])) return true;
  return false;
}

// Returns the market of the oldest ranking still waiting, or -1. Ask before CompleteRequest, which
// moves the item out of the outstanding range.
int RequestQueue::FindOutstandingRanking(std::uint32_t* tag, std::uint32_t* value) const {
  for (int i = 0; i < Outstanding(); ++i) {
    const REQITEM& item = Unanswered(i);
    if (item.kind != kReqRanking) continue;
    if (tag) *tag = item.tag;
    if (value) *value = item.rankingValue;
    return item.market;
  }
  return -1;
}

// A negative id matches any news text. The 64-bit result keeps -1 distinct from every 32-bit id,
// even 4294967295.
std::int64_t RequestQueue::FindOutstandingNewsText(std::int64_t id) const {
  for (int i = 0; i < Outstanding(); ++i) {
    const REQITEM& item = Unanswered(i);
    if (item.kind == kReqNews && item.variant == kNewsText && (id < 0 || item.arg1 == id)) return item.arg1;
  }
  return -1;
}

// There is no age limit: an id counts until its slot is reused or the queue is reset. Timed-out
// requests count as well, as they enter the same history.
bool RequestQueue::IsAnsweredNewsText(std::uint32_t id) const {
  for (int i = 1; i <= Answered(); ++i) {
    const REQITEM& item = ring_[static_cast<BYTE>(done_ - i)];
    if (item.kind == kReqNews && item.variant == kNewsText && item.arg1 == id) return true;
  }
  return false;
}

// A negative exchange matches any; name is left untouched when nothing is found.
bool RequestQueue::FindOutstandingNoteText(char name[16], int exchange) const {
  for (int i = 0; i < Outstanding(); ++i) {
    const REQITEM& item = Unanswered(i);
    if (item.kind != kReqNoticeText || (exchange >= 0 && item.market != exchange)) continue;
    std::memcpy(name, item.name, 16);
    return true;
  }
  return false;
}
