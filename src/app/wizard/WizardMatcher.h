// What a text typed into the keyboard wizard can stand for: typed command
// codes of the hot-key table, indicators by name, pages by ".<index>", and
// instruments by code, name, short code, stock-code completion, futures
// shorthand or pinyin initials. Matching runs on every key over all scanned
// instruments, so it keeps its buffers between calls. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "market/MarketRecords.h"
#include "market/PinyinInitials.h"

class HotKeyTable;
class CVxIndexManager;
class PageTable;

namespace app {

// The instruments the wizard scans: markets with their type, each market's
// own board in member order, the short codes and the code look-up.
class WizardInstruments {
 public:
  virtual ~WizardInstruments() = default;
  virtual int MarketCount() const = 0;
  virtual int MarketType(int market) const = 0;
  virtual int MemberCount(int market) const = 0;
  // Null for a member without a name-table record.
  virtual const STKNAME* Member(int market, int i) const = 0;
  // The 7-byte short code of the instrument, or null.
  virtual const char* ShortCode(const STKNAME& s) const = 0;
  virtual const STKNAME* Find(const char* code, int market) const = 0;
};

enum class WizardKind : std::uint16_t { kCommand = 0, kInstrument = 1, kIndicator = 2, kPage = 3 };

struct WizardMatch {
  WizardKind kind;
  std::uint16_t index;  // hot-key slot, instrument match, indicator ordinal, page index
};

struct WizardSources {
  const HotKeyTable* hotKeys = nullptr;
  const CVxIndexManager* indicators = nullptr;
  const PageTable* pages = nullptr;
  const WizardInstruments* instruments = nullptr;
  const PinyinExtras* extras = nullptr;
  int year = 2026;  // the local year: futures shorthand takes its tens digit
};

// The indicator of the running ordinal over all groups (GBK name and
// description); false when there is none. The process's manager.
bool IndicatorAt(const CVxIndexManager* manager, int ordinal, std::string* name, std::string* description);
const CVxIndexManager* ProgramIndicators();

// "cu305" -> "cu1305" in 2013: two letters, a digit, up to two more digits.
// Empty when the text is not such a shorthand.
std::string FuturesPrefix(std::string_view text, int year);

class WizardMatcher {
 public:
  static constexpr int kMaxMatches = 1024;
  static constexpr int kMaxInstruments = 512;

  WizardMatcher();
  // Replaces the lists; true when anything matched.
  bool Match(std::string_view text, const WizardSources& sources);

  const std::vector<WizardMatch>& Matches() const { return matches_; }
  const std::vector<STKNAME>& Instruments() const { return instruments_; }

 private:
  void Add(WizardKind kind, int index);
  void MatchInstruments(std::string_view text, const WizardSources& s);

  std::vector<WizardMatch> matches_;
  std::vector<STKNAME> instruments_;
  std::vector<int> order_;
};

}  // namespace app
