/*
 * Runs the push connection: it logs in, queues outgoing packets and feeds received bytes to the
 * codec, which calls back into OnPacketHead, DecompressBody and OnPacket as it takes them apart.
 * Failures while reading or sending the queue end in OnClose, which empties both buffers and posts
 * the disconnect notice. Failures during connect and login use Close instead and are reported by
 * the return value alone.
 */
#include "net/TRealDataClnt.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"
#include "net/InfoConnect.h"
#include "net/InfoSettings.h"
#include "net/InfoTrace.h"
#include "net/LoginState.h"
#include "net/NetMessages.h"
#include "platform/clock/Clock.h"
#include "platform/windows/MessageQueue.h"

namespace {

IRealDataLinks* g_links = nullptr;

// Low byte first, whatever the host's order: 784 (0x0310) is stored as 10 03. Bits above the
// sixteenth are dropped.
void PutU16(BYTE* p, unsigned v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
void PutU32(BYTE* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

}  // namespace

IRealDataLinks* RealDataLinks() { return g_links; }
void SetRealDataLinks(IRealDataLinks* links) { g_links = links; }

// A record of 0 needs no test, since free ignores a null pointer.
void FreeSessionRecord(LPARAM record) { std::free(reinterpret_cast<void*>(record)); }

// The static outlives each client, so a reconnect starts with the decoder that worked last.
PushMethod& PushMethodMemory() {
  static PushMethod method = PushMethod::kUnknown;
  return method;
}

TRealDataClnt::TRealDataClnt(HWND mainWindow)
    : mainWindow_(mainWindow), codec_(kRealtimeMagics, *this), lastTraffic_(GetTickCount()) {
  // Without a decoder LZW bodies count as undecodable; zlib still works.
  decoder_.reset(new (std::nothrow) LCompressLite());
  SetTraceCode(mkt::ProfileString("..\\cfg\\setting.ini", "Log", "Code", "", 7).c_str());
}

// An open client that is destroyed still posts the disconnect notice; one already closed posts
// nothing.
TRealDataClnt::~TRealDataClnt() { OnClose(0); }

// Keeps at most seven characters plus the terminator.
void TRealDataClnt::SetTraceCode(const char* code) { std::snprintf(traceCode_, sizeof traceCode_, "%s", code); }

bool TRealDataClnt::ConnectAndLogin(const char userName[16], bool selectEvents) {
  errorText_[0] = 0;
  if (!Create()) return false;
  const std::string host = ReadIniText("Server", "dsAddr", 64, kServerIni);
  const unsigned port = static_cast<unsigned>(mkt::ProfileInt(kServerIni, "Server", "Port2", kDefaultRealtimePort));
  std::string message;
  // Bytes and congestion state of an earlier connection must not carry over into this one.
  codec_.Reset();
  congested_ = false;
  if (ConnectServer(*this, host.c_str(), port, message) != kConnected) {
    std::snprintf(errorText_, sizeof errorText_, "%s", message.c_str());
    Close();
    return false;
  }
  BYTE packet[kLoginPacketSize] = {};
  const PKTHEAD head = MakeRequestHead('g', kLoginPacketSize - kPacketHeadSize);
  std::memcpy(packet, &head, sizeof head);
  BYTE* body = packet + kPacketHeadSize;
  // The body holds 8 at offset 0, the login instance at 2 to 5 and the user name at 6 to 21; the
  // rest stays zero. All 16 name bytes are copied, terminator or not.
  PutU16(body, 8);
  PutU32(body + 2, CurrentLogin().loginInstance);
  std::memcpy(body + 6, userName, 16);
  // A partial send counts as failure, because the login bypasses sendQueue_ and nothing would keep
  // the remainder.
  if (Send(packet, sizeof packet) != kLoginPacketSize ||
      (selectEvents && !SelectEvents(FD_READ | FD_WRITE | FD_CLOSE))) {
    Close();
    return false;
  }
  InfoTrace("已连接 (ConnectAndLogin)");
  // Starts the idle time that HeartbeatDue measures.
  lastTraffic_ = GetTickCount();
  clockAfterConnect_ = true;
  return true;
}

void TRealDataClnt::armEvents() { SelectEvents(FD_READ | FD_WRITE | FD_CLOSE); }

bool TRealDataClnt::ArmEvents() {
  if (m_hSocket == INVALID_SOCKET || SelectEvents(FD_READ | FD_WRITE | FD_CLOSE)) return m_hSocket != INVALID_SOCKET;
  Close();
  return false;
}

// Accepted bytes leave the queue and the rest waits for the next FD_WRITE, when OnWrite calls this
// again. With 784 bytes queued and 500 sent, 284 remain. Would-block is no error: the queue stays
// as it was and the result is true.
bool TRealDataClnt::flushQueue() {
  const int sent = Send(sendQueue_.data(), sendQueue_.size());
  lastTraffic_ = GetTickCount();
  if (sent > 0) {
    sendQueue_.Drop(sent);
  } else if (sent < 0 && LastError() != WSAEWOULDBLOCK) {
    OnClose(0);
    return false;
  }
  armEvents();
  return true;
}

bool TRealDataClnt::SendHeartbeat() {
  if (!IsOpen()) return false;
  if (sendQueue_.Append(MakeRequestHead(kHeartbeatType, 0), nullptr, 0) < 0) {
    OnClose(0);
    return false;
  }
  return flushQueue();
}

int TRealDataClnt::SubscribeQuotes(std::unique_ptr<EArray<STKMS>>& list, int newCount, int flag) {
  const int count = list ? list->GetCount() : 0;
  // A longer list would not fit the packet; the builder never makes one.
  if (count > kMaxSubscriptions || newCount < 0 || newCount > count) return -1;
  // Room for the whole packet is checked before anything is changed, which is why the result of
  // Append below is not examined.
  if (sendQueue_.room() < kSubscriptionPacketSize) {
    OnClose(0);
    return -1;
  }
  BYTE body[kSubscriptionPacketSize - kPacketHeadSize] = {};
  // Three bytes per entry: market, then index low and high. Entry 2 takes bytes 6 to 8, and entry
  // 255 ends at 767, just before the counts at 768.
  for (int i = 0; i < count; ++i) {
    const STKMS e = list->GetItem(i);
    body[i * 3] = e.market;
    PutU16(body + i * 3 + 1, e.index);
  }
  PutU16(body + 768, static_cast<unsigned>(count));
  PutU16(body + 770, static_cast<unsigned>(newCount));
  PutU16(body + 772, static_cast<unsigned>(flag));
  subscription_ = std::move(list);
  sendQueue_.Append(MakeRequestHead(100, sizeof body), body, sizeof body);
  return flushQueue() ? 0 : -1;
}

// Reads until the socket would block. IsOpen is tested each round, so a socket closed while its
// packets were being handled is not read again.
void TRealDataClnt::OnRead(int) {
  while (IsOpen()) {
    if (codec_.Full()) {
      OnClose(0);
      return;
    }
    const int n = Receive(codec_.WritePtr(), codec_.WritableBytes());
    lastTraffic_ = GetTickCount();
    // Zero bytes means the peer has closed its side.
    if (n == 0) {
      OnClose(0);
      return;
    }
    if (n < 0) {
      // The normal way out of the loop: everything available has been read.
      if (LastError() == WSAEWOULDBLOCK) {
        armEvents();
      } else {
        OnClose(0);
      }
      return;
    }
    if (!codec_.Received(n)) {
      switch (codec_.fault()) {
        case PacketCodec::Fault::kBadHead:
          InfoTrace("收到错误的包头 (MakeFrame)");
          break;
        case PacketCodec::Fault::kBadNextHead:
          InfoTrace("收到错误的包头 (MakeData)");
          break;
        default:
          break;
      }
      OnClose(0);
      return;
    }
  }
}

// An empty queue returns early; flushQueue would call Send with no bytes and restart the
// heartbeat's idle time.
void TRealDataClnt::OnWrite(int) {
  if (!IsOpen()) return;
  if (sendQueue_.empty()) {
    armEvents();
    return;
  }
  flushQueue();
}

// The IsOpen test lets several failure paths call this without posting a second notice for a
// closed socket. The notice is posted, not sent, so the window handles it after the current
// callback has returned.
void TRealDataClnt::OnClose(int) {
  if (!IsOpen()) return;
  InfoTrace("网络断开 (OnClose)");
  Close();
  codec_.Reset();
  sendQueue_.Clear();
  PostMessage(mainWindow_, UM_SERVER_DISCONNECTED, 0, 1);
}

// Congestion follows the latest head: the first packet with another magic clears it.
void TRealDataClnt::OnPacketHead(const PKTHEAD& head) {
  if (head.magic == kSlowNetworkMagic) {
    slowNetworkNotice();
  } else {
    congested_ = false;
  }
}

void TRealDataClnt::slowNetworkNotice() {
  InfoTrace("收到网速慢通知 (MakeData)");
  congested_ = true;
  DWORD t = GetTickCount();
  // Zero in lastSlowNotice_ means no notice yet, so a tick count of exactly 0 is stored as 1.
  if (t == 0) t = 1;
  // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFF00 to 0x100 gives 512
  // ms.
  if (lastSlowNotice_ != 0 && t - lastSlowNotice_ < kSlowNoticeQuietMs) return;
  lastSlowNotice_ = t;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // Month and day together stay below 10000 (at most 1231), so a plain comparison orders the
  // dates. A stored value of today or later suppresses the request.
  const int today = now.wYear * 10000 + now.wMonth * 100 + now.wDay;
  // The user may have silenced the notice for today.
  if (mkt::ProfileInt(UserFile("SETTING.INI"), "PARAMETER", "Networkblocked", 0) < today && g_links) {
    g_links->RequestInstantMessages(3);
  }
}

bool TRealDataClnt::lzw(const BYTE* body, int length, BYTE* out, int capacity, int* n) {
  return decoder_ && decoder_->Decode(body, length, out, capacity, n) == LCompressLite::kOk;
}

bool TRealDataClnt::zlib(const BYTE* body, int length, BYTE* out, int capacity, int* n) {
  // In: the room in out; back: the bytes written. uncompress fails rather than write past that
  // room, and n is set only on success.
  uLongf size = static_cast<uLongf>(capacity);
  if (uncompress(out, &size, body, static_cast<uLong>(length)) != Z_OK) return false;
  *n = static_cast<int>(size);
  return true;
}

// Tries the decoder that worked last time first, so a steady stream never
// pays for a failing attempt.
int TRealDataClnt::DecompressBody(const BYTE* body, int length, BYTE* out, int capacity) {
  // A reference, so the assignments below change the memory shared by all clients. It changes only
  // when a decoder succeeds; a body that neither can read leaves it alone.
  PushMethod& method = PushMethodMemory();
  int n = 0;
  if (method == PushMethod::kZlib) {
    if (zlib(body, length, out, capacity, &n)) return n;
    if (lzw(body, length, out, capacity, &n)) {
      method = PushMethod::kLzw;
      return n;
    }
    InfoTrace("解压失败3 (MakeData)");
    return -1;
  }
  // Reached for both kUnknown and kLzw, so LZW is the first guess for a fresh process.
  if (lzw(body, length, out, capacity, &n)) {
    method = PushMethod::kLzw;
    return n;
  }
  if (zlib(body, length, out, capacity, &n)) {
    method = PushMethod::kZlib;
    return n;
  }
  InfoTrace(method == PushMethod::kUnknown ? "解压失败1 (MakeData)" : "解压失败2 (MakeData)");
  return -1;
}

int TRealDataClnt::OnPacket(const PKTHEAD& head, const BYTE* body, int length) {
  return DispatchRealData(head.type, body, length);
}
