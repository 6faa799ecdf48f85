// Construction, storage and look-ups of a market.
#include "market/TMarketData.h"

#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/MemAlloc.h"
#include "market/CacheFile.h"
#include "market/IInfoRequests.h"
#include "market/PackedDate.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/files/ZeroPages.h"
#include "platform/shell/DialogHost.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"

namespace {

// No constructor runs on the elements, so T must be a plain record for which all-zero bytes are a
// valid empty state. The result is null when the allocation fails.
template <class T>
ZeroedArray<T> AllocZeroed(std::size_t n, bool populate = false) {
  return ZeroedArray<T>(static_cast<T*>(AllocZeroedBytes(n, sizeof(T), populate)));
}

// Cuts the trailing run of blanks of a fixed text field (the first blank becomes a NUL).
void CutTrailingBlanks(char* text, std::size_t width) {
  // strnlen stops at width, so a full field without a NUL is handled too. Only blanks at the end
  // go: "AB C  " becomes "AB C".
  std::size_t n = strnlen(text, width);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

}  // namespace

namespace {
// Arrays come straight from the kernel: zero pages with no clearing pass, and
// the block's length kept in a header page for the release.
constexpr std::size_t kHeader = 64;
}  // namespace

// p must come from AllocZeroedBytes: the block really starts kHeader bytes earlier, and its first
// bytes hold the full length that the page release needs.
void FreeDeleter::operator()(void* p) const {
  if (!p) return;
  auto* base = static_cast<std::uint8_t*>(p) - kHeader;
  std::size_t length;
  std::memcpy(&length, base, sizeof length);
  platform::ReleaseZeroPages(base, length);
}

void* AllocZeroedBytes(std::size_t count, std::size_t size, bool populate) {
  // The division keeps the size computed below from wrapping round to a small block; size 0 is
  // tested first because it would divide by zero.
  if (AllocationShouldFail() || (size != 0 && count > (SIZE_MAX - kHeader) / size)) return nullptr;
  // 100 records of 32 bytes give 64 + 3200 = 3264 bytes. A count of 0 is taken as 1, so an empty
  // array still gets a pointer that differs from the null of a failure.
  std::size_t length = kHeader + (count == 0 ? 1 : count) * size;
  void* base = platform::AllocateZeroPages(length, populate);
  if (!base) return nullptr;
  std::memcpy(base, &length, sizeof length);
  return static_cast<std::uint8_t*>(base) + kHeader;
}

void ShowErrorBox(const char* text) { ::MessageBox(0, text, "错误", MB_ICONERROR | MB_TOPMOST); }

// The lengths are compared first, so a code never matches a longer one that starts with it: "AB"
// against "ABC" is 2 against 3. text must not be null.
bool SameCode(const char* text, const char* field, std::size_t width) {
  const std::size_t n = strnlen(field, width);
  return std::strlen(text) == n && ::strncasecmp(text, field, n) == 0;
}

// An embedded NUL is refused as well, since a path passed on as a C string would end there and
// name another file.
bool IsSafeCode(std::string_view code) {
  return !code.empty() && code.find("..") == std::string_view::npos &&
         code.find_first_of("\\/") == std::string_view::npos && code.find('\0') == std::string_view::npos;
}

// Both strings are filled before the check, so they hold the raw names even when the result is
// false. An empty extension is accepted, an empty folder is not.
bool CacheFolderOf(const MKINFO& record, std::string* folder, std::string* ext) {
  *folder = std::string(record.folder, strnlen(record.folder, sizeof record.folder));
  *ext = std::string(record.ext, strnlen(record.ext, sizeof record.ext));
  return IsSafeCode(*folder) && (ext->empty() || IsSafeCode(*ext));
}

// The constructor reports failure through Error() only: the object exists either way, and the
// methods that touch the arrays check error_, names_ or the count first. An index outside the
// table is stored as 0.
TMarketData::TMarketData(int marketIndex, MKINFO record)
    : marketIndex_(static_cast<std::uint8_t>(marketIndex >= 0 && marketIndex < kMaxMarkets ? marketIndex : 0)),
      capacity_(record.capacity),
      info_(record) {
  // A damaged record must not send the class loops past their table.
  if (info_.classCount > kMaxClasses) info_.classCount = kMaxClasses;
  mkt::CreateDirectories(Settings().dataRoot + "data");
  std::size_t cap = static_cast<std::size_t>(capacity_);
  // Names and quotes are filled at start-up and by every live quote: fault them in at once.
  names_ = AllocZeroed<STKNAME>(cap, true);
  // Short codes exist for futures markets only and finance records for markets 0 and 1 only;
  // elsewhere the pointers stay null, and that null is what later code tests.
  if (info_.type == kMarketFutures) shortCodes_ = AllocZeroed<STKSHORTCODE>(cap);
  quotes_ = AllocZeroed<STKREAL>(cap, true);
  if (marketIndex_ <= 1) finance_ = AllocZeroed<STKFINANCE>(cap);
  snapshots_ = AllocZeroed<STKSNAP>(cap);
  brokerQueues_ = AllocZeroed<STKBROKERQ>(cap);
  if (info_.type == kMarketFutures && marketIndex_ > 0) TDataIO::AddFuturesMarket(marketIndex_);
  // All or nothing: after one failed allocation every array is released, so a null names_ is
  // enough for look-ups to see that the market cannot be used.
  if (!names_ || !quotes_ || !snapshots_ || !brokerQueues_) {
    error_ = kErrorNoMemory;
    names_.reset();
    shortCodes_.reset();
    quotes_.reset();
    finance_.reset();
    snapshots_.reset();
    brokerQueues_.reset();
    return;
  }
  // longestDay_ becomes the largest class total, 330 for classes of 240 and 330 minutes. The bar
  // loaders use it to size and trim their reads.
  for (int c = 0; c < info_.classCount; ++c) {
    info_.classes[c].totalMinutes = static_cast<std::uint16_t>(TotalSessionMinutes(c));
    if (info_.classes[c].totalMinutes > longestDay_) longestDay_ = info_.classes[c].totalMinutes;
  }
  InitClock();
}

// Saves what LoadMarket reads back when there is no client. After a failed construction the arrays
// are null, so nothing may be written.
TMarketData::~TMarketData() {
  if (error_ != 0) return;
  std::size_t n = static_cast<std::size_t>(count_);
  // Truncating first matters because only count_ records are written: a longer file from an
  // earlier run would otherwise keep its old tail.
  mkt::CacheFile quotes(MarketFile("real"), mkt::CacheFile::kCreateTruncate);
  if (quotes.IsOpen()) quotes.WriteAt(0, quotes_.get(), n * sizeof(STKREAL));
  if (finance_) {
    mkt::CacheFile finance(MarketFile("Finance"), mkt::CacheFile::kCreateTruncate);
    if (finance.IsOpen()) finance.WriteAt(0, finance_.get(), n * sizeof(STKFINANCE));
  }
}

std::string TMarketData::MarketFile(const char* base) const {
  std::string folder, ext;
  if (!CacheFolderOf(info_, &folder, &ext)) return std::string();
  return Settings().dataRoot + "data\\" + folder + "\\" + base + "." + ext;
}

// Only code and the market's own names are checked. sub and suffix go into the path as they are,
// so they must be the program's own text, never input. Callers take an empty result as "no such
// file".
std::string TMarketData::CachePath(const char* sub, std::string_view code, const char* suffix) const {
  std::string folder, ext;
  if (!IsSafeCode(code) || !CacheFolderOf(info_, &folder, &ext)) return std::string();
  return Settings().dataRoot + "data\\" + folder + "\\" + sub + "\\" + std::string(code) + suffix;
}

// Names must come first, because the saved quotes and finance records are matched to them by
// position and cut to count_. With loadNames false, the count set earlier is used.
int TMarketData::LoadMarket(bool loadNames, bool download) {
  if (error_ != 0) return 0;
  if (loadNames) {
    bool haveFile = platform::FileExists(MarketFile("nametbl"));
    // The disk table is used without a client, or when no download is asked for and the file
    // exists. A connected market with no file therefore downloads even if download is false.
    if (!InfoClient() || (!download && haveFile)) {
      if (!haveFile) {
        ShowErrorBox("市场信息不存在，不能脱机浏览。请连接服务器查看。  ");
        return 0;
      }
      ReadNameTable();
    } else if (!DownloadMarketNames()) {
      return 0;
    }
  }
  if (InfoClient()) return 1;
  // Offline: the last quotes and finance records saved at exit.
  mkt::CacheFile quotes(MarketFile("real"), mkt::CacheFile::kRead);
  std::int64_t size = quotes.Size();
  // A size that is no whole number of records points to another layout or a broken write, so the
  // file is ignored. With 300 saved quotes and 250 names, 250 are read.
  if (size > 0 && size % sizeof(STKREAL) == 0) {
    std::int64_t n = std::min<std::int64_t>(size / sizeof(STKREAL), count_);
    quotes.ReadAt(0, quotes_.get(), static_cast<std::size_t>(n) * sizeof(STKREAL));
  }
  if (finance_) {
    mkt::CacheFile finance(MarketFile("Finance"), mkt::CacheFile::kRead);
    std::int64_t fsize = finance.Size();
    if (fsize > 0 && fsize % sizeof(STKFINANCE) == 0) {
      std::int64_t n = std::min<std::int64_t>(fsize / sizeof(STKFINANCE), count_);
      finance.ReadAt(0, finance_.get(), static_cast<std::size_t>(n) * sizeof(STKFINANCE));
    }
  }
  return 1;
}

// Incomplete records at the end are dropped by the division and the rest cut to capacity_, the
// size of the arrays. count_ is zeroed first, so a failed read leaves an empty market and not a
// stale count.
void TMarketData::ReadNameTable() {
  mkt::CacheFile file(MarketFile("nametbl"), mkt::CacheFile::kRead);
  std::int64_t records = file.IsOpen() ? file.Size() / static_cast<std::int64_t>(sizeof(STKNAME)) : 0;
  if (records > capacity_) records = capacity_;
  count_ = 0;
  if (records > 0 && file.ReadAt(0, names_.get(), static_cast<std::size_t>(records) * sizeof(STKNAME))) {
    count_ = static_cast<int>(records);
  }
  AdoptNames();
  // Record i here belongs to name i, so this file is only useful up to count_.
  if (shortCodes_ && count_ > 0) {
    mkt::CacheFile shortFile(MarketFile("nametble"), mkt::CacheFile::kRead);
    std::int64_t have = shortFile.IsOpen() ? shortFile.Size() / static_cast<std::int64_t>(sizeof(STKSHORTCODE)) : 0;
    std::int64_t n = std::min<std::int64_t>(have, count_);
    if (n > 0) shortFile.ReadAt(0, shortCodes_.get(), static_cast<std::size_t>(n) * sizeof(STKSHORTCODE));
  }
}

void TMarketData::AdoptNames() {
  for (int i = 0; i < count_; ++i) {
    // The server's market byte and index mean nothing here: handles are made from these.
    names_[i].market = static_cast<std::uint8_t>(marketIndex_);
    names_[i].codeIndex = static_cast<std::uint16_t>(i);
    CutTrailingBlanks(names_[i].code, sizeof names_[i].code);
    CutTrailingBlanks(names_[i].name, sizeof names_[i].name);
  }
}

// Fetches names, then finance for the two markets that have it. A failure of either counts as a
// failure of the whole, and it affects every market, since the client is shared.
int TMarketData::DownloadMarketNames() {
  IInfoRequests* client = InfoClient();
  bool ok = client && client->DownloadNameTable(marketIndex_);
  if (ok && marketIndex_ <= 1) ok = client->DownloadFinance(marketIndex_);
  if (ok) return 1;
  // The client is owned by its creator; dropping the global makes every later step run offline.
  SetInfoClient(nullptr);
  ShowErrorBox("网络故障，下载市场信息失败。  ");
  return 0;
}

void TMarketData::ClearClassQuotes(int cls) { ClearQuotesOf(cls); }

void TMarketData::ClearAllQuotes() { ClearQuotesOf(-1); }

// cls -1 selects every record. Names and count stay, so handles remain valid across a clear.
void TMarketData::ClearQuotesOf(int cls) {
  if (error_ != 0) return;
  bool keepInterest = info_.type == kMarketFutures || info_.type == kMarketSpot;
  for (int i = 0; i < count_; ++i) {
    if (cls >= 0 && names_[i].cls != cls) continue;
    // For futures and spot, amount holds open interest, which carries over from day to day: a
    // quote with 1200 there keeps 1200 while all its other fields become 0.
    float interest = quotes_[i].amount;
    std::memset(&quotes_[i], 0, sizeof(STKREAL));
    std::memset(&snapshots_[i], 0, sizeof(STKSNAP));
    if (keepInterest) quotes_[i].amount = interest;
  }
  mkt::CacheFile file(MarketFile("real"), mkt::CacheFile::kReadWriteCreate);
  // The whole capacity is written, unused zero records included; LoadMarket cuts to count_ when it
  // reads the file back.
  if (file.IsOpen()) file.WriteAt(0, quotes_.get(), static_cast<std::size_t>(capacity_) * sizeof(STKREAL));
}

// A bad index yields the last class, but a good one yields the raw byte of the name record, which
// may lie beyond classCount. Use ClassOf to index the class table.
std::uint8_t TMarketData::GetClass(int index) const {
  std::uint8_t last = static_cast<std::uint8_t>(info_.classCount > 0 ? info_.classCount - 1 : 0);
  if (!names_ || index < 0 || index >= count_) return last;
  return names_[index].cls;
}

int TMarketData::ClassOf(int index) const {
  // A name record may name a class the market record does not have.
  int cls = GetClass(index);
  int last = info_.classCount > 0 ? info_.classCount - 1 : 0;
  // With 3 classes, a name record of class 7 is treated as class 2.
  return cls <= last ? cls : last;
}

// A linear scan that ignores case; the first match wins if a code occurs twice.
int TMarketData::FindCodeIndex(const char* code) const {
  if (!code || !names_) return -1;
  for (int i = 0; i < count_; ++i) {
    if (SameCode(code, names_[i].code, sizeof names_[i].code)) return i;
  }
  return -1;
}

// Index 0xFFFF stands for no selection and leads to the first instrument. The walk wraps: with 100
// instruments, 99 is followed by 0. A handle of another market, or an empty market, returns the
// handle unchanged.
STKPTR TMarketData::NextSecurity(STKPTR handle) const {
  if (handle.market != marketIndex_ || count_ <= 0) return handle;
  int next = handle.index + 1;
  if (handle.index == 0xFFFF || next >= count_) next = 0;
  return STKPTR(marketIndex_, 0, static_cast<std::uint16_t>(next));
}

STKPTR TMarketData::PrevSecurity(STKPTR handle) const {
  if (handle.market != marketIndex_ || count_ <= 0) return handle;
  // With 100 instruments, 0, 0xFFFF and 150 all lead to 99, while 40 leads to 39.
  int prev = (handle.index == 0 || handle.index == 0xFFFF || handle.index > count_) ? count_ - 1 : handle.index - 1;
  return STKPTR(marketIndex_, 0, static_cast<std::uint16_t>(prev));
}

// This decides whether a trend block carries 4 extra bytes, so the answer for an instrument must
// not change while its trend file exists.
bool TMarketData::IsIndexInstrument(int index) const {
  return marketIndex_ <= 1 && index >= 0 && index < count_ && names_[index].cls == 0;
}
