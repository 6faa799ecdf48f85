// The loopback trade link: an outside trading program on this machine
// registers over UDP on 127.0.0.1, tells the terminal its positions, working
// orders, wanted contracts and contract picks, and receives the quotes of its
// contracts and the contracts picked in the terminal's order panel.
//
// One receiver thread owns the socket's receiving side and the peer state;
// the lists it fills are shared with the GUI thread under the link lock, and
// the main window hears of changes by message 2565 (UM_TRADE_CONTRACTS):
//   wParam 0  the position or order list changed, or the peer was dropped;
//   wParam 1  a contract pick arrived: the handler takes its copy with
//             TakeLinkContractPick (picks wait in arrival order, so a later
//             pick never overwrites one the window has not read yet);
//   wParam 2  the subscription list changed.
//
// Only the registered peer (its port on 127.0.0.1) is listened to once it has
// registered; nothing but a registration is taken from anyone else. Any local
// user can send to a loopback port, so a registration is accepted only from a
// socket this user owns: the kernel's table of UDP sockets (/proc/net/udp)
// names the owner of the sender's port.
//
// Start, Stop, the senders and the copies are called on the GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "market/MarketRecords.h"
#include "platform/windows/WinTypes.h"
#include "trade/TradeLinkRecords.h"

// Where the link finds the contract code the outside program knows an
// instrument by (the futures market's short code); empty when it has none.
class LinkCodeSource {
 public:
  virtual ~LinkCodeSource() = default;
  virtual std::string ShortCodeOf(std::uint32_t instrument) = 0;
};

// The production source: the instrument's record in its combo's futures
// market and that market's short-code table. GUI thread only.
class MarketLinkCodeSource final : public LinkCodeSource {
 public:
  std::string ShortCodeOf(std::uint32_t instrument) override;
};

// The owner (user id) of the UDP socket bound to 127.0.0.1:port in a text
// of /proc/net/udp's layout; false when no such socket is listed.
bool LoopbackUdpPortOwner(std::string_view procNetUdp, std::uint16_t port, unsigned* uid);
// Whether the socket at 127.0.0.1:port belongs to the user running this process.
bool LoopbackPortIsOurs(std::uint16_t port);

class TradeLink {
 public:
  // How long Stop waits for the receiver thread, and the peer's timings.
  static constexpr int kStopWaitMs = 2000;
  static constexpr int kReceiveTimeoutMs = 500;
  static constexpr unsigned kCheckAfterMs = 3000;
  static constexpr unsigned kDropAfterMs = 15000;
  // Picks the window has not taken yet; the oldest go when more arrive.
  static constexpr std::size_t kMaxWaitingPicks = 16;

  // window receives message 2565; codes names instruments in "QTE|" (kept
  // alive by the caller while the link exists).
  TradeLink(HWND window, LinkCodeSource& codes);
  ~TradeLink();  // stops the link
  TradeLink(const TradeLink&) = delete;
  TradeLink& operator=(const TradeLink&) = delete;

  // Stops a running link, binds 127.0.0.1:port (0: a port the kernel
  // chooses) and starts the receiver. False, with the link off, when the port
  // cannot be bound or the thread cannot start.
  bool Start(int port);
  // Says "ERR|" to a registered peer, ends the receiver (waiting at most
  // kStopWaitMs) and forgets the peer and the lists. True when the receiver
  // ended in time (or none ran); a receiver that did not is left to close
  // the socket itself when it ends, and touches nothing of a later link.
  bool Stop();

  // Who may register, by the sender's port (LoopbackPortIsOurs unless a test
  // says otherwise); set before Start.
  void SetPeerCheck(std::function<bool(std::uint16_t port)> check) { peerCheck_ = std::move(check); }

  // The window of later starts' messages.
  void SetWindow(HWND window) { window_ = window; }

  bool Running() const;
  // The bound port (host order), 0 when off.
  int Port() const;
  bool HasPeer() const;

  // "COD|" with the two codes, when a peer is registered.
  void SendContract(const char* code, const char* secondCode);
  // "QTE|" of the instrument's quote, when a peer is registered and the
  // instrument has a short code. Cheap without a peer: one atomic load.
  void SendQuote(std::uint32_t instrument, const STKREAL& quote);

  // The receiver's handling of one datagram as if it came from
  // 127.0.0.1:fromPort, then its peer check; answers go nowhere. Only while
  // no receiver runs (a socket-less state is made for it): for the fuzz target.
  void FeedDatagram(const char* bytes, int length, int fromPort);

  // The oldest contract pick not taken yet; false when none waits.
  bool TakeContractPick(LinkContractPick* pick);

  // Copies the subscription list (at most kMaxSubscriptions records).
  int CopySubscriptions(LinkSubscription* destination, int* count);
  // Copies the positions and then the orders whose code equals code or, when
  // secondCode is not empty, secondCode (case-insensitive), up to the rooms.
  void CopyPositionsAndOrders(const char* code, const char* secondCode, PositionMark* positions, int positionRoom,
                              int* positionCount, OrderMark* orders, int orderRoom, int* orderCount);

 private:
  struct Run;
  static void Receive(std::shared_ptr<Run> run);

  HWND window_;
  LinkCodeSource& codes_;
  std::function<bool(std::uint16_t port)> peerCheck_ = LoopbackPortIsOurs;
  std::shared_ptr<Run> run_;
  std::thread thread_;
};

// For message 2565 (wParam 1): the oldest pick not taken yet; false when none waits.
bool TakeLinkContractPick(LinkContractPick* pick);

// ---- The process's link, as the main window and the stop engine call it.

// The one link of the process (bound to the market tables' short codes); the
// trade desk is given it.
TradeLink& ProcessTradeLink();

// The window that receives message 2565; set by the main window before start.
void SetTradeLinkWindow(HWND window);
// Stops a running link and starts it on the port of ..\cfg\setting.ini
// [Parameter] Linkport (default 13159); whether the receiver started.
bool StartTradeLink();
void StopTradeLink();
void SendLinkContract(const char* code, const char* secondCode);
void SendLinkQuote(std::uint32_t instrument, const STKREAL& quote);
int CopyLinkSubscriptions(LinkSubscription* destination, int* count);
void CopyLinkPositionsAndOrders(const char* code, const char* secondCode, PositionMark* positions, int positionRoom,
                                int* positionCount, OrderMark* orders, int orderRoom, int* orderCount);
