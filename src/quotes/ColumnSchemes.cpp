/*
 * Parses, checks and writes the column lists and picks one for a block. LoadColumnTables fills a
 * whole table before handing it to Table(), so ColumnSchemes() returns either null or a table with
 * all its schemes settled. Every list passes through Settle, whichever source it came from, which
 * keeps ids and widths parallel. Saving does nothing before a load, and a load after
 * FreeColumnTables reads the files again.
 */
#include "quotes/ColumnSchemes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "market/ProfileAccess.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "platform/text/GbkCodec.h"
#include "quotes/ReportColumns.h"

namespace {

constexpr const char* kInstallSettings = "..\\cfg\\setting.ini";
constexpr const char* kDefaultIds = "0,9,1,3,6,10,11,7,24,8,4,5,12,13,21,2";
constexpr const char* kDefaultWidths = "8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8";
constexpr int kDefaultWidth = 8;

std::unique_ptr<ColumnSchemeTable>& Table() {
  static std::unique_ptr<ColumnSchemeTable> table;
  return table;
}

std::string UserSettings() { return UserFile("SETTING.INI"); }

std::string Section(int n) { return "TableDef" + std::to_string(n + 1); }

// Up to 64 comma-separated integers; an item that is no number reads as 0.
std::vector<int> ParseList(const std::string& text) {
  // An empty item between commas still counts, so later items keep their position: "8,,9" gives 8,
  // 0, 9. An empty item at the end is left out: "8," gives just 8.
  std::vector<int> out;
  std::size_t at = 0;
  while (at <= text.size() && out.size() < kMaxSchemeColumns) {
    const std::size_t comma = text.find(',', at);
    const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    if (item.empty() && comma == std::string::npos) break;
    out.push_back(std::atoi(item.c_str()));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

// The two arrays have no initialisers in the struct, so this gives each slot a defined value; the
// slots past the count stay -1 after Settle.
void Clear(ColumnScheme& s) {
  s.count = 0;
  std::fill(std::begin(s.ids), std::end(s.ids), -1);
  std::fill(std::begin(s.widths), std::end(s.widths), -1);
  s.sortColumn = 0;
  s.fixedCount = 0;
}

// A column list from a file is taken only as far as it makes sense: ids
// outside 0-58 are dropped (they would index the title table), a missing
// width becomes the default and the fixed count stays below the count.
void Settle(ColumnScheme& s, const std::vector<int>& ids, const std::vector<int>& widths, int count, int fixed) {
  int kept = 0;
  for (int i = 0; i < count && i < static_cast<int>(ids.size()); ++i) {
    // Reads at i but writes at kept, so a dropped id takes its width with it: ids 9, 99, 3 with
    // widths 8, 7, 6 become ids 9, 3 with widths 8, 6.
    if (!IsReportColumn(ids[static_cast<std::size_t>(i)])) continue;
    s.ids[kept] = ids[static_cast<std::size_t>(i)];
    const int w = i < static_cast<int>(widths.size()) ? widths[static_cast<std::size_t>(i)] : kDefaultWidth;
    s.widths[kept] = w > 0 ? w : kDefaultWidth;
    ++kept;
  }
  s.count = kept;
  // The inner max keeps the clamp range valid when no column was kept. With 4 columns kept, a
  // fixed count of 9 becomes 3, which leaves one column to scroll.
  s.fixedCount = std::clamp(fixed, 0, std::max(0, kept - 1));
}

void LoadScheme(ColumnScheme& s, int n, const PaneColumns& fallback) {
  Clear(s);
  const std::string section = Section(n);
  std::string source = UserSettings();
  int count = mkt::ProfileInt(source, section, "Count", 0);
  // A Count of zero or less means the file has no such scheme. The file chosen here then supplies
  // all the keys, so a scheme is not mixed from both files.
  if (count <= 0) {
    source = kInstallSettings;
    count = mkt::ProfileInt(source, section, "Count", 0);
  }
  if (count <= 0) {
    std::vector<int> ids;
    for (int i = 0; i < fallback.count && i < kMaxSchemeColumns && fallback.ids != nullptr; ++i)
      ids.push_back(fallback.ids[i]);
    // The pane supplies ids without widths; the empty width list makes Settle give each column the
    // default width.
    Settle(s, ids, {}, static_cast<int>(ids.size()), fallback.fixedCount);
    return;
  }
  count = std::min(count, kMaxSchemeColumns);
  const int fixed = mkt::ProfileInt(source, section, "FixedCol", 0);
  const std::vector<int> ids = ParseList(mkt::ProfileString(source, section, "Id", kDefaultIds, 255));
  const std::vector<int> widths = ParseList(mkt::ProfileString(source, section, "ColWidth", kDefaultWidths, 255));
  Settle(s, ids, widths, count, fixed);
}

std::string Joined(const std::int32_t* values, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    out += std::to_string(values[i]);
  }
  return out;
}

// The literal is UTF-8 and the record GBK, hence the conversion. Comparing one byte more than the
// text includes the terminating zero, so a longer name that merely starts the same does not match,
// and the size test keeps that byte inside the field.
bool NameIs(const BlockRecord& block, const char* utf8) {
  const std::string gbk = platform::GBK(utf8);
  return gbk.size() < sizeof block.name && std::memcmp(block.name, gbk.c_str(), gbk.size() + 1) == 0;
}

}  // namespace

ColumnSchemeTable* ColumnSchemes() { return Table().get(); }

void LoadColumnTables(const PaneColumns& fallback) {
  // Once a table exists, later callers' fallbacks are ignored and column changes made since the
  // load survive.
  if (Table()) return;
  std::unique_ptr<ColumnSchemeTable> table(new (std::nothrow) ColumnSchemeTable);
  if (!table) return;  // the next quote list tries again
  for (int n = 0; n < kSchemeCount; ++n) LoadScheme(table->schemes[n], n, fallback);
  Table() = std::move(table);
}

void SaveColumnTables() {
  const ColumnSchemeTable* table = Table().get();
  if (table == nullptr) return;
  const std::string file = UserSettings();
  for (int n = 0; n < kSchemeCount; ++n) {
    const ColumnScheme& s = table->schemes[n];
    // Joined reads this many entries, so the count is held within the arrays. A scheme without
    // columns is written with Count 0, which LoadScheme treats as absent and looks for in the
    // install-wide file.
    const int count = std::clamp(s.count, 0, kMaxSchemeColumns);
    const std::string section = Section(n);
    mkt::WriteProfileString(file, section, "ver", "1");
    mkt::WriteProfileString(file, section, "Count", std::to_string(count));
    mkt::WriteProfileString(file, section, "FixedCol", std::to_string(s.fixedCount));
    mkt::WriteProfileString(file, section, "Id", Joined(s.ids, count));
    mkt::WriteProfileString(file, section, "ColWidth", Joined(s.widths, count));
  }
}

void FreeColumnTables() { Table().reset(); }

int BlockMarketType(const BlockRecord* block) {
  if (block == nullptr || block->type >= kBlockSystem) return -1;
  if (block->market >= TDataIO::MarketCount()) return -1;
  return TDataIO::MarketRecord(block->market).type;
}

// The result indexes ColumnSchemeTable::schemes, while section names count from one: scheme 9 is
// stored as TableDef10. A null block has market type -1 and ends in the default case, so the cases
// that dereference the block are reached with a real one.
int ColumnSchemeForBlock(const BlockRecord* block) {
  const int type = BlockMarketType(block);
  switch (type) {
    case 8:
      return 7;
    case 6:
      return 4;
    case 1:
      return NameIs(*block, "沪深300") ? 10 : 1;
    case 2:
      return block->type == kBlockClass && NameIs(*block, "中金所") ? 9 : 0;
    case 3:
      return 2;
    case 4:
      return 3;
    case 7:
      return 5;
    default:
      return 6;
  }
}

// The entry is saved first because the shift overwrites its slot; memmove is needed as the ranges
// can overlap. Ids 5, 6, 7, 8 moved from 0 to 2 become 6, 7, 5, 8. The fixed count is a number of
// positions and stays, so a move across that border changes which columns are fixed.
void MoveSchemeColumn(ColumnScheme& s, int from, int to) {
  if (from < 0 || to < 0 || from >= s.count || to >= s.count || from == to) return;
  const int id = s.ids[from], width = s.widths[from];
  if (from < to) {
    std::memmove(&s.ids[from], &s.ids[from + 1], sizeof(s.ids[0]) * static_cast<std::size_t>(to - from));
    std::memmove(&s.widths[from], &s.widths[from + 1], sizeof(s.widths[0]) * static_cast<std::size_t>(to - from));
  } else {
    std::memmove(&s.ids[to + 1], &s.ids[to], sizeof(s.ids[0]) * static_cast<std::size_t>(from - to));
    std::memmove(&s.widths[to + 1], &s.widths[to], sizeof(s.widths[0]) * static_cast<std::size_t>(from - to));
  }
  s.ids[to] = id;
  s.widths[to] = width;
}
