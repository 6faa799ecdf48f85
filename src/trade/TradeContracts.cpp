/*
 * Derives products from contract codes, keeps the trader's short names and fast-order key slots in
 * files, and picks order-task settings by task kind. The functions hold no state between calls:
 * the caller owns the tables and vectors and passes the file path in. Product labels drive the
 * product list, where neighbouring contracts with equal labels become one index range.
 */
#include "trade/TradeContracts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>

#include "platform/profile/Profile.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkText.h"
#include "platform/windows/WinMessages.h"
#include "trade/TradeFiles.h"

namespace {

bool IsLetterPart(char c) { return static_cast<unsigned char>(c) > '9'; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LeadingLetters(std::string_view code) {
  std::size_t n = 0;
  while (n < code.size() && IsLetterPart(code[n])) ++n;
  return std::string(code.substr(0, n));
}

std::string_view FieldText(const char* field, std::size_t width) {
  return std::string_view(field, strnlen(field, width));
}

constexpr OptionShortcut kDefaultShortcuts[] = {
    {0, '1', 0, 0}, {1, '3', 0, 1}, {2, '1', 0, 0}, {3, '3', 0, 1}, {4, '2', 0, 2},
    {5, '1', 0, 0}, {6, '2', 0, 0}, {7, '3', 0, 0}, {8, '4', 0, 0},
};

}  // namespace

// "IF2406" has 6 characters and gives "IF"; "m2409-C-3000" has 12 and comes back whole.
std::string ProductCodeOf(std::string_view code) {
  if (code.size() > 6) return std::string(code);
  return LeadingLetters(code);
}

AutoStopTicks ParseAutoStop(std::string_view text) {
  int v[3] = {0, 0, 0};
  std::size_t at = 0;
  // "20,x,5" gives 20, 0, 5 and "30" alone gives 30, 0, 0: a missing or unreadable part keeps its
  // zero, and text after the third part is ignored.
  for (int& part : v) {
    const std::size_t end = std::min(text.find(',', at), text.size());
    const std::string field(text.substr(std::min(at, text.size()), end - std::min(at, text.size())));
    char* rest = nullptr;
    const long long n = std::strtoll(field.c_str(), &rest, 10);
    // strtoll saturates on overflow and the clamp comes before the cast, so a huge number ends at
    // kMaxAutoStopTicks and not at a wrapped int.
    if (rest != field.c_str()) part = static_cast<int>(std::clamp<long long>(n, 0, kMaxAutoStopTicks));
    if (end >= text.size()) break;
    at = end + 1;
  }
  AutoStopTicks t{v[0], v[1], v[2]};
  if (t.stopLoss == 0) t.trailing = 0;  // a trailing distance needs a stop-loss distance to trail
  return t;
}

std::string ProductLabelOf(std::string_view code, std::string_view name) {
  if (code.size() > 6) return platform::GBK("其它");
  std::string label = LeadingLetters(code);
  if (!name.empty()) {
    // "m" with the name 豆粕2409 becomes "m", two blanks and 豆粕: 1 + 2 + 4 = 7 bytes, so nothing is
    // cut below.
    if (label.size() == 1) label += ' ';
    label += ' ';
    for (char c : name) {
      // Testing single bytes works in GBK text, as the second byte of a two-byte character starts
      // at 0x40, above the blank and the digits.
      if (c == ' ' || (c >= '0' && c <= '9')) break;
      label += c;
    }
  }
  return platform::GbkTruncate(label, 7);  // never half a character
}

// A run's last index is known when the next run starts or the table ends, so it is filled in then:
// labels A, A, B give 0 to 1 and 2 to 2. An unsorted table would yield the same label more than
// once.
void BuildProductList(const std::vector<CContractInfo>& table, const InstrumentNameFn& name,
                      std::vector<ContractNameList>& out) {
  out.clear();
  std::string previous;
  for (std::size_t j = 0; j < table.size(); ++j) {
    const CContractInfo& c = table[j];
    const std::string label =
        ProductLabelOf(FieldText(c.InstrumentID, sizeof c.InstrumentID), name ? name(c.Item) : std::string());
    if (label == previous) continue;
    previous = label;
    if (!out.empty()) out.back().Last = static_cast<std::int32_t>(j) - 1;
    ContractNameList entry{};
    std::memcpy(entry.Label, label.data(), std::min(label.size(), sizeof entry.Label - 1));
    entry.First = static_cast<std::int32_t>(j);
    out.push_back(entry);
  }
  if (!out.empty()) out.back().Last = static_cast<std::int32_t>(table.size()) - 1;
}

// The result points into the table, so it must not be kept across a change that moves the vector's
// elements.
const CContractInfo* FindContractInfo(const std::vector<CContractInfo>& table, std::string_view code) {
  for (const auto& c : table) {
    const std::string_view own = FieldText(c.InstrumentID, sizeof c.InstrumentID);
    if (own.size() != code.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < own.size() && same; ++i) same = LowerAscii(own[i]) == LowerAscii(code[i]);
    if (same) return &c;
  }
  return nullptr;
}

void LoadShortContractNames(const std::string& consignIni, std::vector<ShortContractName>& out) {
  out.clear();
  for (int i = 1;; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "sc%i", i);
    char value[32] = {};
    GetPrivateProfileString("ShortCut", key, "", value, sizeof value, consignIni.c_str());
    // The first missing or empty number ends the list: with sc1, sc2 and sc4 stored, sc4 is not
    // read. An entry without a comma or contract is merely skipped and the numbering goes on.
    if (value[0] == 0) break;
    const char* comma = std::strchr(value, ',');
    if (comma == nullptr || comma[1] == 0) continue;
    ShortContractName entry{};
    // A short name is the trader's own text: cut whole characters only.
    platform::GbkCopyToField(std::string_view(value, static_cast<std::size_t>(comma - value)), entry.Name,
                             sizeof entry.Name);
    CopyFieldText(entry.Contract, sizeof entry.Contract, comma + 1, std::strlen(comma + 1));
    try {
      out.push_back(entry);
    } catch (const std::bad_alloc&) {
      MessageBox(0, "内存不足，部分快捷键设置未能读入。  ", "错误", MB_ICONWARNING | MB_TOPMOST);
      break;
    }
  }
}

