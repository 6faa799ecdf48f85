// The reference-line file RefLine.dat with the value axis. Input: one byte
// (bit 0: the instrument whose code fills its whole field; bit 1: the
// percent axis; bit 2: a reversed pane; bits 3-4: the pane's height; bits
// 5-6: the value range), then the file. The instrument's lines are loaded
// into an indicator, the value axis is laid out over them, and the lines are
// saved and loaded again and must come back the same.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzParts.h"
#include "formula/VxIndex.h"
#include "formulaui/IndexPane.h"
#include "kline/RefLineFile.h"
#include "platform/files/SaveFile.h"

namespace {

std::string Folder() {
  static const std::string path = fuzzing::MakeFolder("refline");
  return path;
}

bool SameLines(const CVxIndex& a, const CVxIndex& b) {
  if (a.refLineCount != b.refLineCount) return false;
  for (int i = 0; i < a.refLineCount; ++i) {
    if (std::memcmp(&a.refLines[i].value, &b.refLines[i].value, sizeof(double)) != 0 ||
        (a.refLines[i].decimals & 0xFF) != (b.refLines[i].decimals & 0xFF))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  const RefLineKey key{"fu", (mode & 1) ? "ABCDEFG" : "IF2603"};
  const std::string path = Folder() + "/RefLine.dat";
  if (!platform::SaveFileContents(path, std::string(reinterpret_cast<const char*>(data + 1), size - 1))) return 0;

  CVxIndex indicator;
  LoadRefLines(path, key, &indicator);
  if (indicator.refLineCount < 0 || indicator.refLineCount > kMaxIndexRefLines) __builtin_trap();

  // The value range: the lines' own, a fixed one, or one close around the first line.
  double low = 0, high = 100;
  const double first = indicator.refLineCount > 0 ? indicator.refLines[0].value : 1.0;
  switch (mode >> 5 & 3) {
    case 0:
      low = high = first;
      for (int i = 0; i < indicator.refLineCount; ++i) {
        low = std::min(low, indicator.refLines[i].value);
        high = std::max(high, indicator.refLines[i].value);
      }
      break;
    case 2:
      low = first * 0.99;
      high = first * 1.01;
      break;
    case 3:
      low = -std::abs(first);
      high = std::abs(first);
      break;
    default:
      break;
  }
  static const int kHeights[4] = {20, 60, 300, 1000};
  const RECT pane{0, 100, 400, 100 + kHeights[mode >> 3 & 3]};
  const bool percent = (mode & 2) != 0, reversed = (mode & 4) != 0;
  const int plot = pane.bottom - pane.top - PaneTitleHeight;
  for (const CVxIndex* lines : {static_cast<const CVxIndex*>(&indicator), static_cast<const CVxIndex*>(nullptr)}) {
    const std::vector<ScaleLabel> labels =
        IndexScaleLabels(lines, pane, low, high, first, percent ? 1 : 0, reversed, 1.0);
    if (static_cast<int>(labels.size()) > std::max(plot, 0) + kMaxIndexRefLines + 1) __builtin_trap();
  }

  if (!SaveRefLines(path, key, indicator)) return 0;
  CVxIndex again;
  LoadRefLines(path, key, &again);
  if (!SameLines(indicator, again)) __builtin_trap();
  return 0;
}
