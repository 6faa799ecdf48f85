// The directory: building the market table and looking instruments up.
#include "market/TDataIO.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "market/CacheFile.h"
#include "market/IInfoRequests.h"
#include "market/ProfileAccess.h"
#include "market/ReferZoneTable.h"
#include "market/UtilSettings.h"
#include "platform/files/FileApi.h"
#include "platform/shell/DialogHost.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"

namespace {

// Builds the process-wide market table from the records of mkinfo.cfg and answers look-ups by
// code, handle, short code or folder from it. The constructor runs InitMarkets, which reads the
// records first and then constructs and loads the markets in index order. All state sits in one
// Directory behind static methods, so constructing another TDataIO rebuilds the same table and
// destroying one empties it. Record look-ups give pointers into the markets' tables, not copies,
// and null when nothing matches.
struct MarketList {
  int items[kMaxMarkets] = {};
  int count = 0;

  // Keeps the list free of duplicates and returns the entry's position: with 3 and 5 in the list,
  // adding 5 gives 1 and adding 7 gives 2. A full list gives -1 and stays unchanged.
  int Add(int market) {
    for (int i = 0; i < count; ++i) {
      if (items[i] == market) return i;
    }
    if (count >= kMaxMarkets) return -1;
    items[count] = market;
    return count++;
  }
  // Out of range gives 0, which is also a valid market index, so loop against the count rather
  // than test the result.
  int Get(int i) const { return i >= 0 && i < count ? items[i] : 0; }
};

// count is the number of records read, not of markets built. During InitMarkets, or after it
// fails, table entries below count can be null.
struct Directory {
  std::unique_ptr<TMarketData> table[kMaxMarkets];
  int count = 0;
  MKINFO records[kMaxMarkets] = {};
  int status = 0;
  MarketList futures;
  MarketList extraCodes;
};

Directory& Dir() {
  static Directory* dir = new Directory();  // lives for the whole run
  return *dir;
}

struct MainIndexCode {
  const char* code;
  int market;
};
constexpr MainIndexCode kMainIndexCodes[] = {
    {"000001", 0}, {"000002", 0}, {"000003", 0}, {"000300", 0}, {"399001", 1},
    {"399002", 1}, {"399003", 1}, {"399005", 1}, {"399006", 1},
};

void LoadExtraCodeMarkets() {
  Directory& d = Dir();
  d.extraCodes = MarketList{};
  std::string list = mkt::ProfileString("..\\cfg\\MarketEx.ini", "Option", "ExtraOnlineCodeAsk", "", 1023);
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty()) continue;
    char* end = nullptr;
    long v = std::strtol(item.c_str(), &end, 10);
    // No digits at all. Without this test such text would be read as 0 and add market 0.
    if (end == item.c_str()) continue;
    if (v >= 0 && v < d.count) d.extraCodes.Add(static_cast<int>(v));
  }
}

// Markets past index 2 are downloaded on every start. The first three skip it only when DownEach
// is not 1 and the name table is already in the cache, or when no cache folder can be derived.
bool DownloadWanted(int i, const MKINFO& record) {
  if (i > 2) return true;
  if (mkt::ProfileInt(UserFile("SETTING.INI"), "Parameter", "DownEach", 1) == 1) return true;
  std::string folder, ext;
  if (!CacheFolderOf(record, &folder, &ext)) return false;
  return !platform::FileExists(Settings().dataRoot + "data\\" + folder + "\\nametbl." + ext);
}

}  // namespace

TDataIO::TDataIO(HWND progressWindow) {
  Directory& d = Dir();
  d.status = 0;
  // LoadMarketInfo leaves count alone when its file does not open, so zeroing it here makes a
  // failed start an empty directory.
  d.count = 0;
  for (auto& m : d.table) m.reset();
  // The constructor does not report failure itself; callers have to ask Status().
  if (!InitMarkets(true, progressWindow)) d.status = -1;
}

TDataIO::~TDataIO() { DeleteMarkets(); }

// Count and records stay, so MarketRecord still answers while Market gives null.
void TDataIO::DeleteMarkets() {
  for (auto& m : Dir().table) m.reset();
}

