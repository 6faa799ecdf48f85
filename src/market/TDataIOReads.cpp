// Reads of cached data through the directory: a cache miss is not an error,
// it queues a download on the information client when a tag is given.
#include <cstring>

#include "market/IInfoRequests.h"
#include "market/TDataIO.h"

namespace {

// The market and index of a valid handle, or null.
TMarketData* Resolve(std::uint32_t handle, int* index) {
  // The low byte of a handle is the market and the top 16 bits the index, so 0x00050001 is
  // instrument 5 of market 1; bits 8 to 15 are ignored.
  TMarketData* m = TDataIO::Market(static_cast<int>(handle & 0xFF));
  *index = static_cast<int>(handle >> 16);
  // *index has been written even when null is returned, so callers test the pointer before using
  // it.
  if (!m || !m->Names() || *index >= m->Count()) return nullptr;
  return m;
}

}  // namespace

// Returns 1 for a valid handle even when nothing is cached, so the result alone does not tell a
// hit from a miss; *count does. With a tag and a client the request goes out in both cases.
int TDataIO::ReadTickFile(std::vector<STKTICK>& buffer, std::uint32_t handle, int* count, std::uint32_t tag) {
  *count = 0;
  int index;
  TMarketData* m = Resolve(handle, &index);
  if (!m) return 0;
  IInfoRequests* client = InfoClient();
  int n = m->CountTicks(index);
  // n goes in as the number of records wanted and comes back as the number read, 0 after a failed
  // read.
  if (n > 0) m->ReadTicks(buffer, index, &n);
  *count = n;
  if (tag && client) client->RequestTicks(m->MarketIndex(), index, tag);
  return 1;
}

int TDataIO::ReadRecentTicks(std::vector<STKTICK>& buffer, std::uint32_t handle, int* count, std::uint32_t tag) {
  *count = 0;
  int index;
  TMarketData* m = Resolve(handle, &index);
  if (!m) return 0;
  IInfoRequests* client = InfoClient();
  int n = m->CountRecentTicks(index);
  if (n > 0) m->ReadNnt(buffer, index, &n);
  *count = n;
  if (tag && client) client->RequestRecentTicks(m->MarketIndex(), index, 50, tag);
  return 1;
}

int TDataIO::ReadTickDetail(std::vector<TrendMinuteRecord>& buffer, std::uint32_t handle, int* count,
                            std::uint32_t header[4], std::uint32_t tag) {
  // Cleared before the handle is checked, so a bad handle or an empty cache leaves zeros and not
  // the caller's old values.
  std::memset(header, 0, 16);
  *count = 0;
  int index;
  TMarketData* m = Resolve(handle, &index);
  if (!m) return 0;
  IInfoRequests* client = InfoClient();
  int n = m->CountTickDetail(index);
  if (n > 0) m->ReadTickDetail(buffer, index, &n, header);
  *count = n;
  if (tag && client) client->RequestTickDetail(m->MarketIndex(), index, tag);
  return 1;
}

int TDataIO::CountTicksOf(std::uint32_t handle) {
  int index;
  TMarketData* m = Resolve(handle, &index);
  return m ? m->CountTicks(index) : 0;
}

// Unlike the tick reads, this one asks the client only on a miss, and still returns 0 then: the
// caller has to read again once the day has arrived and been merged.
int TDataIO::ReadTrendHistoryDay(std::uint32_t handle, std::uint32_t date, std::vector<TrendDayRecord>& buffer,
                                 int* count, std::uint32_t* extra, std::uint32_t tag) {
  *count = 0;
  int index;
  TMarketData* m = Resolve(handle, &index);
  if (!m) return 0;
  if (m->ReadTrendDay(index, date, buffer, count, extra)) return 1;
  if (tag && InfoClient()) InfoClient()->RequestTrendDay(m->MarketIndex(), index, date, tag);
  return 0;
}

int TDataIO::MergeTrendHistoryDay(std::uint32_t handle, std::uint32_t date) {
  int index;
  TMarketData* m = Resolve(handle, &index);
  return m ? m->MergeTrendDay(index, date) : 0;
}

// pair must have room for two bars: the day before goes to pair[0], the day asked for to pair[1].
int TDataIO::ReadDayBarPairOf(int market, const char* code, std::uint32_t date, KLineBar* pair) {
  TMarketData* m = Market(market);
  if (!pair || !code || !*code || !m) return 0;
  return m->ReadDayBarPair(code, date, pair);
}
