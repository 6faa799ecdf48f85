/*
 * Turns typed text into a list of candidates. Match empties both result lists, then asks each
 * source that is set, in a fixed order: commands, indicators, pages, instruments; that is also the
 * order of the results. Instrument hits are copied into a list of their own, and their match
 * entries hold only positions in it. Those entries are added once MatchInstruments has finished,
 * because an exact hit goes in at the front and shifts the rest.
 */
#include "app/wizard/WizardMatcher.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "app/keys/HotKeyTable.h"
#include "app/pagebar/PageTable.h"
#include "formula/VxIndexManager.h"

namespace app {

namespace {

// A prefix test ignoring ASCII case over a fixed-size field.
bool StartsWith(const char* field, std::size_t size, std::string_view text) {
  if (field == nullptr || text.size() > size) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = field[i];
    // A zero ends the field early, so text that is longer than the stored string fails here.
    if (c == 0) return false;
    if (std::toupper(static_cast<unsigned char>(c)) != std::toupper(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

bool EqualsField(const char* field, std::size_t size, std::string_view text) {
  // The size test comes first: text that fills the whole field has no terminator after it, and
  // field[size] must not be read.
  return StartsWith(field, size, text) && (text.size() == size || field[text.size()] == 0);
}

bool AllDigits(std::string_view t) {
  return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool IndicatorAt(const CVxIndexManager* manager, int ordinal, std::string* name, std::string* description) {
  const CVxIndex* d = manager != nullptr ? manager->GetIndexAt(ordinal) : nullptr;
  // On false both output strings keep what they held. The stored texts may fill their arrays
  // without a terminator, hence the bounded lengths below.
  if (d == nullptr) return false;
  *name = std::string(d->name, strnlen(d->name, sizeof d->name));
  *description = std::string(d->description, strnlen(d->description, sizeof d->description));
  return true;
}

const CVxIndexManager* ProgramIndicators() { return &IndexManager(); }

std::string FuturesPrefix(std::string_view t, int year) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // At most three digits pass, so a full code such as "cu1305" gives an empty result and is
  // matched only as typed.
  if (t.size() < 3 || t.size() > 5 || !letter(t[0]) || !letter(t[1]) || !digit(t[2])) return {};
  for (std::size_t i = 3; i < t.size(); ++i)
    if (!digit(t[i])) return {};
  std::string out(t.substr(0, 2));
  // Puts in the tens digit of the year: for 2013, 13 / 10 = 1, so "cu305" becomes "cu" + "1" +
  // "305". A partial "cu3" becomes "cu13", still usable as a prefix.
  out += static_cast<char>('0' + (year % 100) / 10);
  out += t.substr(2);
  return out;
}

WizardMatcher::WizardMatcher() {
  matches_.reserve(kMaxMatches);
  instruments_.reserve(kMaxInstruments);
}

void WizardMatcher::Add(WizardKind kind, int index) {
  // Hits past the cap are dropped silently, so sources asked earlier have the first claim on the
  // room.
  if (static_cast<int>(matches_.size()) < kMaxMatches) matches_.push_back({kind, static_cast<std::uint16_t>(index)});
}

bool WizardMatcher::Match(std::string_view text, const WizardSources& s) {
  matches_.clear();
  instruments_.clear();
  if (text.empty()) return false;

  if (s.hotKeys != nullptr) {
    // Typed codes in the table's display order.
    order_.clear();
    for (int i = 0; i < HotKeyTable::kSlots; ++i)
      if (s.hotKeys->Slot(i).command != 0) order_.push_back(i);
    // The stable sort keeps slot order among entries with equal order values. Slot numbers are
    // sorted, not entries, because the match must carry the slot.
    std::stable_sort(order_.begin(), order_.end(),
                     [&](int a, int b) { return s.hotKeys->Slot(a).order < s.hotKeys->Slot(b).order; });
    for (int i : order_) {
      const HotKeyEntry& e = s.hotKeys->Slot(i);
      // Flags must equal kHkEnter exactly; an entry with further bits set is not offered.
      if (e.flags == kHkEnter && StartsWith(e.keyText, sizeof e.keyText, text)) Add(WizardKind::kCommand, i);
    }
  }
  if (s.indicators != nullptr) {
    // The ordinal advances for every indicator, matched or not, and runs on across groups, so it
    // is a position in the whole list and not a count of hits.
    int ordinal = 0;
    for (const CVxIndexGroup* g = s.indicators->first.get(); g != nullptr; g = g->next.get())
      for (const CVxIndex* d = g->first.get(); d != nullptr; d = d->next.get(), ++ordinal)
        if (StartsWith(d->name, sizeof d->name, text)) Add(WizardKind::kIndicator, ordinal);
  }
  if (s.pages != nullptr) {
    for (int i = 0; i < s.pages->Count(); ++i) {
      // An entry is offered when it is the first or follows a page with a file.
      if (i > 0 && s.pages->At(i - 1).path[0] == 0) continue;
      const std::string key = "." + std::to_string(i);
      // Typing ".1" offers page 1 and pages 10 to 19 as far as they exist, while "." alone offers
      // each page that passed the test above.
      if (key.compare(0, text.size(), text) == 0 && text.size() <= key.size()) Add(WizardKind::kPage, i);
    }
  }
  if (s.instruments != nullptr) {
    MatchInstruments(text, s);
    for (std::size_t i = 0; i < instruments_.size(); ++i) Add(WizardKind::kInstrument, static_cast<int>(i));
  }
  return !matches_.empty();
}

void WizardMatcher::MatchInstruments(std::string_view text, const WizardSources& s) {
  const WizardInstruments& in = *s.instruments;
  auto append = [&](const STKNAME& n) { instruments_.push_back(n); };
  auto full = [&] { return static_cast<int>(instruments_.size()) >= kMaxInstruments; };

  if ((text.size() == 3 || text.size() == 4) && AllDigits(text)) {
    const std::string t(text);
    // Three digits such as "519" are tried as "600519" and "000519", four such as "2415" as
    // "002415" and "602415". Each code is looked up in market 0 and, failing that, in market 1.
    const std::string codes[2] = {text.size() == 3 ? "600" + t : "00" + t, text.size() == 3 ? "000" + t : "60" + t};
    for (const std::string& code : codes) {
      const STKNAME* found = in.Find(code.c_str(), 0);
      if (found == nullptr) found = in.Find(code.c_str(), 1);
      if (found != nullptr) append(*found);
    }
  }
  // Empty for text that is no shorthand. The scan tests for that first, since an empty prefix
  // would match every short code.
  const std::string prefix = FuturesPrefix(text, s.year);

  auto scan = [&](int market) {
    const int n = in.MemberCount(market);
    for (int i = 0; i < n && !full(); ++i) {
      const STKNAME* name = in.Member(market, i);
      if (name == nullptr) continue;
      const char* shortCode = in.ShortCode(*name);
      const bool byText = StartsWith(name->code, sizeof name->code, text) ||
                          StartsWith(name->name, sizeof name->name, text) ||
                          (shortCode != nullptr && StartsWith(shortCode, 7, text)) ||
                          (!prefix.empty() && shortCode != nullptr && StartsWith(shortCode, 7, prefix));
      if (byText) {
        const bool exact = EqualsField(name->code, sizeof name->code, text) ||
                           (shortCode != nullptr && EqualsField(shortCode, 7, text));
        // Exact hits on code or short code go to the front, ahead of the completions too; of
        // several, the one found last ends up first. Equality with the name does not count as
        // exact.
        if (exact)
          instruments_.insert(instruments_.begin(), *name);
        else
          append(*name);
      } else if (PinyinInitialsMatch(std::string_view(name->name, strnlen(name->name, sizeof name->name)), text,
                                     s.extras)) {
        // Pinyin is tried only after the plain tests fail, so one member is added at most once per
        // scan.
        append(*name);
      }
    }
  };
  const int markets = in.MarketCount();
  for (int m = 0; m < markets; ++m) {
    // The first futures market is scanned ahead of the rest, so its hits come before the cap can
    // cut the scan short. The loop below leaves out the futures type, which keeps it from being
    // scanned twice.
    if (in.MarketType(m) == kMarketFutures) {
      scan(m);
      break;
    }
  }
  for (int m = 0; m < markets && !full(); ++m)
    if (in.MarketType(m) != kMarketFutures) scan(m);
}

}  // namespace app