// Returns 0 only when the file does not open. An empty file or a failed read gives 1 with a count
// of 0, and a partial record at the end is dropped by the division.
int TDataIO::LoadMarketInfo() {
  Directory& d = Dir();
  mkt::CacheFile file("..\\cfg\\mkinfo.cfg", mkt::CacheFile::kRead);
  if (!file.IsOpen()) return 0;
  std::int64_t n = file.Size() / static_cast<std::int64_t>(sizeof(MKINFO));
  if (n > kMaxMarkets) n = kMaxMarkets;  // the table holds 48 markets; more would overrun it
  if (n > 0 && !file.ReadAt(0, d.records, static_cast<std::size_t>(n) * sizeof(MKINFO))) n = 0;
  d.count = static_cast<int>(n);
  return 1;
}

int TDataIO::InitMarkets(bool deleteFirst, HWND window) {
  Directory& d = Dir();
  if (deleteFirst) DeleteMarkets();
  LoadReferZoneTable(&ReferZones());
  if (!LoadMarketInfo()) {
    // Offline on an install that never logged in: say why there is nothing to browse.
    if (!InfoClient()) ShowErrorBox("市场信息不存在，不能脱机浏览。请连接服务器查看。  ");
    return 0;
  }
  // Emptied before the loop, not after it, so that any futures market registered while the markets
  // load is kept.
  ClearFuturesMarkets();
  for (int i = 0; i < d.count; ++i) {
    auto market = std::unique_ptr<TMarketData>(new (std::nothrow) TMarketData(i, d.records[i]));
    if (!market || market->Error() != 0) {
      ::SendMessage(window, UM_MARKETS_FAILED, 0, 0);
      ShowErrorBox("内存不足，初始化失败。  ");
      return 0;
    }
    // In the table before LoadMarket runs, so Market(i) already finds it during the load. If the
    // load fails, it and the earlier markets stay there.
    d.table[i] = std::move(market);
    bool download = DownloadWanted(i, d.records[i]);
    if (download && window) ::SendMessage(window, UM_MARKET_PROGRESS, static_cast<WPARAM>(d.count), i);
    if (!d.table[i]->LoadMarket(true, download)) {
      ::SendMessage(window, UM_MARKETS_FAILED, 0, 0);
      return 0;
    }
  }
  // Needs d.count, against which the listed indexes are checked.
  LoadExtraCodeMarkets();
  ::SendMessage(window, UM_MARKETS_READY, 0, 0);
  return 1;
}

TMarketData* TDataIO::Market(int index) {
  Directory& d = Dir();
  return index >= 0 && index < d.count ? d.table[index].get() : nullptr;
}

int TDataIO::MarketCount() { return Dir().count; }
// The index is not checked here as it is in Market; the caller must keep it from 0 to
// MarketCount() - 1.
const MKINFO& TDataIO::MarketRecord(int index) { return Dir().records[index]; }
int TDataIO::Status() { return Dir().status; }

// The low byte of the handle is the market and the top 16 bits the code index: 0x00050102 is index
// 5 of market 2. Bits 8 to 15 play no part.
STKNAME* TDataIO::GetNameRecord(std::uint32_t handle) {
  TMarketData* m = Market(static_cast<int>(handle & 0xFF));
  int index = static_cast<int>(handle >> 16);
  if (!m || !m->Names() || index >= m->Count()) return nullptr;
  return &m->Names()[index];
}

STKSHORTCODE* TDataIO::GetShortCodeRecord(std::uint32_t handle) {
  TMarketData* m = Market(static_cast<int>(handle & 0xFF));
  int index = static_cast<int>(handle >> 16);
  if (!m || !m->ShortCodes() || index >= m->Count()) return nullptr;
  return &m->ShortCodes()[index];
}

STKNAME* TDataIO::FindSecurityInMarket(const char* code, int market) {
  return FindSecurityInMarketData(code, Market(market));
}

