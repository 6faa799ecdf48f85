/*
 * Stores the drawn lines of many charts in one file: a magic, a record count at byte 4, then
 * fixed-size records. Loading keeps the records whose period, market and code match the chart and
 * whose pane name it shows, and turns them into line objects. Saving reads the whole file, swaps
 * out just those records and writes everything back, so the two paths must agree on which records
 * belong to a chart. A failed read stops a save, since rewriting would drop the other charts'
 * records.
 */
#include "kline/LineRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/TextHelpers.h"
#include "market/UtilSettings.h"
#include "platform/files/FileApi.h"
#include "platform/files/SaveFile.h"

namespace {

// A font taller than this is not a text a trader wrote; such a record keeps the default.
constexpr std::int32_t kMaxFontHeight = 500;

// Bounded by the width, so a field filled to its last byte without a NUL is still readable.
std::string_view Field(const char* field, std::size_t width) { return std::string_view(field, strnlen(field, width)); }

// Folds only the letters a to z and ignores the locale: "vol" equals "VOL".
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

template <std::size_t N>
void Put(char (&field)[N], std::string_view text) {
  // Clears the rest of the field and leaves at least one NUL: 20 characters put into 16 bytes keep
  // the first 15.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

template <std::size_t N>
void Terminate(char (&field)[N]) {
  field[N - 1] = '\0';
}

// Keeps the bytes of a file of another format beside it, then removes it.
void SetAside(const std::string& path) {
  platform::CopyFilePath(path, path + ".bad", false);
  platform::DeleteFilePath(path);
}

LKEEPER RecordOf(const LineChart& chart, const TLine& line) {
  LKEEPER r;
  // Zeroes padding and unused parts too, as the record is written to the file as raw bytes. A
  // one-anchor line files 0 for its second time and price.
  std::memset(&r, 0, sizeof r);
  const int pane = line.context.pane;
  // Panes are filed by name, not by number, so a line follows its indicator when the pane order
  // changes.
  if (pane >= 0 && pane < static_cast<int>(chart.paneNames.size())) Put(r.pane, chart.paneNames[pane]);
  r.period = chart.period;
  Put(r.market, chart.market);
  PutCodeField(r.code, chart.code);
  r.kind = line.kind;
  for (int i = 0; i < line.anchorCount && i < 2; ++i) {
    r.time[i] = line.anchors[i].time;
    r.price[i] = line.anchors[i].price;
  }
  std::memcpy(r.text, line.text, sizeof r.text);
  r.text[sizeof r.text - 1] = '\0';
  r.fontHeight = line.fontHeight;
  r.colour = line.colour;
  r.style = line.style;
  std::memcpy(r.fontName, line.fontName, sizeof r.fontName);
  r.fontName[sizeof r.fontName - 1] = '\0';
  return r;
}

// The chart replaces a record when it belongs to it and shows its pane: only
// such records were loaded, so only they are in its list.
bool Replaced(const LineChart& chart, const LKEEPER& r) { return chart.Owns(r) && chart.PaneOf(r) >= 0; }

bool WriteRecords(const std::string& path, const std::vector<LKEEPER>& records) {
  char head[8];
  std::memcpy(head, kLineFileMagic, sizeof kLineFileMagic);
  const auto count = static_cast<std::uint32_t>(records.size());
  std::memcpy(head + 4, &count, sizeof count);
  platform::SaveFile file(path);
  // Each step runs only if the one before succeeded, so a failed write never reaches commit.
  return file.open() && file.write(head, sizeof head) &&
         (records.empty() || file.write(records.data(), records.size() * sizeof(LKEEPER))) && file.commit();
}

}  // namespace

bool LineChart::Owns(const LKEEPER& r) const {
  return r.period == period && SameNoCase(Field(r.market, sizeof r.market), market) &&
         SameNoCase(CodeFieldText(r.code, sizeof r.code), code);
}

// When two panes carry the same name, the first one gets the line.
int LineChart::PaneOf(const LKEEPER& r) const {
  const std::string_view name = Field(r.pane, sizeof r.pane);
  for (std::size_t i = 0; i < paneNames.size(); ++i)
    if (SameNoCase(name, paneNames[i])) return static_cast<int>(i);
  return -1;
}

std::string LineFilePath() { return UserFile("linerec.dat"); }

LineFileRead ReadLineRecords(const std::string& path, std::vector<LKEEPER>* records) {
  records->clear();
  if (!platform::FileExists(path)) return LineFileRead::kMissing;
  platform::FileHandle fd = platform::OpenFile(path, platform::kFileRead, platform::OpenDisposition::kOpenExisting);
  if (fd == platform::kNoFile) return LineFileRead::kFailed;
  char head[8];
  const std::int64_t size = platform::FileSize(fd);
  const std::int64_t gotHead = platform::ReadAll(fd, head, sizeof head);
  if (gotHead < 0 || size < 0) {
    platform::CloseFileHandle(fd);
    return LineFileRead::kFailed;
  }
  // A file shorter than the header, even an empty one, also counts as another format.
  if (gotHead != static_cast<std::int64_t>(sizeof head) ||
      std::memcmp(head, kLineFileMagic, sizeof kLineFileMagic) != 0) {
    platform::CloseFileHandle(fd);
    return LineFileRead::kOtherFormat;
  }
  std::uint32_t count;
  std::memcpy(&count, head + 4, sizeof count);
  // The count is only a claim: no more records than the file holds whole.
  const std::uint64_t present = size > 8 ? static_cast<std::uint64_t>(size - 8) / kLineRecordBytes : 0;
  // With a count of 1000 in a file that holds three and a half records, 3 are read; a damaged
  // count cannot force a huge allocation.
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, present));
  records->resize(wanted);
  // Reads straight into the structs, so sizeof(LKEEPER) must equal kLineRecordBytes; the writer
  // uses the former, this reader the latter.
  const std::int64_t got = wanted ? platform::ReadAll(fd, records->data(), wanted * kLineRecordBytes) : 0;
  platform::CloseFileHandle(fd);
  if (got < 0) {
    records->clear();
    return LineFileRead::kFailed;
  }
  // A short read keeps the whole records and drops a partial last one.
  records->resize(static_cast<std::size_t>(got) / kLineRecordBytes);
  // Damaged text fields may lack a terminator, and text and font name are later copied whole into
  // line objects.
  for (LKEEPER& r : *records) {
    Terminate(r.pane);
    Terminate(r.market);
    Terminate(r.text);
    Terminate(r.fontName);
  }
  return LineFileRead::kRead;
}

