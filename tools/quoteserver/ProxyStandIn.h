// Stand-ins for the connection paths between the terminal and the service:
// SOCKS5 (with or without user and password), SOCKS4, HTTP CONNECT (answering
// 200, or 407 when credentials are missing, wrong or always refused) and the
// relay, which answers "HTTP/1.0 200 " and then pipes to the loopback port its
// CONNECT line names (port 80: the service port its first packet belongs to). They listen on loopback and connect only
// to loopback targets.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "quoteserver/ConnectionWorkers.h"

namespace quoteserver {

enum class ProxyKind { Socks5, Socks5Auth, Socks4, Http, Relay };

struct ProxyOptions {
  ProxyKind kind = ProxyKind::Socks5;
  std::string user;  // SOCKS5 with authentication, HTTP with credentials
  std::string password;
  bool refuse407 = false;         // HTTP: answer 407 to every request
  std::uint16_t relayTarget = 0;  // relay: the port a tunnel asking for port 80 reaches
  // Relay: when set, a port-80 tunnel goes where its first packet belongs, as
  // the client sends every connection to port 80 (address login and password
  // change: the address port; data login: the information port; live login:
  // the real-time port; anything else: relayTarget).
  std::uint16_t relayAddress = 0;
  std::uint16_t relayInfo = 0;
  std::uint16_t relayRealtime = 0;
};

class ProxyStandIn {
 public:
  explicit ProxyStandIn(ProxyOptions options) : options_(std::move(options)) {}
  ~ProxyStandIn();
  ProxyStandIn(const ProxyStandIn&) = delete;
  ProxyStandIn& operator=(const ProxyStandIn&) = delete;

  bool start(std::string* error = nullptr);
  void stop();
  std::uint16_t port() const { return port_; }
  // Tunnels opened so far.
  int tunnels() const { return tunnels_.load(); }

  static std::string base64(const std::string& text);

 private:
  void acceptLoop();
  void serve(int fd);
  int handshake(int fd);  // the connected target, or -1
  int socks5(int fd);
  int socks4(int fd);
  int http(int fd);
  int relay(int fd);
  int relayByFirstPacket(int fd);
  void pipe(int a, int b);

  ProxyOptions options_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<int> tunnels_{0};
  ConnectionWorkers workers_;
};

}  // namespace quoteserver
