// Stand-in peers on 127.0.0.1 for the network utilities' tests: an HTTP
// server answering each connection with a canned reply, and an SNTP server
// answering one request with timestamps set off by a chosen offset.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

inline int BindLoopback(int type, std::uint16_t* port) {
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  *port = ntohs(a.sin_port);
  return fd;
}

// Serves `connections` connections: reads each request to its blank line,
// then sends the reply's pieces one write each and closes.
class HttpResponder {
 public:
  HttpResponder(std::vector<std::string> pieces, int connections = 1) : pieces_(std::move(pieces)) {
    fd_ = BindLoopback(SOCK_STREAM, &port_);
    ::listen(fd_, 4);
    thread_ = std::thread([this, connections] {
      for (int i = 0; i < connections; ++i) {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
          const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
          if (n <= 0) break;
          request.append(buffer, static_cast<std::size_t>(n));
        }
        {
          std::lock_guard lock(mu_);
          requests_.push_back(request);
        }
        for (const std::string& piece : pieces_) ::send(c, piece.data(), piece.size(), MSG_NOSIGNAL);
        ::close(c);
      }
    });
  }
  ~HttpResponder() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }
  std::string hostPort() const { return "127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> requests() {
    std::lock_guard lock(mu_);
    return requests_;
  }

 private:
  std::vector<std::string> pieces_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::vector<std::string> requests_;
};

// Answers one SNTP request: build(request) returns the reply bytes (empty:
// no reply at all).
class SntpResponder {
 public:
  using Build = std::function<std::string(const std::string& request)>;
  explicit SntpResponder(Build build) : build_(std::move(build)) {
    fd_ = BindLoopback(SOCK_DGRAM, &port_);
    thread_ = std::thread([this] {
      char buffer[512];
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n <= 0) return;
      const std::string reply = build_(std::string(buffer, static_cast<std::size_t>(n)));
      if (!reply.empty()) ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
    });
  }
  ~SntpResponder() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }

 private:
  Build build_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace loopback
