/*
 * Builds packet bodies field by field from request items. EncodeRequest picks the wire type by
 * kind and appends the fields through a BodyWriter, leaving the longer layouts to helpers that may
 * also read settings or files. The order of the writer calls is the wire layout, so moving one
 * changes the packet. The two look-up functions serve the request queue: one rejects rankings that
 * cannot be encoded, the other matches replies to requests.
 */
#include "net/RequestEncoder.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/MemAlloc.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "net/InfoSettings.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/profile/Profile.h"

#ifndef KALO_VERSION_TEXT
#define KALO_VERSION_TEXT "0.0.0"
#endif

namespace {

// Appends to the caller's vector, which is emptied first, so a vector can be reused from one
// request to the next. Each call returns the writer, and chained calls run left to right.
class BodyWriter {
 public:
  explicit BodyWriter(std::vector<BYTE>& out) : out_(out) { out_.clear(); }
  BodyWriter& u8(unsigned v) {
    out_.push_back(static_cast<BYTE>(v));
    return *this;
  }
  BodyWriter& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  BodyWriter& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  BodyWriter& bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const BYTE*>(p);
    out_.insert(out_.end(), b, b + n);
    return *this;
  }
  // Text cut to width - 1 bytes, NUL-terminated and zero-filled to width.
  BodyWriter& text(const char* s, std::size_t width) {
    // Reads at most width - 1 bytes, so a source that fills its array without a terminator is not
    // overrun; the remaining width - n bytes, at least one, become zeros.
    const std::size_t n = strnlen(s, width - 1);
    bytes(s, n);
    return zeros(width - n);
  }
  BodyWriter& code(const char* s) { return text(s, 8); }
  BodyWriter& zeros(std::size_t n) {
    out_.insert(out_.end(), n, 0);
    return *this;
  }

 private:
  std::vector<BYTE>& out_;
};

// The top byte is widened to unsigned before the shift, because a value of 128 or more shifted by
// 24 would not fit in an int.
std::uint32_t Le32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }

void EncodeLogin(const REQITEM& item, BYTE* type, BodyWriter& w) {
  char name[16], password[12];
  LoginAccount(name, password);
  w.bytes(name, 16).bytes(password, 12);
  const BYTE* info = item.loginInfo;
  // Without login information the body is 16 + 12 + 2 + 30 + 4 = 64 bytes.
  if (!info) {
    *type = 3;
    w.u16(GetPrivateProfileInt("Server", "Network", 1, kServerIni)).zeros(30).u32(8);
    return;
  }
  *type = 207;
  // The data-server body comes to 160 bytes: 28 of account, then 132 here. The last read covers
  // info[524] to info[527], so loginInfo must point at the full 528 bytes.
  w.u16(8).bytes(info + 2, 96).bytes(info + 98, 16).u32(Le32(info + 518));
  w.u16(info[522] | info[523] << 8).u32(Le32(info + 524)).zeros(8);
}

void EncodeConfigCheck(const REQITEM& item, BodyWriter& w) {
  std::uint32_t size = 0, date = 0;
  // Only variant 0 looks at the local file. If it is missing or either query fails, size and date
  // both stay 0, and the request is still sent.
  if (item.variant == 0) {
    const std::string path = std::string("..\\CFG\\") + std::string(item.name, strnlen(item.name, 32));
    std::uint64_t bytes = 0;
    std::int64_t written = 0;
    if (platform::GetFileSizeByPath(path, &bytes) && platform::GetFileLastWriteUtcMs(path, &written)) {
      const SYSTEMTIME st = platform::SystemTimeFromUtcMs(written);
      size = static_cast<std::uint32_t>(bytes);
      // The date is packed as decimal digits: 7 March 2024 becomes 20240307.
      date = st.wYear * 10000u + st.wMonth * 100u + st.wDay;
    }
  }
  w.text(item.name, 32).u32(size).u32(date).u32(static_cast<std::uint32_t>(item.variant));
}

