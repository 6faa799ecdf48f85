/*
 * Tells whether the far end of an accepted loopback connection belongs to this same process. The
 * connection's two port numbers pick out the peer's row in the kernel's TCP table, and that row's
 * inode is then looked for among the process's own descriptors. A failure at any step counts as
 * no, so true needs a positive match.
 */
#include "platform/sockets/LoopbackPeer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/sockets/SocketTable.h"

namespace platform {

namespace {

std::string ReadProcText(const char* path) {
  std::string text;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    // End of file and a read error both end the loop and keep what was read; the size test stops a
    // text that has passed 16 MiB.
    if (n <= 0 || text.size() > (16u << 20)) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// Whether one of this process's descriptors is the socket with the inode.
bool ProcessHoldsSocket(unsigned long inode) {
  char wanted[48];
  std::snprintf(wanted, sizeof wanted, "socket:[%lu]", inode);
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return false;
  bool found = false;
  while (!found) {
    const dirent* e = ::readdir(dir);
    if (e == nullptr) break;
    // readlinkat adds no terminator, so the buffer starts zeroed and its last byte is held back.
    char link[64] = {};
    if (::readlinkat(::dirfd(dir), e->d_name, link, sizeof link - 1) > 0) found = std::strcmp(link, wanted) == 0;
  }
  ::closedir(dir);
  return found;
}

}  // namespace

bool LoopbackTcpInode(std::string_view table, std::uint16_t localPort, std::uint16_t remotePort, unsigned long* inode) {
  // "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode"
  char local[16], remote[16];
  // The table prints the address as a little-endian word in hexadecimal and the port as its plain
  // value: port 8080 gives 0100007F:1F90.
  std::snprintf(local, sizeof local, "0100007F:%04X", unsigned(localPort));
  std::snprintf(remote, sizeof remote, "0100007F:%04X", unsigned(remotePort));
  std::size_t start = table.find('\n');  // the heading
  while (start != std::string_view::npos && start + 1 < table.size()) {
    const std::size_t end = table.find('\n', start + 1);
    const std::string line(table.substr(start + 1, end == std::string_view::npos ? end : end - start - 1));
    start = end;
    char l[64] = {}, r[64] = {};
    unsigned long node = 0;
    // Only the two addresses and the inode are stored, so a result of 3 marks a complete row.
    if (std::sscanf(line.c_str(), " %*[0-9]: %63s %63s %*s %*s %*s %*s %*u %*d %lu", l, r, &node) != 3) continue;
    if (strcasecmp(l, local) == 0 && strcasecmp(r, remote) == 0) {
      *inode = node;
      return true;
    }
  }
  return false;
}

bool LoopbackPeerInThisProcess(SOCKET accepted) {
  const std::shared_ptr<SocketEntry> entry = SocketTable::Instance().Find(accepted);
  if (!entry) return false;
  sockaddr_in self{}, peer{};
  socklen_t length = sizeof self;
  if (::getsockname(entry->fd, reinterpret_cast<sockaddr*>(&self), &length) != 0) return false;
  length = sizeof peer;
  if (::getpeername(entry->fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
  if (peer.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) return false;
  // The peer's own socket: bound to the peer's port, connected to ours.
  unsigned long inode = 0;
  // The peer's row has the peer's port first: with our end on 5000 and the client on 40000, this
  // looks for local 9C40 and remote 1388, not for the accepted socket's own row.
  if (!LoopbackTcpInode(ReadProcText("/proc/net/tcp"), ntohs(peer.sin_port), ntohs(self.sin_port), &inode))
    return false;
  // Inode 0 names no open socket, so it can never prove ownership.
  return inode != 0 && ProcessHoldsSocket(inode);
}

}  // namespace platform
