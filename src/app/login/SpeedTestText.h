// The lines of the login dialog's server speed test: the display name padded
// to a column, then the state of the test or the measured time and its grade.
#pragma once

#include <string>

namespace app {

// A ping counted as failed.
inline constexpr int kFailedPingMs = 2000;

// The column width: 27, or 25 when the list has more than 5 lines (room for
// the scroll bar).
inline int SpeedColumn(int lines) { return lines > 5 ? 25 : 27; }
// Texts are GBK; widths count GBK bytes, as the list's fixed-pitch font does.
std::string SpeedTestingLine(const std::string& name, int column);
std::string SpeedResultLine(const std::string& name, int averageMs, int column);
// The average of three echoes (a failed one, -1, counts kFailedPingMs).
int AveragePing(int a, int b, int c);

}  // namespace app