void EncodeBlockIndex(BodyWriter& w) {
  BYTE head[4] = {};
  const platform::FileHandle fd = platform::OpenFile("..\\CFG\\Block\\BlockIndex.idx", platform::kFileRead,
                                                     platform::OpenDisposition::kOpenExisting);
  if (fd != platform::kNoFile) {
    // A short read is wiped, so the server gets either the four bytes of the file or four zeros,
    // never a mixture.
    if (platform::ReadAll(fd, head, 4) != 4) std::memset(head, 0, 4);
    platform::CloseFileHandle(fd);
  }
  w.bytes(head, 4);
}

bool EncodeRanking(const REQITEM& item, BodyWriter& w) {
  const int column = RankingServerColumn(item.variant);
  const std::uint32_t n = item.arg1;
  // Seven bytes precede the keys and each key takes three, so n may reach (8182 - 7) / 3 = 2725,
  // which fills the body exactly. arg1 must be the number of keys in the block.
  if (column < 0 || n > (kMaxRequestBodyBytes - 7) / 3) return false;
  w.u8(column).u32(item.keys ? 0 : 1).u16(n);
  if (item.keys) {
    w.bytes(item.keys, n * sizeof(STKMS));
  } else {
    w.zeros(n * 3);
  }
  return true;
}

}  // namespace

// Items are copied with their pointer, so whoever copies one must clear keys in the source;
// otherwise both copies would free the same block.
void FreeRequestKeys(REQITEM& item) {
  if (!item.keys) return;
  MemFree(item.keys);
  item.keys = nullptr;
}

// Report columns 2 and 45 share server column 0. A column missing from the table, such as 9, gives
// -1, which makes EnqueueRequest refuse the ranking and EncodeRanking fail.
int RankingServerColumn(int reportColumn) {
  static constexpr struct {
    int report, server;
  } kColumns[] = {{2, 0},   {45, 0},  {3, 1},   {4, 2},   {5, 3},   {6, 4},   {7, 5},   {8, 6},   {10, 14}, {11, 15},
                  {12, 13}, {13, 16}, {14, 17}, {15, 19}, {16, 20}, {17, 21}, {18, 22}, {19, 23}, {20, 18}, {21, 24},
                  {22, 25}, {23, 26}, {24, 7},  {25, 8},  {26, 9},  {27, 12}, {28, 10}, {29, 11}};
  for (const auto& c : kColumns)
    if (c.report == reportColumn) return c.server;
  return -1;
}

// For the kinds listed here the reply type equals the type EncodeRequest writes, so the two
// switches must change together. A queued kind left out would be completed only by a type 2 reply
// or by its timeout.
int CompletingReplyType(BYTE kind) {
  switch (kind) {
    case kReqCodeTable:
      return 51;
    case kReqMinuteBars:
    case kReqDayBars:
      return 12;
    case kReqNews:
      return 15;
    case kReqTickDetail:
      return 10;
    case kReqRecentTicks:
      return 11;
    case kReqWeights:
      return 18;
    case kReqTicks:
      return 20;
    case kReqBrokerQueue:
      return 102;
    case kReqSystemMessages:
      return 203;
    case kReqInstantMessages:
      return 204;
    case kReqRanking:
      return 101;
    case kReqNoticeList:
    case kReqNoticeText:
      return 16;
    case kReqChangePassword:
      return 30;
    case kReqTrendDay:
      return 31;
    case kReqShortCodes:
      return 34;
    case kReqMineIndex:
      return 40;
    case kReqMineText:
      return 41;
    default:
      return -1;
  }
}

