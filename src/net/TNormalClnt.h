// The information connection to the quote service: requests go out as single
// packets through a 2048-byte send queue, replies come back as packets (often
// several per message) that are framed, decompressed and handed to the reply
// dispatcher.
//
// Two phases. While logging in and downloading at start-up the socket is
// blocking and the caller runs SendPacket / ReadHeader / ReadBody itself, each
// read bounded by a time-out. After ArmSelect the socket reports through the
// socket layer's window and everything goes through OnRead / OnWrite.
//
// Owns its socket (the ESock base), the framing codec with the receive and
// decompression buffers, the send queue and the LZW decoder. The blocking phase
// runs on the login thread before ArmSelect; afterwards GUI thread only.
#pragma once

#include <memory>

#include "net/ESock.h"
#include "net/LCompressLite.h"
#include "net/PacketCodec.h"
#include "net/PacketHandler.h"
#include "net/PacketSendQueue.h"

class InfoDispatcher;
struct REQITEM;

class TNormalClnt : public ESock, private PacketHandler {
 public:
  // Blocking reads give up after this long with no data from the server.
  static constexpr int kDefaultBlockingTimeoutMs = 15'000;

  // notifyWindow: the main window, told of a closed connection.
  TNormalClnt(HWND notifyWindow, InfoDispatcher& dispatcher);
  ~TNormalClnt() override;

  // Queues one request packet (count 1, index 0, plain) and sends the queue.
  // Returns the bytes the socket took, 0 when it would block, -1 when the
  // packet does not fit (body over 8182 bytes, queue full: nothing is queued)
  // or the send failed (the caller closes the connection).
  int SendPacket(BYTE type, const BYTE* body, int length);
  // Encodes the item (RequestEncoder) and sends it as SendPacket does; -1
  // also when the item cannot be encoded.
  int SendRequest(const REQITEM& item);
  // Queues a header-only packet of type 1 and sends the queue. False after the
  // connection was closed (no room for it, or a send error).
  bool SendHeartbeat();
  // Switches the socket to read, write and close notifications. On failure the
  // connection is closed.
  bool ArmSelect();

  // Consumes what the receive buffer holds; false on a bad header or a failed
  // decompression (the caller drops the connection).
  bool AnalyzeInfoHead();
  // Dispatches the current packet, whose body starts at data, and every whole
  // packet behind it within available bytes. Returns the bytes consumed, or -1.
  int AnalyzeInfoBody(const BYTE* data, int available);

  // Blocking exchange: reads the next header; false on a closed socket, a
  // time-out or a bad header.
  bool ReadHeader();
  // Blocking exchange: reads the current header's body and decompresses it.
  // Returns the plain length (CurrentBody()), or -1.
  int ReadBody();

  void OnRead(int error) override;
  void OnWrite(int error) override;
  void OnOutOfBand(int error) override {}
  void OnAccept(int error) override {}
  void OnConnect(int error) override {}
  // Closes the socket, empties the buffers and tells the main window. Nothing
  // happens when the socket is already closed.
  void OnClose(int error) override;

  const PKTHEAD& CurrentHead() const { return codec_.head(); }
  const BYTE* CurrentBody() const { return body_; }
  int CurrentBodyLength() const { return bodyLength_; }
  bool IsSelected() const { return selected_; }
  bool UsesAddressServer() const { return addressServer_; }
  void SetUsesAddressServer(bool on) { addressServer_ = on; }
  SYSTEMTIME& LoginTime() { return loginTime_; }
  const char* MessageText() const { return messageText_; }
  void SetMessageText(const char* text);

  int BlockingTimeoutMs() const { return blockingTimeoutMs_; }
  void SetBlockingTimeoutMs(int ms) { blockingTimeoutMs_ = ms; }

  const PacketCodec& Codec() const { return codec_; }
  const PacketSendQueue& SendQueue() const { return sendQueue_; }

 private:
  int DecompressBody(const BYTE* body, int length, BYTE* out, int capacity) override;
  int OnPacket(const PKTHEAD& head, const BYTE* body, int length) override;

  // Sends the queue once: bytes taken, 0 when the socket would block, -1.
  int flushQueue();
  bool receiveExactly(BYTE* buffer, int length);
  bool isOpen() const { return m_hSocket != INVALID_SOCKET; }

  HWND notifyWindow_;
  InfoDispatcher& dispatcher_;
  bool selected_ = false;
  bool addressServer_ = true;
  PacketCodec codec_;  // current header, header-pending, receive and decompression buffers
  PacketSendQueue sendQueue_;
  std::unique_ptr<LCompressLite> decoder_;
  const BYTE* body_ = nullptr;  // set by the blocking body read
  int bodyLength_ = 0;
  SYSTEMTIME loginTime_{};
  char messageText_[256] = {};
  int blockingTimeoutMs_ = kDefaultBlockingTimeoutMs;
};
