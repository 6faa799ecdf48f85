#include "quoteserver/ConnectionWorkers.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace quoteserver::test {
namespace {

struct SocketPair {
  int fd[2] = {-1, -1};
  SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd), 0); }
  ~SocketPair() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
};

// A worker blocked reading its descriptor and an accept loop blocked in poll
// must both come back from stop(), or a server could never shut down.
TEST(ConnectionWorkers, StopWakesTheAcceptLoopAndUnblocksWorkers) {
  SocketPair pair;
  ConnectionWorkers workers;
  ASSERT_TRUE(workers.open());
  std::atomic<bool> acceptWoken{false};
  workers.startAccepting([&] {
    pollfd p{workers.wakeFd(), POLLIN, 0};
    while (::poll(&p, 1, -1) <= 0) {
    }
    acceptWoken = workers.stopping();
  });
  std::atomic<long> workerRead{-1};
  const int fd = pair.fd[0];
  workers.spawn(fd, [&workers, &workerRead, fd] {
    char c;
    workerRead = ::recv(fd, &c, 1, 0);
    workers.untrack(fd);
  });
  workers.stop();
  EXPECT_TRUE(acceptWoken);
  EXPECT_EQ(workerRead, 0);  // shut down, not fed
  EXPECT_EQ(workers.wakeFd(), -1);
  workers.stop();  // the owner's destructor stops again
}

// An untracked descriptor may already be closed and its number reused, so
// stop() must leave it alone.
TEST(ConnectionWorkers, StopLeavesUntrackedDescriptorsAlone) {
  SocketPair pair;
  ConnectionWorkers workers;
  ASSERT_TRUE(workers.open());
  workers.track(pair.fd[0]);
  workers.untrack(pair.fd[0]);
  workers.stop();
  const char out = 'x';
  ASSERT_EQ(::send(pair.fd[1], &out, 1, MSG_NOSIGNAL), 1);
  char in = 0;
  EXPECT_EQ(::recv(pair.fd[0], &in, 1, 0), 1);
  EXPECT_EQ(in, 'x');
}

}  // namespace
}  // namespace quoteserver::test
