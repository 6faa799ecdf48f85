// The pushed records: every index and code in them comes from the network
// and is checked against the tables before it is used.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "market/LiveQuotes.h"
#include "market/ProfileAccess.h"
#include "market/QuoteCodeIndex.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TNewsIndex.h"
#include "net/InfoLogin.h"
#include "net/LoginState.h"
#include "net/MessageFiles.h"
#include "net/NetMessages.h"
#include "net/TRealDataClnt.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/windows/MessageQueue.h"

namespace {

constexpr int kQuotePacket = 8;
constexpr int kSessionPacket = 52;
// An advice record's row is sent as this base plus the row, so 10003 means row 3.
constexpr unsigned kAdviceBase = 10000;
constexpr unsigned kNewsPopup = 204u << 16;
constexpr unsigned kAdviceStored = 33u << 16;

// Low byte first: the bytes 0x10 0x27 give 0x2710, which is 10000.
std::uint16_t U16(const BYTE* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const BYTE* p) {
  std::uint32_t v;
  // Copied rather than read through a cast pointer, because callers pass offsets such as +2 and +6
  // that need not be aligned.
  std::memcpy(&v, p, 4);
  return v;
}

// Copies a NUL-terminated code of at most `width` bytes (the rest of the
// record bounds it) into out[width + 1].
void TakeCode(const BYTE* p, int width, char* out) {
  // The length stops at width, so a code that fills its field without a NUL still gets its
  // terminator in out[width].
  const std::size_t n = strnlen(reinterpret_cast<const char*>(p), static_cast<std::size_t>(width));
  std::memcpy(out, p, n);
  out[n] = 0;
}

// Right n of the login's rights area: bit (n - 1) mod 8, least significant
// first, of byte (n - 1) div 8.
bool HasUserRight(int n) {
  // Right 9 is bit 0 of byte 1 and right 10 is bit 1 of it. For n = 0 the division truncates to
  // byte 0, so only the n < 1 test below turns it away.
  const int byte = (n - 1) / 8;
  if (n < 1 || byte >= static_cast<int>(sizeof CurrentLogin().rightsArea)) return false;
  return (CurrentLogin().rightsArea[byte] >> ((n - 1) % 8)) & 1;
}

QuoteCodeIndex& CodeIndex() {
  static QuoteCodeIndex index;
  return index;
}

// The instrument's row in its market, or -1.
int FindRow(TMarketData* market, const char* code) {
  if (!market || !*code) return -1;
  const int i = CodeIndex().Find(*market, code);
  // The callers subscript Quotes() and Snapshots() with this row, so the index's answer is checked
  // against both the count and the capacity first.
  return i >= 0 && i < market->Count() && i < market->Capacity() ? i : -1;
}

QuoteTraits TraitsOf(const TMarketData& market, int row) {
  const MKINFO& info = market.Info();
  const int cls = market.GetClass(row);
  QuoteTraits t;
  t.marketType = info.type;
  // A class number at or past classCount or kMaxClasses counts as no index, and the class table is
  // not read for it.
  t.indexClass = cls < info.classCount && cls < kMaxClasses && info.classes[cls].isIndex != 0;
  // Domestic futures show the deeper book only to users who hold its right.
  t.hideDepth = info.type == kMarketFutures && ((cls == 1 && !HasUserRight(9)) || (cls == 3 && !HasUserRight(10)));
  t.changeTime = QuoteStamp(market, GetTickCount());
  return t;
}

// With truncate the file starts empty, otherwise the text goes after what is there. If the file
// cannot be opened the text is dropped and the caller is not told.
void AppendText(const std::string& path, const char* text, bool truncate) {
  const platform::FileHandle fd =
      platform::OpenFile(path, platform::kFileWrite,
                         truncate ? platform::OpenDisposition::kCreateAlways : platform::OpenDisposition::kOpenAlways);
  if (fd == platform::kNoFile) return;
  platform::Seek(fd, 0, SEEK_END);
  platform::WriteAll(fd, text, std::strlen(text));
  platform::CloseFileHandle(fd);
}

// The two switches of the news INI file, kept after the first reading. While read is false they
// have not been loaded.
struct OemNewsSettings {
  bool read = false;
  int oemOnly = 0;
  int popOem = 0;
};
OemNewsSettings& OemNews() {
  static OemNewsSettings s;
  return s;
}

// The latency probe: one instrument of one market, traced when the program
// was started with "/latency" (looked at once).
constexpr int kLatencyMarket = 7;
bool LatencyTraceOn() {
  // The static's initialiser scans the arguments on the first call and later calls reuse the
  // answer. An argument that merely contains the switch also counts.
  static const bool on = [] {
    for (const std::string& a : ProgramArguments())
      if (a.find("/latency") != std::string::npos) return true;
    return false;
  }();
  return on;
}

void TraceLatency(const BYTE* r) {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char path[32];
  std::snprintf(path, sizeof path, ".\\Lt%04u%02u%02u.txt", t.wYear, t.wMonth, t.wDay);
  float bidVolume, askVolume;
  std::memcpy(&bidVolume, r + 32, 4);
  std::memcpy(&askVolume, r + 72, 4);
  // 93015 is split by the divisions below into 9, 30 and 15.
  const std::uint32_t ask = U32(r + 68);  // carries the exchange's time as hhmmss
  char line[96];
  std::snprintf(line, sizeof line, "%02u %02u %02u %03u %04u %04.0f %02u %02u %02u %03.0f\r\n", t.wHour, t.wMinute,
                t.wSecond, t.wMilliseconds, static_cast<unsigned>(U32(r + 28)), bidVolume, ask / 10000,
                ask % 10000 / 100, ask % 100, askVolume);
  AppendText(path, line, false);
}

constexpr const char* kNewsTypeIni = "..\\CFG\\NEWSTYPE.INI";

}  // namespace

