/*
 * Turns a view's ask for market data into a request item on the shared queue. For most data about
 * one security, Find resolves the table index, Allowed tests the user's right, and a look at the
 * cache file decides whether anything is missing and from where to ask. Asks without a security,
 * such as news, notices and messages, fill an item straight away. A history ask that meets a
 * pending request for its bar file is parked in waitingHistory_; the queue calls ItemsLeft when
 * items leave it, which replays the parked asks through RequestBars.
 */
#include "net/InfoRequestService.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/MemAlloc.h"
#include "market/CacheFile.h"
#include "market/PackedDate.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TNewsIndex.h"
#include "market/UtilSettings.h"
#include "net/CacheFreshness.h"
#include "net/LoginState.h"
#include "net/NoticeFiles.h"
#include "net/RequestEncoder.h"
#include "net/RequestQueue.h"
#include "net/TNormalClnt.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"

namespace {

// The security a request is about: its market, name record and code text.
struct Security {
  // Null marks a failed lookup; the other fields mean something only when this is set.
  TMarketData* market = nullptr;
  int index = -1;
  int cls = 0;
  // Zero-filled, so a code shorter than the array is terminated after the copy in Find.
  char code[8] = {};

  bool Valid() const { return market != nullptr; }
};

// Gives an invalid Security for an unknown market, an index outside the table or a table without
// names, so callers need just one test. The code is copied out because requests and waiting asks
// go by code, not by an index that a reloaded table could shift.
Security Find(int market, int index) {
  Security s;
  TMarketData* m = TDataIO::Market(market);
  if (!m || index < 0 || index >= m->Count() || !m->Names()) return s;
  const STKNAME& name = m->Names()[index];
  s.market = m;
  s.index = index;
  s.cls = m->GetClass(index);
  std::memcpy(s.code, name.code, strnlen(name.code, sizeof name.code));
  return s;
}

// Validity is tested first: the right check dereferences the market pointer.
bool Allowed(const Security& s) { return s.Valid() && HasMarketRight(s.market->MarketIndex(), s.cls); }

// The market field also carries a news type, an exchange or a ranking mode for requests that have
// no security. A null code leaves the item's code as REQITEM sets it up; a longer one is cut to
// fit.
REQITEM Item(BYTE kind, int market, const char* code, std::uint32_t tag) {
  REQITEM item;
  item.kind = kind;
  item.market = static_cast<std::uint16_t>(market);
  if (code) std::snprintf(item.code, sizeof item.code, "%s", code);
  item.tag = tag;
  return item;
}

// The login time as packed UTC, minute precision.
std::uint32_t LoginUtc(TNormalClnt* client) {
  if (!client) return 0;
  const SYSTEMTIME& t = client->LoginTime();
  return mkt::MakePacked(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
}

// A kept tick or trend file's last record carries the newest trade: the quote
// takes it when it is further along than what the quote has.
void UpdateQuote(Security& s, const TickFileState& state) {
  // A negative volume means the file gave no last record to take over.
  if (state.lastVolume < 0 || !s.market->Quotes()) return;
  STKREAL& quote = s.market->Quotes()[s.index];
  // Volume grows through the day, so the larger one is the later state. With 5000 in the quote and
  // 5200 in the file, volume and price both come from the file; with 4800 the quote stays as it
  // is.
  if (state.lastVolume > quote.volume) {
    quote.volume = state.lastVolume;
    quote.last = state.lastPrice;
  }
}

}  // namespace

InfoRequestService::InfoRequestService(RequestQueue& queue, TNormalClnt* client, StartupDownloads* startup)
    : queue_(queue), client_(client), startup_(startup) {
  // The queue calls back into this object from here on, so the queue must outlive the service.
  queue_.SetListener(this);
}

InfoRequestService::~InfoRequestService() {
  // Another listener may have been set since; its registration must survive this destructor.
  if (queue_.Listener() == this) queue_.SetListener(nullptr);
}

// The pending check comes before the cache check, because the file on disk is about to change when
// the pending answer arrives. Any moreHistory other than 0 marks an ask for older bars.
void InfoRequestService::RequestBars(int market, int index, int periodCode, int n, int moreHistory, std::uint32_t tag) {
  Security s = Find(market, index);
  if (!Allowed(s)) return;
  const BarFileChoice file = ChooseBarFile(periodCode, n);
  if (queue_.IsBarRequestPending(file.fileType, market, s.code)) {
    // The pending request brings the newest bars, not the older ones a chart
    // scrolled or opened short asks for: that ask waits for it.
    if (moreHistory == 0) return;
    for (WaitingHistory& w : waitingHistory_) {
      // One entry per bar file: a later ask overwrites period, count and tag. If a chart asks for
      // 300 bars and then 600 while the request is pending, a single ask for 600 remains.
      if (w.market == market && w.fileType == file.fileType && std::strncmp(w.code, s.code, sizeof w.code) == 0) {
        w.periodCode = periodCode, w.n = n, w.tag = tag;
        return;
      }
    }
    WaitingHistory w{market, {}, file.fileType, periodCode, n, tag};
    std::memcpy(w.code, s.code, sizeof w.code);
    waitingHistory_.push_back(w);
    return;
  }
  // An empty path means there is no cache file to compare with or fill, so nothing is asked.
  const std::string path = s.market->CachePath(file.sub, s.code, file.suffix);
  if (path.empty()) return;
  DownloadArgs args;
  // Fills args with the range to ask for, which the item below carries on.
  if (!NeedsDownload(file.kind, *s.market, s.cls, path, &args, moreHistory != 0)) return;
  REQITEM item = Item(file.kind, market, s.code, tag);
  item.variant = file.fileType;
  item.arg1 = args.arg1;
  item.arg2 = args.arg2;
  queue_.EnqueueRequest(item);
}

void InfoRequestService::ItemsLeft(bool answered) {
  if (!answered) {
    waitingHistory_.clear();  // another connection: the views ask again
    return;
  }
  if (askingWaiting_) return;  // the asks below settle items of their own
  askingWaiting_ = true;
  // The ready asks are moved to a list of their own before any is sent, since RequestBars can
  // append to waitingHistory_ and would invalidate the iterator.
  std::vector<WaitingHistory> ready;
  for (auto it = waitingHistory_.begin(); it != waitingHistory_.end();) {
    if (queue_.IsBarRequestPending(it->fileType, it->market, it->code)) {
      ++it;
    } else {
      ready.push_back(*it);
      it = waitingHistory_.erase(it);
    }
  }
  for (const WaitingHistory& w : ready) {
    // By code: the name table may have been loaded again meanwhile.
    const TMarketData* m = TDataIO::Market(w.market);
    // The extra zero byte terminates a code that fills the whole field.
    char code[sizeof w.code + 1] = {};
    std::memcpy(code, w.code, sizeof w.code);
    const int index = m ? m->FindCodeIndex(code) : -1;
    // A code no longer in the table drops its ask. The 1 is moreHistory: asks without it were
    // never parked.
    if (index >= 0) RequestBars(w.market, index, w.periodCode, w.n, 1, w.tag);
  }
  askingWaiting_ = false;
}

void InfoRequestService::RetireUnanswered() {
  // With no history ask waiting, this leaves the queue's timeouts alone.
  if (!waitingHistory_.empty()) queue_.RetireTimedOut(GetTickCount());
}

void InfoRequestService::RequestTicks(int market, int index, std::uint32_t tag) {
  Security s = Find(market, index);
  if (!Allowed(s) || queue_.IsTickRequestPending(market, s.code)) return;
  const TickFileState state =
      CheckTickFile(*s.market, s.cls, s.market->CachePath("TICK", s.code, ".TIK"), 0, sizeof(STKTICK), 4, 8);
  // The quote is updated before the early return, so a complete file that needs no download still
  // feeds it.
  UpdateQuote(s, state);
  // Negative means there is nothing to ask for; otherwise it is the position the request starts
  // from.
  if (state.requestFrom < 0) return;
  REQITEM item = Item(kReqTicks, market, s.code, tag);
  item.arg1 = static_cast<std::uint32_t>(state.requestFrom);
  queue_.EnqueueRequest(item);
}

void InfoRequestService::RequestTickDetail(int market, int index, std::uint32_t tag) {
  Security s = Find(market, index);
  if (!Allowed(s) || queue_.IsTickDetailRequestPending(market, s.code)) return;
  // Same course as RequestTicks, but this file has a header before its records, so the header size
  // is passed along.
  const TickFileState state = CheckTickFile(*s.market, s.cls, s.market->CachePath("TICK", s.code, ".tr3"),
                                            sizeof(TickDetailHeader), sizeof(TrendMinuteRecord), 0, 4);
  UpdateQuote(s, state);
  if (state.requestFrom < 0) return;
  REQITEM item = Item(kReqTickDetail, market, s.code, tag);
  item.variant = 1;
  item.arg1 = static_cast<std::uint32_t>(state.requestFrom);
  queue_.EnqueueRequest(item);
}

// No cache file is consulted: the count goes out as given, unless such a request is already
// pending for the code.
void InfoRequestService::RequestRecentTicks(int market, int index, int count, std::uint32_t tag) {
  Security s = Find(market, index);
  if (!Allowed(s) || queue_.IsRecentTickRequestPending(market, s.code)) return;
  REQITEM item = Item(kReqRecentTicks, market, s.code, tag);
  item.arg1 = static_cast<std::uint32_t>(count);
  queue_.EnqueueRequest(item);
}

void InfoRequestService::RequestTrendDay(int market, int index, std::uint32_t date, std::uint32_t tag) {
  Security s = Find(market, index);
  if (!Allowed(s)) return;
  REQITEM item = Item(kReqTrendDay, market, s.code, tag);
  item.arg1 = mkt::PackedDate(date);
  queue_.EnqueueRequest(item);
}

// Both downloads report false when no start-up object was given.
bool InfoRequestService::DownloadNameTable(int market) { return startup_ && startup_->DownloadNameTable(market); }
bool InfoRequestService::DownloadFinance(int market) { return startup_ && startup_->DownloadFinance(market); }

void InfoRequestService::RequestWeights(int market, int index, std::uint32_t tag) {
  Security s = Find(market, index);
  if (!Allowed(s)) return;
  DownloadArgs args;
  if (!NeedsDownload(kReqWeights, *s.market, s.cls, s.market->CachePath("weight", s.code, ".wgt"), &args, false))
    return;
  REQITEM item = Item(kReqWeights, market, s.code, tag);
  queue_.EnqueueRequest(item);
}

void InfoRequestService::RequestBrokerQueue(int market, int index) {
  Security s = Find(market, index);
  if (!s.Valid()) return;
  REQITEM item = Item(kReqBrokerQueue, market, s.code, 0);
  queue_.EnqueueRequest(item);
}

bool InfoRequestService::RequestInfoMineIndex(int market, int index, int itemKind, std::uint32_t tag) {
  Security s = Find(market, index);
  if (!s.Valid()) return false;
  char name[24];
  // The item kind becomes part of the file name: code 600000 with kind 3 gives 6000003.idx.
  std::snprintf(name, sizeof name, "%s%u", s.code, static_cast<unsigned>(itemKind));
  DownloadArgs args;
  if (!NeedsDownload(kReqMineIndex, *s.market, s.cls, s.market->CachePath("base", name, ".idx"), &args, false, itemKind,
                     LoginUtc(client_)))
    return false;
  REQITEM item = Item(kReqMineIndex, market, s.code, tag);
  item.arg1 = static_cast<std::uint32_t>(itemKind);
  // Only kind 3 passes on the second value from the cache check; other kinds send 0.
  item.arg2 = itemKind == 3 ? args.arg2 : 0;
  return queue_.EnqueueRequest(item) == RequestQueue::kAdded;
}

void InfoRequestService::RequestInfoMineText(int market, int index, int itemKind, const char* itemName,
                                             std::uint32_t value1, std::uint32_t value2, std::uint32_t tag) {
  Security s = Find(market, index);
  if (!s.Valid()) return;
  REQITEM item = Item(kReqMineText, market, s.code, tag);
  item.variant = itemKind;
  if (itemName) std::snprintf(item.name, sizeof item.name, "%s", itemName);
  item.arg1 = value1;
  item.arg2 = value2;
  queue_.EnqueueRequest(item);
}

// Asks from just beyond the known edge. With 100 as the newest id, the newer ask starts at 101
// with direction 0; with 100 as the oldest, the older ask starts at 99 with direction 1. With no
// headline known, both start at 0 with direction 0.
void InfoRequestService::RequestNewsList(bool older, int newsType) {
  const std::uint32_t type = static_cast<std::uint32_t>(newsType);
  std::int64_t id = NewsIndex().EdgeId(older, type);
  std::uint32_t direction = 0, from = 0;
  if (older && id < 0) {
    older = false;  // nothing known yet: ask for the newest instead
    id = NewsIndex().EdgeId(false, type);
  }
  if (older) {
    // Nothing lies below id 0, and id - 1 would wrap round to the largest unsigned value.
    if (id == 0) return;
    from = static_cast<std::uint32_t>(id - 1);
    direction = 1;
  } else {
    from = id < 0 ? 0 : static_cast<std::uint32_t>(id + 1);
  }
  REQITEM item = Item(kReqNews, newsType, nullptr, 0);
  item.variant = kNewsHeadlines;
  item.arg1 = from;
  item.arg2 = direction;
  queue_.EnqueueRequest(item);
}

void InfoRequestService::RequestNewsText(std::uint32_t flagWord, std::uint32_t newsId) {
  // The news type sits above the lowest bit of the flag word: 5 gives type 2.
  REQITEM item = Item(kReqNews, static_cast<int>(flagWord >> 1), nullptr, 0);
  item.variant = kNewsText;
  item.arg1 = newsId;
  queue_.EnqueueRequest(item);
}

void InfoRequestService::RequestNotesList(int exchange) {
  const std::string path = NoticeListPath(exchange);
  // Two exchanges share a market, so 0 and 1 both look up market 0. Without a market table the
  // freshness check is skipped and the list is asked for.
  if (const TMarketData* m = TDataIO::Market(exchange / 2)) {
    DownloadArgs args;
    const int cls = m->Count() > 0 ? m->GetClass(0) : 0;
    if (!NeedsDownload(kReqNoticeList, *m, cls, path, &args, false)) return;
  }
  REQITEM item = Item(kReqNoticeList, exchange, nullptr, 0);
  queue_.EnqueueRequest(item);
}

void InfoRequestService::RequestNoteText(int exchange, const char name[16], int value) {
  REQITEM item = Item(kReqNoticeText, exchange, nullptr, 0);
  item.variant = value;
  // At most 15 bytes are read, so the name need not be terminated.
  std::memcpy(item.name, name, strnlen(name, 15));
  queue_.EnqueueRequest(item);
}

int InfoRequestService::RequestRanking(std::uint32_t rankingValue, int column, int count, STKMS* keys,
                                       std::uint32_t tag, int mode) {
  REQITEM item = Item(kReqRanking, mode, nullptr, tag);
  item.variant = column;
  item.arg1 = static_cast<std::uint32_t>(count);
  // The keys go into the item before the column is checked, so that a refusal can free them
  // through the item.
  item.keys = keys;
  item.rankingValue = rankingValue;
  if (RankingServerColumn(column) < 0) {
    FreeRequestKeys(item);
    return -1;
  }
  return queue_.EnqueueRequest(item);
}

void InfoRequestService::RequestSystemMessages() {
  REQITEM item = Item(kReqSystemMessages, 0, nullptr, 0);
  queue_.EnqueueRequest(item);
}

void InfoRequestService::RequestInstantMessages(std::uint32_t value) {
  REQITEM item = Item(kReqInstantMessages, 0, nullptr, 0);
  item.arg1 = value;
  queue_.EnqueueRequest(item);
}

void InfoRequestService::QueueChangePassword(const char newPassword[12]) {
  REQITEM item = Item(kReqChangePassword, 0, nullptr, 0);
  // The new password travels in the item's code field, cut to 11 bytes.
  std::memcpy(item.code, newPassword, strnlen(newPassword, 11));
  queue_.EnqueueRequest(item);
}

void InfoRequestService::RequestCodeTable(int market, int start) {
  // A start of 0 begins the table afresh, so the temporary file of an earlier run is deleted
  // before the request goes out. Later starts continue the table and leave the file alone.
  if (start == 0) {
    if (const TMarketData* m = TDataIO::Market(market)) {
      const std::string temp = m->MarketFile("codetemp");
      if (!temp.empty()) platform::DeleteFilePath(temp);
    }
  }
  REQITEM item = Item(kReqCodeTable, market, nullptr, 0);
  item.variant = start;
  queue_.EnqueueRequest(item);
}

void InfoRequestService::RequestShortCodeTable(int market) {
  REQITEM item = Item(kReqShortCodes, market, nullptr, 0);
  queue_.EnqueueRequest(item);
}
