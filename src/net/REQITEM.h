// One request to the information server, as the request functions fill it in,
// the request queue keeps it and the encoder turns it into a packet.
//
// In memory only (never written to disk or the wire as it is), so the fields
// that carry addresses are pointer-sized members of their own rather than
// 32-bit numbers.
#pragma once

#include <cstdint>

#include "market/STKPTR.h"
#include "platform/windows/WinTypes.h"

// Request kinds.
enum : BYTE {
  kReqCodeTable = 3,
  kReqMinuteBars = 6,
  kReqDayBars = 7,
  kReqNews = 9,
  kReqTickDetail = 10,
  kReqRecentTicks = 11,
  kReqWeights = 13,
  kReqTicks = 14,
  kReqBrokerQueue = 16,
  kReqLogin = 17,
  kReqVersionQuery = 21,
  kReqVersionReport = 22,
  kReqSystemMessages = 23,
  kReqInstantMessages = 24,
  kReqRanking = 26,
  kReqNoticeList = 27,
  kReqNoticeText = 28,
  kReqChangePassword = 29,
  kReqConfigCheck = 30,
  kReqBlockIndex = 31,
  kReqBlockFiles = 32,
  kReqTrendDay = 34,
  kReqShortCodes = 35,
  kReqMineIndex = 36,
  kReqMineText = 37,
  kReqFinance = 38,
};

// News request variants.
inline constexpr int kNewsHeadlines = 0;
inline constexpr int kNewsText = 2;

struct REQITEM {
  BYTE kind = 0;
  std::int32_t variant = 0;  // bar file type, news variant, ranking column, start, resume offset, item kind
  std::uint16_t market = 0;  // market index, news type or exchange number by kind
  char code[12] = {};        // security code (7 characters go on the wire); kind 29: the new password
  std::uint32_t arg1 = 0;
  std::uint32_t arg2 = 0;
  std::uint32_t rankingValue = 0;  // kind 26: handed back with the ranking result
  char name[80] = {};              // notice name, information-mine item name, configuration file name
  std::uint32_t tag = 0;           // the asker; used for merging and to route the reply
  std::uint32_t tick = 0;          // when sent; the completion time once answered

  // Kind 26: STKMS keys (a MemAlloc block the item owns until it is sent or dropped); null for none.
  STKMS* keys = nullptr;
  // Kind 17: the 528-byte login information for the data-server layout; null for the 64-byte layout.
  const BYTE* loginInfo = nullptr;
  // Kind 32: the prepared body of block-file entries.
  const BYTE* prepared = nullptr;
  int preparedLength = 0;
};

// Frees a ranking item's key list (once: the pointer is cleared).
void FreeRequestKeys(REQITEM& item);
