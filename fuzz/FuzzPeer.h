// A server on a loopback port for the fuzz targets of blocking socket
// readers, written with plain POSIX calls: each connection it accepts gets
// the next of the replies it was given, then the end of the stream (its
// sending half shut). What the client sends is read and dropped. Connections
// stay open until the peer goes, so a reply is never cut by a reset.
#pragma once

#include "LoopbackListener.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace fuzzing {

class Peer {
 public:
  explicit Peer(std::vector<std::string> replies) : replies_(std::move(replies)) {
    listener_ = fuzzing::ListenOnLoopback(&port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~Peer() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);  // wakes the thread's wait at once
    thread_.join();
    for (int fd : connections_) ::close(fd);
    ::close(listener_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  unsigned Port() const { return port_; }

 private:
  void serve() {
    std::vector<pollfd> watched{{listener_, POLLIN, 0}};
    while (!stop_) {
      if (::poll(watched.data(), watched.size(), 20) <= 0) continue;
      for (std::size_t i = 1; i < watched.size(); ++i) {
        if (watched[i].revents == 0) continue;
        char sink[4096];
        if (::recv(watched[i].fd, sink, sizeof sink, MSG_DONTWAIT) <= 0) watched[i].fd = -1;  // poll skips it
      }
      if ((watched[0].revents & POLLIN) == 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      connections_.push_back(fd);
      const std::size_t n = connections_.size() - 1;
      const std::string& reply = n < replies_.size() ? replies_[n] : empty_;
      for (std::size_t sent = 0; sent < reply.size();) {
        const ssize_t k = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (k <= 0) break;
        sent += static_cast<std::size_t>(k);
      }
      ::shutdown(fd, SHUT_WR);
      watched.push_back({fd, POLLIN, 0});
    }
  }

  std::vector<std::string> replies_;
  const std::string empty_;
  std::vector<int> connections_;
  int listener_ = -1;
  unsigned port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Packets of the quote service from the input, until it runs out: each
// [type][count][index][body length u16][body], framed plain ('@', not
// compressed) as the service sends them; the framing itself has its own target.
inline std::string Packets(const std::uint8_t* data, std::size_t size, std::size_t& at, std::size_t most = 64) {
  std::string stream;
  for (std::size_t n = 0; n < most && at + 5 <= size; ++n) {
    const std::uint8_t type = data[at], count = data[at + 1], index = data[at + 2];
    std::size_t length = data[at + 3] | static_cast<std::size_t>(data[at + 4]) << 8;
    at += 5;
    if (length > size - at) length = size - at;
    if (length > 8182) length = 8182;  // the largest body a packet carries
    const char head[10] = {
        '@', static_cast<char>(type),          static_cast<char>(count),       0, static_cast<char>(index),
        0,   static_cast<char>(length & 0xFF), static_cast<char>(length >> 8), 0, 0};
    stream.append(head, sizeof head);
    stream.append(reinterpret_cast<const char*>(data + at), length);
    at += length;
  }
  return stream;
}

// The user's SERVER.INI lines that send the login's connections through the
// peer on `port`: the proxy kind (0 none, 1 SOCKS5, 2 SOCKS4, 3 HTTP) with a
// user and password, and the relay when asked for.
inline std::string ProxyLines(int kind, const std::string& port, bool relay) {
  return "[ProxyServer]\r\nUseProxy=" + std::to_string(kind) + "\r\nAddress=127.0.0.1\r\nPort=" + port +
         "\r\nCertUser=1\r\nUserName=pu\r\nPassword=pp\r\n" + (relay ? "GreenWay=1\r\n" : "");
}

}  // namespace fuzzing