// The caller may use type and body only when the result is not negative, since a failure can come
// after some of either has been written.
int EncodeRequest(const REQITEM& item, BYTE* type, std::vector<BYTE>& body) {
  BodyWriter w(body);
  const unsigned m = item.market & 0xFF;
  switch (item.kind) {
    case kReqCodeTable:
      *type = 51;
      w.u8(m).u16(static_cast<unsigned>(item.variant)).zeros(4);
      break;
    case kReqMinuteBars:
    case kReqDayBars:
      *type = 12;
      w.u8(item.variant).u8(m).code(item.code).u32(0).u32(item.arg1).u32(item.arg2);
      break;
    case kReqNews:
      *type = 15;
      if (item.variant == kNewsHeadlines) {
        // Headlines carry arg2 before arg1, the reverse of the bar and notice list requests.
        w.u8(0).u8(m).u32(item.arg2).u32(item.arg1);
      } else if (item.variant == kNewsText) {
        w.u8(2).u8(m).u32(item.arg1);
      } else {
        return -1;
      }
      break;
    case kReqTickDetail:
    case kReqTicks:
      *type = item.kind == kReqTicks ? 20 : 10;
      w.u8(item.variant).u8(m).code(item.code).u32(item.arg1);
      break;
    case kReqRecentTicks:
      *type = 11;
      w.u8(m).code(item.code).u32(item.arg1);
      break;
    case kReqWeights:
      *type = 18;
      w.u8(m).u32(item.arg1).code(item.code);
      break;
    case kReqBrokerQueue:
      *type = 102;
      w.u8(m).code(item.code);
      break;
    case kReqLogin:
      EncodeLogin(item, type, w);
      break;
    case kReqVersionQuery:
      *type = 202;
      w.u32(0);
      break;
    case kReqVersionReport:
      *type = 53;
      w.text(KALO_VERSION_TEXT, 72);
      break;
    case kReqSystemMessages:
      *type = 203;
      w.u32(0);
      break;
    case kReqInstantMessages:
      *type = 204;
      w.u32(item.arg1);
      break;
    case kReqRanking:
      *type = 101;
      if (!EncodeRanking(item, w)) return -1;
      break;
    case kReqNoticeList:
      *type = 16;
      w.u8(0).u8(m).u32(item.arg1).u32(item.arg2);
      break;
    case kReqNoticeText:
      *type = 16;
      w.u8(1).u8(m).text(item.name, 16).u16(static_cast<unsigned>(item.variant));
      break;
    case kReqChangePassword: {
      *type = 30;
      char name[16], password[12];
      StoredAccount(name, password);
      // The stored account name and password come first, then the new password, which item.code
      // holds for this kind.
      w.bytes(name, 16).bytes(password, 12).text(item.code, 12);
      break;
    }
    case kReqConfigCheck:
      *type = 206;
      EncodeConfigCheck(item, w);
      break;
    case kReqBlockIndex:
      *type = 110;
      EncodeBlockIndex(w);
      break;
    case kReqBlockFiles:
      *type = 111;
      // The prepared block is only borrowed: it is copied here and not freed. One over 8182 bytes
      // is caught by the size check at the end.
      if (!item.prepared || item.preparedLength < 0) return -1;
      w.bytes(item.prepared, static_cast<std::size_t>(item.preparedLength));
      break;
    case kReqTrendDay:
      *type = 31;
      w.u8(1).u8(m).code(item.code).u32(item.arg1);
      break;
    case kReqShortCodes:
      *type = 34;
      w.u8(m);
      break;
    case kReqMineIndex:
      *type = 40;
      w.u8(m).code(item.code).u8(item.arg1).u32(item.arg2);
      break;
    case kReqMineText:
      *type = 41;
      w.u8(m).code(item.code).u8(item.variant).text(item.name, 80).u32(item.arg1).u32(item.arg2);
      break;
    case kReqFinance: {
      *type = 14;
      const TMarketData* market = TDataIO::Market(item.market);
      // Nine bytes are written before the padding, for a body of 98. The market goes out with all
      // 16 bits here, not as the single byte m.
      w.u8(1).u16(item.market).u32(market ? market->MarketTime() : 0).u16(0).zeros(98 - 9);
      break;
    }
    default:
      return -1;
  }
  if (body.size() > static_cast<std::size_t>(kMaxRequestBodyBytes)) return -1;
  return static_cast<int>(body.size());
}
