// What a client gives the packet codec: how its bodies are decompressed and
// where the packets go. Called on the GUI thread, from inside the codec.
#pragma once

#include "net/PacketHead.h"

class PacketHandler {
 public:
  virtual ~PacketHandler() = default;

  // Every header that passed the checks, before its body is looked at.
  virtual void OnPacketHead(const PKTHEAD& head) {}

  // Decompresses one body into out[0, capacity); returns the plain length, or
  // -1 when it cannot be decoded (the connection is then dropped).
  virtual int DecompressBody(const BYTE* body, int length, BYTE* out, int capacity) = 0;

  // One plain body. A negative result is fatal for the connection. The handler
  // may close the connection from here (the codec is then reset and stops).
  virtual int OnPacket(const PKTHEAD& head, const BYTE* body, int length) = 0;
};
