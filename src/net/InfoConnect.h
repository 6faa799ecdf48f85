// The connection paths of the quote-service clients: direct, through a SOCKS5,
// SOCKS4 or HTTP CONNECT proxy, or through the relay, each with its result
// codes and the texts the user is shown. Shared by the information client and
// the real-time client; blocking, on the thread that logs in.
//
// Every blocking step (connect, each send and each read of a handshake) is
// bounded by NetTimeoutMs(); a silent peer fails the step like a dropped one.
#pragma once

#include <string>

class ESock;

enum ConnectResult { kConnected = 0, kConnectFailed = 1, kHandshakeNetError = 2, kHandshakeRefused = 3 };
enum ProxyType { kProxySocks5 = 1, kProxySocks4 = 2, kProxyHttp = 3 };

// Connects the created socket to host:port by the configured path (user
// SERVER.INI [ProxyServer], .\server.ini [Server] GC/GCPort). On failure the
// reason is in message (GBK) and the socket may have been closed.
int ConnectServer(ESock& sock, const char* host, unsigned port, std::string& message);
// Connects to the configured proxy and asks it for host:port.
int ConnectViaProxy(ESock& sock, const char* host, unsigned port, int proxyType, std::string& message);

// Base64 of RFC 4648 on one line, with "=" fill.
std::string Base64Encode(const std::string& bytes);
// True for a dotted IPv4 address ("127.0.0.1").
bool IsDottedIpv4(const char* host);
// Resolves a host name to its dotted IPv4 form, waiting at most ms (a dotted
// address is taken as it is). False when it cannot be resolved in time.
bool ResolveWithin(const std::string& host, int ms, std::string* dotted);
// Bounds every blocking send, connect and receive of the socket by ms.
bool SetSocketTimeouts(ESock& sock, int ms);
