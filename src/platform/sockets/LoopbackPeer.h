// Who is at the other end of a loopback connection. A listener that takes a
// line from a library loaded into this program accepts only a peer socket
// held by this very process: another local program, of this user or any
// other, is turned away. Linux: the kernel's TCP table and the process's
// descriptor list under /proc. Any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/sockets/WinSock.h"

namespace platform {

// True when the accepted connection's peer is a socket of this process.
bool LoopbackPeerInThisProcess(SOCKET accepted);

// The inode of the socket bound to 127.0.0.1:localPort and connected to
// 127.0.0.1:remotePort in a text of /proc/net/tcp's layout; false when the
// table lists no such socket.
bool LoopbackTcpInode(std::string_view table, std::uint16_t localPort, std::uint16_t remotePort, unsigned long* inode);

}  // namespace platform