// Clearing the read flag makes the next news flash that the user has a right to load both switches
// again.
void ForgetOemNewsSettings() { OemNews() = OemNewsSettings{}; }

// Returns -1 when the session was ended by the server, 0 for a packet that is ignored, and
// otherwise the full length.
int TRealDataClnt::DispatchRealData(int type, const BYTE* body, int length) {
  if (type == kSessionPacket) {
    // The first four bytes name a login instance; a notice for another instance than the current
    // one is ignored.
    if (length < 4 || U32(body) != CurrentLogin().loginInstance) return 0;
    // The receiver shows the text and frees the copy (FreeSessionRecord).
    auto* copy = static_cast<BYTE*>(std::calloc(1, kSessionRecordSize));
    // The copy starts zeroed, so a short body leaves zeros behind it and a long one is cut at
    // kSessionRecordSize. A posted message is handled after this call returns, so it cannot point
    // into the caller's buffer.
    if (copy) std::memcpy(copy, body, length < kSessionRecordSize ? length : kSessionRecordSize);
    PostMessage(mainWindow_, UM_SERVER_DISCONNECTED, kDisconnectKicked, reinterpret_cast<LPARAM>(copy));
    return -1;
  }
  if (type != kQuotePacket || length <= 0) return 0;
  const int markets = TDataIO::MarketCount();
  // Only whole records are dispatched. A tail shorter than kRealPushSize is skipped, though the
  // length returned still includes it.
  for (int at = 0; at + kRealPushSize <= length; at += kRealPushSize) dispatchRecord(body + at, markets);
  return length;
}

// A head below the market count is a market number. Otherwise its low byte less the market count
// is the record's kind, and the high byte is left for the kind's own use. With 10 markets, head
// 0x050B has low byte 11, so kind 1, a news flash, whose type is the high byte 5.
void TRealDataClnt::dispatchRecord(const BYTE* r, int marketCount) {
  const unsigned head = U16(r);
  if (head < static_cast<unsigned>(marketCount)) {
    const bool noCode = r[108] == 0;
    // An advice record holds no code field: byte +108 is inside its record and
    // may be 0 in market 0 too. Its +2 (10000 and up) is never a minute of the day.
    if (U16(r + 2) >= kAdviceBase) {
      advice(r);
    } else if (head == 0 && noCode) {
      serverClock(r);
    } else if (!noCode) {
      // Reached only with a code present; a record without one in a market other than 0 is
      // dropped.
      fullQuote(r, static_cast<int>(head));
    }
    return;
  }
  const int kind = static_cast<int>(head & 0xFF) - marketCount;
  switch (kind) {
    case 1:
      newsFlash(r);
      break;
    case 2:
      if (RealDataLinks()) RealDataLinks()->RequestInstantMessages(0xFFFFFFFFu);
      break;
    case 3:
      quotePatch(r);
      break;
    case 5:
      partialUpdate(r);
      break;
    default:
      break;  // kinds this program does not know
  }
}

