// The drawn-line file "linerec.dat": every chart's drawn objects in one
// per-user file, one 356-byte record per object, found by market folder,
// code (both without regard to case), period and pane indicator name.
// A save rewrites the whole file through the crash-safe save transaction, so
// a crash leaves the old file or the new one, never a part. GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kline/DrawLine.h"

inline constexpr std::size_t kLineRecordBytes = 356;
inline constexpr char kLineFileMagic[4] = {'K', 'S', 'L', '6'};

#pragma pack(push, 1)
struct LKEEPER {
  char pane[16];  // indicator of the object's pane
  std::int32_t period;
  char market[9];  // data-folder name of the market
  char code[7];    // zero-padded; a 7-byte code has no terminator
  std::uint16_t kind;
  std::uint32_t time[2];
  std::uint8_t unused[2];
  float price[2];
  char text[256];
  std::int32_t fontHeight;
  std::uint32_t colour;
  std::int32_t style;
  char fontName[32];
};
#pragma pack(pop)
static_assert(sizeof(LKEEPER) == kLineRecordBytes);

// The chart whose records are read or written.
struct LineChart {
  std::string market;  // data-folder name
  std::string code;
  std::int32_t period = 0;
  std::vector<std::string> paneNames;  // the indicator shown in each pane

  bool Owns(const LKEEPER& record) const;
  // The first pane showing the record's indicator, -1 when none does.
  int PaneOf(const LKEEPER& record) const;
};

// "%slinerec.dat" in the user's folder.
std::string LineFilePath();

// Replaces the chart's records of its shown panes by `lines` (in list order,
// after every other record). Records of panes the chart does not show stay.
// False, with the file untouched, when the file could not be read: a save
// never writes over records it has not seen.
bool SaveDrawnLines(const std::string& path, const LineChart& chart, const std::vector<std::unique_ptr<TLine>>& lines);
// Removes the chart's records of its shown panes.
bool PurgeDrawnLines(const std::string& path, const LineChart& chart);
// The chart's objects (at most kMaxLines), done, with their anchors' time and
// price set and context.pane the pane they belong to; the caller gives them
// the pane geometry. A file of another format is set aside as "<path>.bad".
std::vector<std::unique_ptr<TLine>> LoadDrawnLines(const std::string& path, const LineChart& chart);

// The file's records as a load reads them: none when the file is missing or
// unreadable; a file of another format is set aside as LoadDrawnLines does.
std::vector<LKEEPER> ReadFiledRecords(const std::string& path);
// The chart's objects among `records`, as LoadDrawnLines gives them.
std::vector<std::unique_ptr<TLine>> LinesOfRecords(const std::vector<LKEEPER>& records, const LineChart& chart);
// What SaveDrawnLines does to the file's records, done to `records`.
void ReplaceChartRecords(std::vector<LKEEPER>* records, const LineChart& chart,
                         const std::vector<std::unique_ptr<TLine>>& lines);

enum class LineFileRead { kMissing, kOtherFormat, kFailed, kRead };
// Every whole record of the file (count bounded by the file's size, text
// fields terminated); records are only given for kRead.
LineFileRead ReadLineRecords(const std::string& path, std::vector<LKEEPER>* records);