// Searches upwards from *market without wrapping: starting at 2 of 5 markets tries 2, 3 and 4.
// *market changes only on a hit, so passing the found market plus one continues the search.
STKNAME* TDataIO::FindSecurityFromMarket(const char* code, int* market) {
  for (int m = *market; m >= 0 && m < MarketCount(); ++m) {
    if (STKNAME* rec = FindSecurityInMarket(code, m)) {
      *market = m;
      return rec;
    }
  }
  return nullptr;
}

// The given market wins; the others are tried from 0 only with searchAll, and a hit there changes
// *market. handle may be null.
int TDataIO::FindSecurityId(const char* code, int* market, STKPTR* handle, bool searchAll) {
  STKNAME* rec = FindSecurityInMarket(code, *market);
  if (!rec && searchAll) {
    for (int m = 0; m < MarketCount() && !rec; ++m) {
      if (m == *market) continue;
      if ((rec = FindSecurityInMarket(code, m))) *market = m;
    }
  }
  if (!rec) return 0;
  if (handle) *handle = STKPTR(rec->market, rec->cls, rec->codeIndex);
  return 1;
}

STKNAME* TDataIO::FindSecurity(const char* code, int* market, bool searchAll) {
  STKPTR handle;
  if (!FindSecurityId(code, market, &handle, searchAll)) return nullptr;
  return GetNameRecord(handle.Value());
}

STKNAME* TDataIO::FindSecurityByShortCode(const char* code, int market) {
  TMarketData* m = Market(market);
  if (!code || !*code || !m || !m->ShortCodes()) return nullptr;
  for (int i = 0; i < m->Count(); ++i) {
    const char* sc = m->ShortCodes()[i].code;
    if (SameCode(code, sc, sizeof(STKSHORTCODE))) return &m->Names()[i];
    // Class 2 contracts are also known by the 3-digit year-month form: SR1309 as SR309.
    if (m->Names()[i].cls == 2 && strnlen(sc, sizeof(STKSHORTCODE)) == 6) {
      // Leaves out the tens digit of the year, so SR1309 and SR2309 share SR309 and the first in
      // table order is returned.
      char five[6] = {sc[0], sc[1], sc[3], sc[4], sc[5], '\0'};
      if (::strcasecmp(code, five) == 0) return &m->Names()[i];
    }
  }
  return nullptr;
}

TMarketData* TDataIO::FindMarketByFolder(const char* folder) {
  if (!folder || !*folder) return nullptr;
  for (int m = 0; m < MarketCount(); ++m) {
    TMarketData* md = Market(m);
    if (md && SameCode(folder, md->Info().folder, sizeof md->Info().folder)) return md;
  }
  return nullptr;
}

STKNAME* TDataIO::FindSecurityInMarketData(const char* code, TMarketData* market) {
  if (!code || !*code || !market) return nullptr;
  int i = market->FindCodeIndex(code);
  return i >= 0 ? &market->Names()[i] : nullptr;
}

// The market is part of the key: 000001 counts in market 0 but not in market 1.
int TDataIO::IsMainIndexCode(int market, const char* code) {
  if (!code) return 0;
  for (const auto& m : kMainIndexCodes) {
    if (m.market == market && std::strcmp(m.code, code) == 0) return 1;
  }
  return 0;
}

int TDataIO::IsIndexClassSecurity(int market, const char* code) {
  if (market != 0 && market != 1) return 0;
  STKNAME* rec = FindSecurityInMarket(code, market);
  return rec && rec->cls == 0 ? 1 : 0;
}

int TDataIO::GetFuturesMarketCount() { return Dir().futures.count; }
int TDataIO::GetFuturesMarket(int i) { return Dir().futures.Get(i); }
int TDataIO::AddFuturesMarket(int market) { return Dir().futures.Add(market); }
void TDataIO::ClearFuturesMarkets() { Dir().futures = MarketList{}; }
int TDataIO::GetExtraCodeMarketCount() { return Dir().extraCodes.count; }
int TDataIO::GetExtraCodeMarket(int i) { return Dir().extraCodes.Get(i); }
int TDataIO::AddExtraCodeMarket(int market) { return Dir().extraCodes.Add(market); }
void TDataIO::ClearExtraCodeMarkets() { Dir().extraCodes = MarketList{}; }
