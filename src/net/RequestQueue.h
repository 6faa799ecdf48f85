// The process-wide request queue of the information connection: a ring of
// 256 request items with four byte indices (history start, done, send,
// write). Items between history start and done are answered history, between
// done and send outstanding (at most two), between send and write queued.
// The queue merges duplicates, retires requests unanswered for 20000 ms and
// completes the oldest outstanding request when its reply has arrived.
//
// GUI thread only. The blocking exchanges of the login and the start-up
// downloads never touch it; every (re)login resets it.
#pragma once

#include <cstdint>

#include "net/PacketHead.h"
#include "net/REQITEM.h"

class TNormalClnt;

// Told when unanswered items leave the queue, so that a caller whose request
// was dropped behind a pending one can ask again once that one is settled.
class RequestQueueListener {
 public:
  virtual ~RequestQueueListener() = default;
  // answered: items were answered, refused or given up (false: the queue was
  // emptied for another connection, and nothing of the old one is pending).
  virtual void ItemsLeft(bool answered) = 0;
};

class RequestQueue {
 public:
  static constexpr int kRingSize = 256;
  static constexpr int kMaxOutstanding = 2;
  static constexpr DWORD kRetireMs = 20'000;
  static constexpr DWORD kRecentAnswerMs = 1'000;

  enum EnqueueResult { kRefused = -1, kMerged = 0, kAdded = 1 };

  RequestQueue() = default;
  ~RequestQueue();
  RequestQueue(const RequestQueue&) = delete;
  RequestQueue& operator=(const RequestQueue&) = delete;

  // The connection requests go out on; null sends nothing (items still count as sent).
  void SetClient(TNormalClnt* client) { client_ = client; }
  // Where the completion notices go.
  void SetMainWindow(HWND window) { mainWindow_ = window; }
  void SetListener(RequestQueueListener* listener) { listener_ = listener; }
  RequestQueueListener* Listener() const { return listener_; }

  // Takes the item (and a ranking item's key list). kAdded when it went into
  // the ring, kMerged when it was dropped as a duplicate or replaced a queued
  // one, kRefused for a kind that is never queued, a ranking column the server
  // has no column for, or a full ring.
  int EnqueueRequest(REQITEM& item);
  // False when the item is dropped or has replaced a queued one.
  bool MergeRequest(REQITEM& item);
  void SendQueuedRequests();
  // Retires the oldest outstanding item when the reply type completes it (or
  // is 2). Returns 1 when a page of newest headlines of every type arrived (the
  // dispatcher asks for the next page when this one brought newer headlines),
  // else 0.
  int CompleteRequest(const PKTHEAD& head);
  void ResetRequestQueue();

  bool IsTickRequestPending(int market, const char* code) const;
  bool IsTickDetailRequestPending(int market, const char* code) const;
  bool IsRecentTickRequestPending(int market, const char* code) const;
  bool IsBarRequestPending(int fileType, int market, const char* code) const;

  // The mode of the first outstanding ranking (tag and value set), or -1.
  int FindOutstandingRanking(std::uint32_t* tag, std::uint32_t* value) const;
  // The news id of the first outstanding news text (with an id given: that id
  // when a news text of it is outstanding), or -1.
  std::int64_t FindOutstandingNewsText(std::int64_t id = -1) const;
  // True when a news text of that id is in the answered history (answered or
  // given up).
  bool IsAnsweredNewsText(std::uint32_t id) const;
  // Copies the name of the first outstanding notice text (of that exchange
  // when one is given); false when none.
  bool FindOutstandingNoteText(char name[16], int exchange = -1) const;

  int Count() const { return count_; }
  int Outstanding() const { return static_cast<BYTE>(send_ - done_); }
  int Queued() const { return count_ - Outstanding(); }
  int Answered() const { return answered_; }
  // The i-th outstanding item (0 the oldest), then the queued ones.
  const REQITEM& Unanswered(int i) const { return ring_[static_cast<BYTE>(done_ + i)]; }
  // Gives up on the outstanding items sent kRetireMs or more before now
  // (every enqueue does it first).
  void RetireTimedOut(DWORD now);

 private:
  enum class Zone { Queued, Outstanding, Answered };
  bool Drops(const REQITEM& item, const REQITEM& other, Zone zone, DWORD now) const;
  bool Replaces(const REQITEM& item, const REQITEM& queued) const;
  bool PendingIn(BYTE kind, int market, const char* code, bool withAnswered) const;
  void NotifyRefused(const REQITEM& oldest);

  TNormalClnt* client_ = nullptr;
  HWND mainWindow_ = 0;
  RequestQueueListener* listener_ = nullptr;
  REQITEM ring_[kRingSize];
  // The history start is done_ - answered_; kept as a count so that a ring
  // holding 256 answered items is told apart from an empty history.
  BYTE done_ = 0, send_ = 0, write_ = 0;
  int count_ = 0;
  int answered_ = 0;
};

// The process-wide queue.
RequestQueue& InfoRequestQueue();
