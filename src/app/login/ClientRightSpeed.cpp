// The login dialog's server speed test: one thread per server pings it three
// times and posts the average; each answer rewrites the server's line.
#include "app/login/SpeedTestText.h"
#include "app/login/TClientRight.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/WinApi.h"

namespace app {

void TClientRight::Button5Click() {
  if (speedPending_ > 0 || serverCount_ == 0) return;
  speedPending_ = serverCount_;
  speedBest_ = kFailedPingMs;
  speedBestIndex_ = SelectedIndex();
  const int column = SpeedColumn(ListBox1->count());
  for (int i = 0; i < serverCount_; ++i)
    ListBox1->item(i)->setText(
        platform::QStringFromGbk(SpeedTestingLine(servers_[static_cast<std::size_t>(i)].name, column)));
  const HWND dialog = Handle();
  for (int i = 0; i < serverCount_; ++i) {
    const ServerEntry& e = servers_[static_cast<std::size_t>(i)];
    // Each thread owns its host, its port and its copy of the ping.
    std::thread([dialog, i, ping = Ping, host = std::string(e.address), port = e.port] {
      const auto id = static_cast<std::uint16_t>(100 + i);
      const int average = AveragePing(ping(host, id, port), ping(host, id, port), ping(host, id, port));
      PostMessage(dialog, UM_SPEED_RESULT, static_cast<WPARAM>(average), static_cast<LPARAM>(i));
    }).detach();
  }
}

void TClientRight::SpeedResult(int averageMs, int index) {
  if (speedPending_ == 0 || index < 0 || index >= serverCount_) return;
  const int column = SpeedColumn(ListBox1->count());
  ListBox1->item(index)->setText(
      platform::QStringFromGbk(SpeedResultLine(servers_[static_cast<std::size_t>(index)].name, averageMs, column)));
  if (averageMs < speedBest_) {
    speedBest_ = averageMs;
    speedBestIndex_ = index;
  }
  if (--speedPending_ == 0 && speedBestIndex_ >= 0) ListBox1->setCurrentRow(speedBestIndex_);
}

}  // namespace app
