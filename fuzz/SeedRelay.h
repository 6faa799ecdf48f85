// A recording relay between the terminal's client code and a real server on
// a loopback port: each connection it accepts is carried to the server, and
// what the server sends back is kept per connection, so the seed writer can
// cut real replies into a fuzz target's input form.
#pragma once

#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace seeds {

class Relay {
 public:
  explicit Relay(std::uint16_t serverPort) : serverPort_(serverPort) {
    listener_ = fuzzing::ListenOnLoopback(&port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~Relay() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);  // wakes the thread's wait at once
    thread_.join();
    for (const Pair& p : pairs_) {
      ::close(p.client);
      ::close(p.server);
    }
    ::close(listener_);
  }
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  unsigned Port() const { return port_; }

  // What the server sent on the n-th connection so far (empty before it exists).
  std::string Received(std::size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    return n < received_.size() ? received_[n] : std::string();
  }
  std::size_t Connections() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_.size();
  }
  // Waits until the n-th connection has had nothing new for quietMs (at most 10 s).
  void WaitQuiet(std::size_t n, int quietMs = 300) {
    std::size_t last = Received(n).size();
    auto since = std::chrono::steady_clock::now();
    const auto deadline = since + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const std::size_t now = Received(n).size();
      if (now != last) {
        last = now;
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(quietMs)) {
        return;
      }
    }
  }

 private:
  struct Pair {
    int client;
    int server;
    std::size_t index;
  };

  static void SendAll(int fd, const char* data, std::size_t size) {
    for (std::size_t sent = 0; sent < size;) {
      const ssize_t k = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
      if (k <= 0) return;
      sent += static_cast<std::size_t>(k);
    }
  }

  void accept() {
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(serverPort_);
    if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(server);
      ::close(client);
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    pairs_.push_back({client, server, received_.size()});
    received_.emplace_back();
  }

  void serve() {
    while (!stop_) {
      std::vector<pollfd> watched{{listener_, POLLIN, 0}};
      for (const Pair& p : pairs_) {
        watched.push_back({p.client, POLLIN, 0});
        watched.push_back({p.server, POLLIN, 0});
      }
      if (::poll(watched.data(), watched.size(), 20) <= 0) continue;
      const std::size_t pairs = pairs_.size();
      for (std::size_t i = 0; i < pairs; ++i) {
        Pair& p = pairs_[i];
        char buffer[65536];
        if (p.client >= 0 && watched[1 + 2 * i].revents != 0) {
          const ssize_t k = ::recv(p.client, buffer, sizeof buffer, MSG_DONTWAIT);
          if (k > 0) {
            SendAll(p.server, buffer, static_cast<std::size_t>(k));
          } else if (k == 0) {
            ::shutdown(p.server, SHUT_WR);
            ::close(p.client);
            p.client = -1;
          }
        }
        if (p.server >= 0 && watched[2 + 2 * i].revents != 0) {
          const ssize_t k = ::recv(p.server, buffer, sizeof buffer, MSG_DONTWAIT);
          if (k > 0) {
            {
              std::lock_guard<std::mutex> lock(mutex_);
              received_[p.index].append(buffer, static_cast<std::size_t>(k));
            }
            if (p.client >= 0) SendAll(p.client, buffer, static_cast<std::size_t>(k));
          } else if (k == 0) {
            if (p.client >= 0) ::shutdown(p.client, SHUT_WR);
            ::close(p.server);
            p.server = -1;
          }
        }
      }
      // Closed ends are polled no more (a negative descriptor is skipped).
      if ((watched[0].revents & POLLIN) != 0) accept();
    }
  }

  std::uint16_t serverPort_;
  int listener_ = -1;
  unsigned port_ = 0;
  std::vector<Pair> pairs_;  // the relay thread's alone
  std::mutex mutex_;
  std::vector<std::string> received_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A packet the server sent: its head's fields and its body as sent.
struct Packet {
  std::uint8_t magic = 0;
  std::uint8_t type = 0;
  std::uint16_t count = 0;
  std::uint16_t index = 0;
  std::uint8_t compressed = 0;
  std::string body;
};

// The whole packets of a stream of 10-byte heads and their bodies.
inline std::vector<Packet> SplitPackets(const std::string& stream) {
  std::vector<Packet> out;
  std::size_t at = 0;
  auto u16 = [&](std::size_t i) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(stream[i]) | static_cast<std::uint8_t>(stream[i + 1])
                                                                                 << 8);
  };
  while (at + 10 <= stream.size()) {
    Packet p;
    p.magic = static_cast<std::uint8_t>(stream[at]);
    p.type = static_cast<std::uint8_t>(stream[at + 1]);
    p.count = u16(at + 2);
    p.index = u16(at + 4);
    const std::size_t length = u16(at + 6);
    p.compressed = static_cast<std::uint8_t>(stream[at + 8]);
    if (at + 10 + length > stream.size()) break;
    p.body = stream.substr(at + 10, length);
    out.push_back(std::move(p));
    at += 10 + length;
  }
  return out;
}

}  // namespace seeds