void TRealDataClnt::serverClock(const BYTE* r) {
  const unsigned v = U16(r + 2);
  // 570 is 09:30, and 1439 is the last value accepted.
  if (v >= 24 * 60) return;  // not a minute of the day
  // The flag is used up only by a valid minute, so a rejected value leaves the next one to count
  // as the first after connecting.
  const bool first = clockAfterConnect_;
  clockAfterConnect_ = false;
  if (ApplyServerMinute(v, GetTickCount(), first)) PostMessage(mainWindow_, UM_REALTIME_EVENT, kRealEventClock, v);
}

// Finds the row by the code at +108, applies the record to the quote and its snapshot, then
// reports the change flags to the main window. An unknown code changes nothing.
void TRealDataClnt::fullQuote(const BYTE* r, int m) {
  char code[9];
  TakeCode(r + 108, 8, code);
  TMarketData* market = TDataIO::Market(m);
  const int row = FindRow(market, code);
  if (row < 0) return;
  traceQuote(r, code);
  if (m == kLatencyMarket && std::strcmp(code, "GOTZ") == 0 && LatencyTraceOn()) TraceLatency(r);
  const std::uint32_t flags =
      ApplyFullQuote(market->Quotes()[row], market->Snapshots()[row], r, TraitsOf(*market, row));
  RealEvent* e = RealEvents().Add(STKPTR(static_cast<std::uint8_t>(m), 0, static_cast<std::uint16_t>(row)), flags);
  // Sent, not posted: the window has handled the event before the next record of the packet is
  // applied.
  SendMessage(mainWindow_, UM_REALTIME_EVENT, kRealEventQuote, reinterpret_cast<LPARAM>(e));
}

// Works like fullQuote, but the head holds the kind here, so the market number comes from +2 and
// the code from +56.
void TRealDataClnt::partialUpdate(const BYTE* r) {
  const unsigned m = U16(r + 2);
  // dispatchRecord has compared only the head with the market count, so this number needs its own
  // check before Market() is called.
  if (m >= static_cast<unsigned>(TDataIO::MarketCount())) return;
  char code[9];
  TakeCode(r + 56, 8, code);
  TMarketData* market = TDataIO::Market(static_cast<int>(m));
  const int row = FindRow(market, code);
  if (row < 0) return;
  const std::uint32_t flags =
      ApplyPartialUpdate(market->Quotes()[row], market->Snapshots()[row], r, TraitsOf(*market, row));
  RealEvent* e = RealEvents().Add(STKPTR(static_cast<std::uint8_t>(m), 0, static_cast<std::uint16_t>(row)), flags);
  SendMessage(mainWindow_, UM_REALTIME_EVENT, kRealEventQuote, reinterpret_cast<LPARAM>(e));
}

// Changes the quote record alone, not the snapshot. It therefore needs no traits, and it reports
// the fixed flag kStaticPatched in place of computed ones.
void TRealDataClnt::quotePatch(const BYTE* r) {
  const unsigned m = U16(r + 2);
  if (m >= static_cast<unsigned>(TDataIO::MarketCount())) return;
  char code[9];
  TakeCode(r + 36, 8, code);
  TMarketData* market = TDataIO::Market(static_cast<int>(m));
  const int row = FindRow(market, code);
  if (row < 0) return;
  ApplyQuotePatch(market->Quotes()[row], r);
  RealEvent* e =
      RealEvents().Add(STKPTR(static_cast<std::uint8_t>(m), 0, static_cast<std::uint16_t>(row)), kStaticPatched);
  SendMessage(mainWindow_, UM_REALTIME_EVENT, kRealEventPatch, reinterpret_cast<LPARAM>(e));
}

