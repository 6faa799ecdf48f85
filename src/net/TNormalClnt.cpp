/*
 * Runs one socket in two ways: blocking reads take exactly one packet at a time, while the event
 * handlers drain the socket into the codec, which reaches back through DecompressBody and
 * OnPacket. Both ways share the codec and the send queue. Once ArmSelect has set selected_, each
 * successful flush also re-arms the notifications. Failures in the event handlers end in OnClose,
 * whereas a failed blocking read only returns an error and leaves closing to the caller.
 */
#include "net/TNormalClnt.h"

#include <cstdio>

#include "net/InfoDispatcher.h"
#include "net/NetMessages.h"
#include "platform/clock/Clock.h"
#include "platform/windows/MessageQueue.h"

TNormalClnt::TNormalClnt(HWND notifyWindow, InfoDispatcher& dispatcher)
    : notifyWindow_(notifyWindow),
      dispatcher_(dispatcher),
      codec_(kInfoMagics, *this),
      decoder_(std::make_unique<LCompressLite>()) {}

TNormalClnt::~TNormalClnt() { OnClose(0); }

void TNormalClnt::SetMessageText(const char* text) { std::snprintf(messageText_, sizeof messageText_, "%s", text); }

int TNormalClnt::DecompressBody(const BYTE* body, int length, BYTE* out, int capacity) {
  if (!decoder_) return -1;
  int plain = 0;
  return decoder_->Decode(body, length, out, capacity, &plain) == LCompressLite::kOk ? plain : -1;
}

int TNormalClnt::OnPacket(const PKTHEAD& head, const BYTE* body, int length) {
  return dispatcher_.DispatchInfo(*this, body, length);
}

// A partial send is normal: with 60 bytes queued and 40 taken, 20 stay for a later flush or
// OnWrite. A socket that would block counts as 0 bytes, not as a failure.
int TNormalClnt::flushQueue() {
  const int sent = Send(sendQueue_.data(), sendQueue_.size(), 0);
  if (sent >= 0) {
    sendQueue_.Drop(sent);
  } else if (LastError() != WSAEWOULDBLOCK) {
    return -1;
  }
  // A failed re-arm has closed the connection: what was sent is lost with it.
  if (selected_ && !ArmSelect()) return -1;
  return sent >= 0 ? sent : 0;
}

// The length is checked before the cast to WORD, so it can't be truncated in the head.
int TNormalClnt::SendPacket(BYTE type, const BYTE* body, int length) {
  if (length < 0 || length > PacketSendQueue::kMaxRequestBody) return -1;
  if (sendQueue_.Append(MakeRequestHead(type, static_cast<WORD>(length)), body, length) < 0) return -1;
  return flushQueue();
}

// The flush may already have closed the connection through a failed re-arm; the second OnClose
// then does nothing.
bool TNormalClnt::SendHeartbeat() {
  if (sendQueue_.Append(MakeRequestHead(kHeartbeatType, 0), nullptr, 0) < 0 || flushQueue() < 0) {
    OnClose(0);
    return false;
  }
  return true;
}

bool TNormalClnt::ArmSelect() {
  if (!SelectEvents(FD_READ | FD_WRITE | FD_CLOSE)) {
    OnClose(0);
    return false;
  }
  selected_ = true;
  return true;
}

void TNormalClnt::OnRead(int error) {
  while (isOpen()) {
    // Still full after parsing means no packet could be taken out. Receive would then be asked for
    // zero bytes, and its 0 would look like a close by the server.
    if (codec_.Full()) {
      OnClose(0);
      return;
    }
    const int n = Receive(codec_.WritePtr(), codec_.WritableBytes(), 0);
    if (n == 0) {
      OnClose(0);
      return;
    }
    if (n < 0) {
      // The socket is drained, so notifications are armed again for the next data.
      if (LastError() == WSAEWOULDBLOCK) {
        ArmSelect();
      } else {
        OnClose(0);
      }
      return;
    }
    codec_.Append(n);
    if (!AnalyzeInfoHead()) {
      OnClose(0);
      return;
    }
    // A reply handler may have closed the connection; then the loop ends here.
  }
}

bool TNormalClnt::AnalyzeInfoHead() { return codec_.AnalyzeHead(); }

int TNormalClnt::AnalyzeInfoBody(const BYTE* data, int available) { return codec_.AnalyzeBody(data, available); }

void TNormalClnt::OnWrite(int error) {
  if (!sendQueue_.empty()) {
    const int sent = Send(sendQueue_.data(), sendQueue_.size(), 0);
    if (sent >= 0) {
      sendQueue_.Drop(sent);
    } else if (LastError() != WSAEWOULDBLOCK) {
      OnClose(0);
      return;
    }
  }
  if (selected_) ArmSelect();
}

// The open check lets nested failure paths call this repeatedly while the main window is told
// once. The message is posted, so its handler doesn't run inside the current call.
void TNormalClnt::OnClose(int error) {
  if (!isOpen()) return;
  Close();
  codec_.Reset();
  sendQueue_.Clear();
  body_ = nullptr;
  bodyLength_ = 0;
  PostMessage(notifyWindow_, UM_SERVER_DISCONNECTED, 0, 0);
}

bool TNormalClnt::ReadHeader() {
  BYTE bytes[kPacketHeadSize];
  return receiveExactly(bytes, kPacketHeadSize) && codec_.TakeHead(bytes);
}

// Needs a successful ReadHeader first, which supplies the length. The old body is cleared up
// front, so a failed read leaves no stale pointer behind.
int TNormalClnt::ReadBody() {
  body_ = nullptr;
  bodyLength_ = 0;
  const int length = codec_.head().length;
  if (!receiveExactly(codec_.BodyBuffer(), length)) return -1;
  const BYTE* plain = nullptr;
  const int n = codec_.PlainBody(codec_.BodyBuffer(), length, &plain);
  if (n < 0) return -1;
  body_ = plain;
  bodyLength_ = n;
  return n;
}

// The whole read is bounded by the blocking time-out, not each receive: a
// server trickling a byte just inside the time-out would otherwise hold the
// read for as long as it likes. A silent or slow server fails the read like a
// dropped connection.
bool TNormalClnt::receiveExactly(BYTE* buffer, int length) {
  const std::uint64_t timeoutMs =
      static_cast<std::uint64_t>(blockingTimeoutMs_ > 0 ? blockingTimeoutMs_ : kDefaultBlockingTimeoutMs);
  const std::uint64_t deadline = platform::MonotonicMs() + timeoutMs;
  for (int got = 0; got < length;) {
    const std::uint64_t now = platform::MonotonicMs();
    // Leaves at least 1 ms for the receive; a socket time-out of 0 would mean waiting forever.
    // With 15000 ms allowed and 4000 gone, the next receive gets 11000.
    if (now >= deadline) return false;
    const DWORD leftMs = static_cast<DWORD>(deadline - now);
    if (winsock::setsockopt(m_hSocket, SOL_SOCKET_WS, SO_RCVTIMEO_WS, reinterpret_cast<const char*>(&leftMs),
                            sizeof leftMs) != 0) {
      return false;
    }
    const int n = Receive(buffer + got, length - got, 0);
    // Bytes already taken are not put back, so after a failure the stream may stand in the middle
    // of a packet.
    if (n <= 0) return false;
    got += n;
  }
  return true;
}
