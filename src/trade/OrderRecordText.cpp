/*
 * Derives texts, keys and decisions from trade records and from the servers' text fields, without
 * any state of its own. The status functions look at the status first and then the sub-status.
 * FindBookOrder compares normalised keys, so padding and letter case do not hide a match. The
 * remaining helpers read or adjust short texts and order contracts by a rearranged item number.
 */
#include "trade/OrderRecordText.h"

#include <algorithm>
#include <cctype>
#include <cstring>

std::string OrderStatusText(const CKaloOrderField& order) {
  const char sub = order.SubStatus;
  switch (order.Status) {
    case '1':
      switch (sub) {
        case '1':
          return "部分成交，申请撤单";
        case '2':
          return "部分成交，申请修改";
        case '5':
          return "部分成交，拒绝撤单";
        case '6':
          return "部分成交，拒绝修改";
        default:
          return "部分成交";
      }
    case '2':
      return "部分成交 (NQ)";
    case '3':
      switch (sub) {
        case '0':
          return "正在申报";
        case '1':
          return "未成交，申请撤单";
        case '2':
          return "未成交，申请修改";
        case '3':
          return "已申报，未成交";
        case '5':
          return "未成交，拒绝撤单";
        case '6':
          return "未成交，拒绝修改";
        default:
          return "未成交 (Q)";
      }
    case '4':
      return sub == '4' ? "拒绝申报" : "未成交 (NQ)";
    case '0':
      return "已成交";
    case '5':
      // The traded volume separates the two cancelled texts: 3 units traded gives the partly
      // filled one, 0 the unfilled one.
      return order.TradedVolume > 0 ? "部分成交，已撤单" : "未成交，已撤单";
    case 'a':
      return "正在申报";
    case 'p':
      return "等待申报";
    default:
      return "未知";
  }
}

bool IsOrderCancellable(const CKaloOrderField& order) {
  switch (order.Status) {
    case '1':
    case '3':
      return order.SubStatus != '1';
    case '4':
      return order.SubStatus != '4';
    case '0':
    case '5':
      return false;
    default:
      // Statuses not listed above count as cancellable, among them 'p', 'a' and '2'.
      return true;
  }
}

namespace {

// A fixed text field without its blanks, upper case.
std::string FieldKey(const char* field, std::size_t size) {
  // The loop stops at the field's size as well as at a zero, so a field filled to its last byte is
  // not overrun. " 12a " becomes "12A".
  std::string key;
  for (std::size_t i = 0; i < size && field[i] != 0; ++i)
    if (field[i] != ' ') key += static_cast<char>(std::toupper(static_cast<unsigned char>(field[i])));
  return key;
}

}  // namespace

int FindBookOrder(const std::vector<CKaloOrderField>& book, const CKaloOrderField& order) {
  const std::string ref = FieldKey(order.OrderRef, sizeof order.OrderRef);
  const std::string sysId = FieldKey(order.OrderSysID, sizeof order.OrderSysID);
  const std::string exchange = FieldKey(order.ExchangeID, sizeof order.ExchangeID);
  // Without this test an order with no keys would match the first record whose keys are blank too.
  if (ref.empty() && sysId.empty()) return -1;
  for (std::size_t i = 0; i < book.size(); ++i) {
    const CKaloOrderField& o = book[i];
    // A kept opening-trigger order numbers itself: never the broker's order of that number.
    if ((o.Status == 'p') != (order.Status == 'p')) continue;
    // A reference decides alone when there is one. The exchange's order number counts only
    // together with the exchange.
    const bool same = !ref.empty() ? FieldKey(o.OrderRef, sizeof o.OrderRef) == ref
                                   : FieldKey(o.OrderSysID, sizeof o.OrderSysID) == sysId &&
                                         FieldKey(o.ExchangeID, sizeof o.ExchangeID) == exchange;
    if (same) return static_cast<int>(i);
  }
  return -1;
}

// From " ab |cd" the buffer gets "ab" and the result points at "cd". At the end of the text the
// result stays on the terminating zero, so further calls yield empty fields.
const char* NextPipeField(const char* text, char* buffer, std::size_t size) {
  const char* end = std::strchr(text, '|');
  if (end == nullptr) end = text + std::strlen(text);
  const char* first = text;
  while (first < end && *first == ' ') ++first;
  const char* last = end;
  while (last > first && last[-1] == ' ') --last;
  if (size > 0) {
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(last - first), size - 1);
    std::memcpy(buffer, first, n);
    buffer[n] = 0;
  }
  return *end == '|' ? end + 1 : end;
}

// "09:30:15" gives 9 * 60 + 30 = 570, with the seconds ignored. A text without digits gives 0.
int MinuteOfDayOfText(const char* text) {
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  while (*text != 0 && !digit(*text)) ++text;
  int hour = 0;
  for (; digit(*text); ++text) hour = hour * 10 + (*text - '0');
  if (*text != 0) ++text;  // the separator
  int minute = 0;
  for (; digit(*text); ++text) minute = minute * 10 + (*text - '0');
  return hour * 60 + minute;
}

// The digit is shifted without a carry, so "09:30" with 1 becomes "19:30". The caller must keep
// the sum within 0 to 9.
void ShiftFirstDigit(std::string& text, int amount) {
  for (char& c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      c = static_cast<char>(c + amount);
      return;
    }
  }
}

bool ContractQuoteItemLess(const CContractInfo& a, const CContractInfo& b) {
  // STKPTR as one value: market in the low byte, class next, code index high.
  const auto key = [](std::uint32_t item) {
    // Item 0x00050201 has market 1, class 2 and code 5, which gives the key 0x100020005. Market
    // therefore outweighs class, and class outweighs the code index.
    return (static_cast<std::uint64_t>(item & 0xFF) << 32) | (static_cast<std::uint64_t>((item >> 8) & 0xFF) << 16) |
           (item >> 16);
  };
  return key(a.Item) < key(b.Item);
}
