// Ranking answers and the two small tables the quote list reads beside them.
// The input is three parts, each [length u16][bytes]: the answer file, the
// user's HideCode.ini and the install's SETTING.INI; then one byte of sort
// column (bit 6: the direction), one of ranking type and one of rows per pane. The answer is read
// from disk as the views read it, turned into sort values for every
// instrument of two markets (one code fills its whole field) and into the
// nine ranking panes; the hidden list and the pinyin table are read and
// matched against every instrument.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzMarkets.h"
#include "TempInstallTree.h"
#include "market/ProfileAccess.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "platform/files/SaveFile.h"
#include "platform/windows/TestDriver.h"
#include "quotes/PinyinMatch.h"
#include "quotes/RankingPanes.h"
#include "quotes/RowSorts.h"
#include "quotes/SortSnapshot.h"

namespace {

struct Environment {
  platform::TestDriver driver;
  fixtures::TempInstallTree tree;
  Environment() { setenv("TMPDIR", tree.path("").c_str(), 1); }
};

// The next [length u16][bytes] part; what is left when the input runs out.
std::string_view TakePart(const std::uint8_t* data, std::size_t size, std::size_t& at) {
  if (at + 2 > size) {
    at = size;
    return {};
  }
  std::size_t length = data[at] | static_cast<std::size_t>(data[at + 1]) << 8;
  at += 2;
  if (length > size - at) length = size - at;
  const std::string_view part(reinterpret_cast<const char*>(data + at), length);
  at += length;
  return part;
}

std::string_view NameOf(const STKNAME& n) { return {n.name, strnlen(n.name, sizeof n.name)}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Environment env;
  fuzzing::ResetMarkets(env.tree);
  if (TDataIO::InitMarkets(true, 0) != 1) return 0;
  std::size_t at = 0;
  const std::string_view answer = TakePart(data, size, at);
  const std::string_view hidden = TakePart(data, size, at);
  const std::string_view settings = TakePart(data, size, at);
  const int sortByte = at < size ? data[at++] : 10;
  const int column = sortByte % 64, direction = sortByte >> 6 & 1;
  const int type = at < size ? data[at++] % 8 : 1;
  const int rowsPerPane = at < size ? data[at++] : 20;

  // Every instrument of both markets, in market order.
  std::vector<ReportRow> rows;
  std::vector<STKPTR> members;
  for (int m = 0; m < TDataIO::MarketCount(); ++m) {
    TMarketData* market = TDataIO::Market(m);
    for (int i = 0; market != nullptr && i < market->Count(); ++i) {
      rows.push_back(ReportRow{static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(market->GetClass(i)),
                               static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(rows.size()), 0, 0});
      members.push_back(STKPTR(static_cast<std::uint8_t>(m), 0, static_cast<std::uint16_t>(i)));
    }
  }
  const int count = static_cast<int>(rows.size());

  // The answer as the views read it: from its file, at most what its records can fill.
  const std::string file = env.tree.path("7.tmp");
  if (!platform::SaveFileContents(file, std::string(answer))) return 0;
  const std::size_t limit = static_cast<std::size_t>(count) * 15 + 15;
  const std::vector<std::uint8_t> bytes = ReadAnswerFile(file, limit);
  if (bytes.size() > limit ||
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) != answer.substr(0, bytes.size()))
    __builtin_trap();

  std::vector<double> values(static_cast<std::size_t>(count));
  const bool sorted = SnapshotValues(bytes.data(), bytes.size(), column, direction, rows.data(), count, values.data());
  if (sorted == IsSkippedSnapshotColumn(column)) __builtin_trap();
  SortRowsByValue(rows.data(), values.data(), count, direction);

  if (RankingAnswerValues(type, bytes.data(), bytes.size(), members.data(), count, values.data())) {
    for (int pane = 0; pane < kRankingPaneCount; ++pane) {
      std::vector<STKPTR> list = members;
      std::vector<double> paneValues = values;
      const std::vector<RankingItem> items = BuildRankingPane(pane, list.data(), paneValues.data(), count, rowsPerPane);
      if (static_cast<int>(items.size()) != RankingTopCount(count, rowsPerPane)) __builtin_trap();
      for (const RankingItem& item : items) {
        if (strnlen(item.name, sizeof item.name) == sizeof item.name) __builtin_trap();
      }
    }
  }

  // The hidden list of a block, read as the quote list reads it.
  const std::string hideFile = UserFile("HideCode.ini");
  const std::string settingsFile = env.tree.path("cfg/SETTING.INI");
  if (!platform::SaveFileContents(hideFile, std::string(hidden)) ||
      !platform::SaveFileContents(settingsFile, std::string(settings)))
    return 0;
  const std::string list = mkt::ProfileString(hideFile, "Hide", "IF", "", 4095);
  if (list.size() > 4095) __builtin_trap();
  const PinyinTable table = LoadPinyinTable(settingsFile);
  for (const auto& letter : table.level2) {
    for (std::uint16_t unit : letter) {
      if (unit != 0 && ((unit >> 8) < 0xA0 || (unit & 0xFF) < 0xA0)) __builtin_trap();
    }
  }
  const std::string typed(list.substr(0, 16));
  for (const STKPTR& s : members) {
    const STKNAME* n = TDataIO::GetNameRecord(s.Value());
    if (n == nullptr) continue;
    if (IsHiddenCode(list, CodeOf(*n)) && list.find(CodeOf(*n)) == std::string::npos) __builtin_trap();
    PinyinInitialsMatch(NameOf(*n), typed, table);
    PinyinInitialsMatch(std::string_view(settings).substr(0, 64), CodeOf(*n), table);
    CandidateMatches(CodeOf(*n), NameOf(*n), typed, table);
  }
  return 0;
}
