// The push connection of the quote service. After the information client has
// logged in, the main window connects one of these to the data server's
// real-time port, sends the live login and the subscription list, and from
// then on the server pushes quote packets; each plain body goes to
// DispatchRealData, which applies the records to the market tables and tells
// the main window. GUI thread only, driven by the socket layer's notifications.
#pragma once

#include <cstdint>
#include <memory>

#include "core/EArray.h"
#include "market/STKPTR.h"
#include "net/ESock.h"
#include "net/LCompressLite.h"
#include "net/PacketCodec.h"
#include "net/PacketHandler.h"
#include "net/PacketSendQueue.h"

class TMarketData;

// What the push client asks of the rest of the program. The main window
// installs it while the information client exists; without it instant-message
// requests and advice files are skipped.
class IRealDataLinks {
 public:
  virtual ~IRealDataLinks() = default;
  // Asks the information client for the instant messages (request kind 24).
  virtual void RequestInstantMessages(std::uint32_t value) = 0;
  // Merges a 108-byte advice record into the instrument's advice file.
  virtual void MergeAdvice(TMarketData& market, const char* code, const BYTE* record) = 0;
  // A modal dialog is open (news flashes then do not pop up).
  virtual bool ModalOpen() const = 0;
};
IRealDataLinks* RealDataLinks();
void SetRealDataLinks(IRealDataLinks* links);
// The news-flash settings of NEWSTYPE.INI are read once, at the first flash;
// this makes the next flash read them again (another install tree).
void ForgetOemNewsSettings();

// Quote events, the server clock and news flashes for the main window.
inline constexpr UINT UM_REALTIME_EVENT = 2026;
inline constexpr UINT UM_NEWS_HEADLINE = 2548;
inline constexpr WPARAM kRealEventQuote = 0x10005;
inline constexpr WPARAM kRealEventPatch = 0x10006;
inline constexpr WPARAM kRealEventClock = 2;
// UM_SERVER_DISCONNECTED wParam: the user logged in elsewhere; lParam is a
// malloc'ed copy of the 148-byte session record (text at +20) or 0.
inline constexpr WPARAM kDisconnectKicked = 2;
inline constexpr int kSessionRecordSize = 148;
// Frees the session record of a kick notice.
void FreeSessionRecord(LPARAM record);

// Which decoder last worked on a compressed push body, shared by all clients.
enum class PushMethod { kUnknown = 0, kLzw = 1, kZlib = 2 };
PushMethod& PushMethodMemory();

class TRealDataClnt : public ESock, private PacketHandler {
 public:
  static constexpr int kMaxSubscriptions = 256;
  static constexpr int kLoginPacketSize = 96;
  static constexpr int kSubscriptionPacketSize = 784;
  static constexpr DWORD kHeartbeatIdleMs = 10'000;
  static constexpr DWORD kSlowNoticeQuietMs = 2'700'000;  // 45 minutes
  static constexpr unsigned kDefaultRealtimePort = 13153;

  // mainWindow receives the disconnect notice and the quote events.
  explicit TRealDataClnt(HWND mainWindow);
  ~TRealDataClnt() override;

  // Connects to .\server.ini [Server] dsAddr : Port2 by the configured path and
  // sends the live login (no reply is awaited). False with the socket closed.
  // Without selectEvents the socket is not yet armed for its notifications
  // (the blocking steps may run on a worker thread): ArmEvents then does it
  // on the GUI thread.
  bool ConnectAndLogin(const char userName[16], bool selectEvents = true);
  // Arms the connected socket for its notifications; false with it closed.
  bool ArmEvents();
  // Queues a header-only packet and sends the queue; false after the
  // connection was closed.
  bool SendHeartbeat();
  // True when the main window's timer should send a heartbeat now.
  bool HeartbeatDue(DWORD now) const { return now - lastTraffic_ >= kHeartbeatIdleMs; }
  // Sends a list of at most 256 instruments whose first newCount entries are
  // new. On 0 the client owns the list; on -1 it stays the caller's.
  int SubscribeQuotes(std::unique_ptr<EArray<STKMS>>& list, int newCount, int flag);

  // Applies one plain body; -1 closes the connection.
  int DispatchRealData(int type, const BYTE* body, int length);

  void OnRead(int error) override;
  void OnWrite(int error) override;
  void OnOutOfBand(int error) override {}
  void OnAccept(int error) override {}
  void OnConnect(int error) override {}
  // Closes the socket, empties the buffers and tells the main window.
  void OnClose(int error) override;

  bool IsOpen() const { return m_hSocket != INVALID_SOCKET; }
  bool Congested() const { return congested_; }
  const EArray<STKMS>* Subscription() const { return subscription_.get(); }
  const char* ErrorText() const { return errorText_; }
  const PacketCodec& Codec() const { return codec_; }
  const PacketSendQueue& SendQueue() const { return sendQueue_; }
  void SetTraceCode(const char* code);

 private:
  void OnPacketHead(const PKTHEAD& head) override;
  int DecompressBody(const BYTE* body, int length, BYTE* out, int capacity) override;
  int OnPacket(const PKTHEAD& head, const BYTE* body, int length) override;

  // Sends the queue; false (the connection closed) on an error other than would-block.
  bool flushQueue();
  void armEvents();
  void slowNetworkNotice();
  bool lzw(const BYTE* body, int length, BYTE* out, int capacity, int* n);
  bool zlib(const BYTE* body, int length, BYTE* out, int capacity, int* n);

  void dispatchRecord(const BYTE* r, int marketCount);
  void fullQuote(const BYTE* r, int market);
  void partialUpdate(const BYTE* r);
  void quotePatch(const BYTE* r);
  void serverClock(const BYTE* r);
  void newsFlash(const BYTE* r);
  void advice(const BYTE* r);
  void traceQuote(const BYTE* r, const char* code);

  HWND mainWindow_;
  PacketCodec codec_;
  PacketSendQueue sendQueue_;
  std::unique_ptr<LCompressLite> decoder_;
  std::unique_ptr<EArray<STKMS>> subscription_;
  char traceCode_[8] = {};
  DWORD lastSlowNotice_ = 0;
  DWORD lastTraffic_ = 0;
  bool clockAfterConnect_ = false;  // the next server clock is the first of this connection
  bool congested_ = false;
  char errorText_[256] = {};
};
