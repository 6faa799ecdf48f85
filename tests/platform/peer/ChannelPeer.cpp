// A second program for the cross-process channel test: opens its channel,
// says "ready" on standard output, answers the first message it gets to the
// sender (number + 1, wParam x 2, the data with " back") and exits.
#include <cstdio>

#include "platform/process/ProcessChannel.h"
#include "platform/windows/TestDriver.h"

int main() {
  platform::TestDriver driver;
  platform::ProcessChannel channel;
  if (!channel.IsOpen()) return 2;
  bool answered = false;
  channel.SetHandler([&](const platform::ChannelMessage& m) {
    answered = platform::SendToProcess(m.senderPid, m.msg + 1, m.wParam * 2, m.lParam, m.data + " back");
  });
  std::printf("ready\n");
  std::fflush(stdout);
  while (!answered) {
    if (!driver.WaitForWork(10'000)) return 3;
    driver.ProcessPending();
  }
  return 0;
}