void ReplaceChartRecords(std::vector<LKEEPER>* records, const LineChart& chart,
                         const std::vector<std::unique_ptr<TLine>>& lines) {
  // Old records go before the new ones are added, or the new ones would match and be removed as
  // well. Records of other charts, and of panes this chart does not show now, stay in the file.
  records->erase(
      std::remove_if(records->begin(), records->end(), [&chart](const LKEEPER& r) { return Replaced(chart, r); }),
      records->end());
  for (const auto& line : lines)
    if (line) records->push_back(RecordOf(chart, *line));
}

bool SaveDrawnLines(const std::string& path, const LineChart& chart, const std::vector<std::unique_ptr<TLine>>& lines) {
  std::vector<LKEEPER> records;
  const LineFileRead read = ReadLineRecords(path, &records);
  // Leaves the file untouched, as its records are unknown at this point.
  if (read == LineFileRead::kFailed) return false;
  if (read == LineFileRead::kOtherFormat) SetAside(path);
  // With no earlier records and no lines to store, no file is created.
  if (read != LineFileRead::kRead && lines.empty()) return true;
  ReplaceChartRecords(&records, chart, lines);
  return WriteRecords(path, records);
}

// An empty list removes the chart's records on its shown panes and adds none.
bool PurgeDrawnLines(const std::string& path, const LineChart& chart) { return SaveDrawnLines(path, chart, {}); }

// A missing, unreadable or foreign file gives an empty list; the caller cannot tell which it was.
std::vector<LKEEPER> ReadFiledRecords(const std::string& path) {
  std::vector<LKEEPER> records;
  const LineFileRead read = ReadLineRecords(path, &records);
  if (read == LineFileRead::kOtherFormat) SetAside(path);
  if (read != LineFileRead::kRead) records.clear();
  return records;
}

std::vector<std::unique_ptr<TLine>> LoadDrawnLines(const std::string& path, const LineChart& chart) {
  return LinesOfRecords(ReadFiledRecords(path), chart);
}

std::vector<std::unique_ptr<TLine>> LinesOfRecords(const std::vector<LKEEPER>& records, const LineChart& chart) {
  std::vector<std::unique_ptr<TLine>> lines;
  for (const LKEEPER& r : records) {
    if (!chart.Owns(r)) continue;
    const int pane = chart.PaneOf(r);
    if (pane < 0) continue;
    // Checked after the ownership tests, so other charts' records do not use up the limit.
    if (static_cast<int>(lines.size()) >= kMaxLines) break;
    // Both prices are tested, even for a one-anchor kind. NaN or infinity from a damaged record
    // would spoil later price arithmetic.
    if (!std::isfinite(r.price[0]) || !std::isfinite(r.price[1])) continue;
    std::unique_ptr<TLine> line = CreateLineByType(r.kind);
    // A kind for which no object is made is skipped, and the rest still load.
    if (!line) continue;
    line->context.pane = pane;
    line->colour = r.colour;
    line->state = 1;
    if (line->kind == kLineText) {
      std::memcpy(line->text, r.text, sizeof line->text);
      line->fontHeight = std::abs(r.fontHeight) <= kMaxFontHeight ? r.fontHeight : 15;
      line->style = r.style;
      std::memcpy(line->fontName, r.fontName, sizeof line->fontName);
      // The extent is not filed, so it is measured again once text and font are in place.
      line->MeasureText();
    }
    for (int i = 0; i < line->anchorCount; ++i) {
      line->anchors[i].time = r.time[i];
      line->anchors[i].price = r.price[i];
      line->anchors[i].state = kPointFixed;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}