void TRealDataClnt::newsFlash(const BYTE* r) {
  TNewsIndex& index = NewsIndex();
  if (index.requestPending) return;  // the headline list being fetched will hold it
  static NEWSHEAD record;
  const std::uint32_t newsType = r[1];
  // The record is static and reused, so it is cleared first; the zeros also terminate the title
  // copied below.
  record = NEWSHEAD{};
  // The type sits above bit 0, which stays clear: type 5 gives 10.
  record.flags = newsType << 1;
  record.time = U32(r + 6);
  record.id = U32(r + 2);
  // The pushed title may be up to 110 bytes; the headline keeps 79 and the terminator.
  const std::size_t n = strnlen(reinterpret_cast<const char*>(r + 10), kRealPushSize - 10);
  std::memcpy(record.title, r + 10, n < sizeof record.title - 1 ? n : sizeof record.title - 1);
  // Room is made before the headline is added.
  index.EnsureRoom(1);
  index.Add(record, true);

  // The headline is already in the index by now; lacking the right only keeps back the notices
  // that follow.
  if (!HasNewsRight(static_cast<int>(newsType))) return;
  OemNewsSettings& oem = OemNews();
  if (!oem.read) {
    oem.read = true;
    oem.oemOnly = mkt::ProfileInt(kNewsTypeIni, "OEMNEWS", "OemOnly", 0);
    oem.popOem = mkt::ProfileInt(kNewsTypeIni, "OEMNEWS", "PopOem", 0);
  }
  // Looked up for each flash, unlike the two switches. Type 5 reads the key ID5, and a value that
  // is not empty makes the type listed.
  const bool listed = !mkt::ProfileString(kNewsTypeIni, "OEMNEWS", "ID" + std::to_string(newsType), "", 16).empty();
  // With OemOnly at 0 every type the user has a right to is announced, otherwise only the listed
  // ones.
  if (oem.oemOnly == 0 || listed) SendMessage(mainWindow_, UM_NEWS_HEADLINE, 0, reinterpret_cast<LPARAM>(&record));
  if (oem.popOem != 0 && listed && !(RealDataLinks() && RealDataLinks()->ModalOpen())) {
    // The file is written before the message is posted, so its receiver finds the new text.
    // Truncating leaves only this headline in it.
    AppendText(net::MessageFile('b'), ("NEWS:\r\n" + std::string(record.title)).c_str(), true);
    PostMessage(mainWindow_, UM_SERVER_DATA, kNewsPopup, -2);
  }
}

void TRealDataClnt::advice(const BYTE* r) {
  const int m = r[0];
  // The caller has checked that the field is at least kAdviceBase, so the unsigned subtraction
  // cannot wrap.
  const unsigned row = U16(r + 2) - kAdviceBase;
  TMarketData* market = TDataIO::Market(m);
  if (!market || m >= TDataIO::MarketCount() || row >= static_cast<unsigned>(market->Count())) return;
  const STKPTR instrument(static_cast<std::uint8_t>(m), 0, static_cast<std::uint16_t>(row));
  const STKNAME* name = TDataIO::GetNameRecord(instrument.Value());
  if (!name) return;
  // One byte longer than the name table's field, which need not end in a NUL when the code fills
  // it.
  char code[sizeof name->code + 1];
  TakeCode(reinterpret_cast<const BYTE*>(name->code), sizeof name->code, code);
  // The code comes from the name table because the record carries none. Without links the merge is
  // skipped, but the message below is still posted.
  if (IRealDataLinks* links = RealDataLinks()) links->MergeAdvice(*market, code, r + 6);
  PostMessage(mainWindow_, UM_SERVER_DATA, kAdviceStored, static_cast<LPARAM>(instrument.Value()));
}

void TRealDataClnt::traceQuote(const BYTE* r, const char* code) {
  // An empty trace code turns tracing off. Only the first 7 characters are compared, and the trace
  // code must pass IsSafeCode because it becomes part of a file name.
  if (!traceCode_[0] || std::strncmp(traceCode_, code, 7) != 0 || !IsSafeCode(traceCode_)) return;
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char path[64];
  std::snprintf(path, sizeof path, ".\\%s-%04u%02u%02u.txt", traceCode_, t.wYear, t.wMonth, t.wDay);
  float volume;
  std::memcpy(&volume, r + 16, 4);
  char line[128];
  std::snprintf(line, sizeof line, "<%02u:%02u:%02u:%03u> %i %.0f %u\r\n", t.wHour, t.wMinute, t.wSecond,
                t.wMilliseconds, static_cast<int>(U32(r + 12)), volume, static_cast<unsigned>(GetTickCount()));
  AppendText(path, line, false);
}