void SaveShortContractNames(const std::string& consignIni, const std::vector<ShortContractName>& names) {
  // A null key deletes the whole section, so numbers left over from a longer list cannot come back
  // at the next load.
  WritePrivateProfileString("ShortCut", nullptr, nullptr, consignIni.c_str());
  int i = 0;
  for (const auto& n : names) {
    char key[16];
    std::snprintf(key, sizeof key, "sc%i", ++i);
    const std::string value =
        std::string(FieldText(n.Name, sizeof n.Name)) + "," + std::string(FieldText(n.Contract, sizeof n.Contract));
    WritePrivateProfileString("ShortCut", key, value.c_str(), consignIni.c_str());
  }
}

// An existing but empty file gives no slots, not the defaults, and a record cut short at the end
// of the file is dropped because its read fails.
void LoadOptionShortcuts(const std::string& path, std::vector<OptionShortcut>& out) {
  out.clear();
  std::ifstream in(path, std::ios::binary);
  if (in) {
    OptionShortcut record{};
    while (in.read(reinterpret_cast<char*>(&record), sizeof record)) out.push_back(record);
    return;
  }
  out.assign(std::begin(kDefaultShortcuts), std::end(kDefaultShortcuts));
  SaveOptionShortcuts(path, out);
}

bool SaveOptionShortcuts(const std::string& path, const std::vector<OptionShortcut>& slots) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  // Taken by value, so that clearing Reserved reaches the file and not the caller's records.
  for (OptionShortcut record : slots) {
    record.Reserved = 0;
    out.write(reinterpret_cast<const char*>(&record), sizeof record);
  }
  return static_cast<bool>(out);
}

void GetOptionShortcut(const std::vector<OptionShortcut>& slots, int slot, char* key, int* number) {
  for (const auto& s : slots) {
    if (s.Slot != slot) continue;
    if (key) *key = s.Key;
    if (number) *number = s.Number;
    return;
  }
  if (key) *key = 0;
  if (number) *number = 0;
}

bool SetOptionShortcut(const std::string& path, std::vector<OptionShortcut>& slots, int slot, char key, int number) {
  OptionShortcut* found = nullptr;
  for (auto& s : slots) {
    if (s.Slot == slot) {
      found = &s;
      break;
    }
  }
  if (found == nullptr) found = &slots.emplace_back(OptionShortcut{static_cast<std::uint8_t>(slot), 0, 0, 0});
  found->Key = key;
  found->Number = number;
  // The change stays in memory even when saving fails.
  return SaveOptionShortcuts(path, slots);
}

std::string MaskedAccount(std::string_view account) {
  std::string text(account);
  if (text.size() >= 5) std::fill(text.begin(), text.end() - 4, '*');
  return text;
}

int TaskPriceOffset(const OrderTaskOptions& o, OrderTaskKind kind) {
  return kind == OrderTaskKind::kStop ? o.priceOffsetS : o.priceOffset;
}
int TaskTimeOut(const OrderTaskOptions& o, OrderTaskKind kind) {
  return kind == OrderTaskKind::kStop ? o.timeOutS : o.timeOut;
}
// A condition order's task brings its own flag here, whereas in the three other choices it shares
// the plain settings.
bool TaskReInputOrder(const OrderTaskOptions& o, OrderTaskKind kind, bool taskOwnFlag) {
  if (kind == OrderTaskKind::kStop) return o.reInputOrderS;
  if (kind == OrderTaskKind::kCondition) return taskOwnFlag;
  return o.reInputOrder;
}
int TaskActionOnLimit(const OrderTaskOptions& o, OrderTaskKind kind) {
  return kind == OrderTaskKind::kStop ? o.actionOnLimitS : o.actionOnLimit;
}
