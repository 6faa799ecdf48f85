/*
 * Builds the speed test's list lines by padding the server's name to a column and adding a state
 * text, or the average from AveragePing with its grade.
 */
#include "app/login/SpeedTestText.h"

#include "platform/text/GbkCodec.h"

namespace app {
namespace {

// A name longer than the column is kept whole.
std::string Padded(const std::string& name, int column) {
  std::string line = name;
  if (static_cast<int>(line.size()) < column) line.append(static_cast<std::size_t>(column) - line.size(), ' ');
  return line;
}

int Counted(int ms) { return ms < 0 ? kFailedPingMs : ms; }

}  // namespace

std::string SpeedTestingLine(const std::string& name, int column) {
  return Padded(name, column) + platform::GBK("正在测试");
}

std::string SpeedResultLine(const std::string& name, int averageMs, int column) {
  if (averageMs >= kFailedPingMs) return Padded(name, column) + platform::GBK("测试失败");
  // The number ends at the column.
  const std::string number = std::to_string(averageMs);
  std::string line = name;
  // For 85 ms at column 27 the name is padded to 25 bytes and the digits take 26 and 27.
  const int room = column - static_cast<int>(number.size());
  if (static_cast<int>(line.size()) < room) line.append(static_cast<std::size_t>(room) - line.size(), ' ');
  const char* grade = averageMs < 50 ? "ms  很快" : averageMs < 100 ? "ms  一般" : "ms  较慢";
  return line + number + platform::GBK(grade);
}

// One failed echo raises the average but is no failure: 30, 30 and -1 give (30 + 30 + 2000) / 3 =
// 686.
int AveragePing(int a, int b, int c) { return (Counted(a) + Counted(b) + Counted(c)) / 3; }

}  // namespace app
