#include "trade/TradeLink.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include "market/CMarketMerger.h"
#include "market/ProfileAccess.h"
#include "market/TDataIO.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/sockets/WinSock.h"
#include "platform/windows/MessageQueue.h"
#include "trade/TradeBridgeApi.h"

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;  // 127.0.0.1, host order
constexpr int kSocketBufferBytes = 65536;
// Rounding up to this grain lets a list that grows a little reuse its storage.
constexpr int kListGrain = 64;  // list capacities are multiples of this many records

// Reads a whole tag, so callers make sure that at least kTagSize bytes are there.
bool TagIs(const char* datagram, const char* tag) { return std::memcmp(datagram, tag, tradelink::kTagSize) == 0; }

// memcpy because the offsets in a datagram need not suit an aligned access; the value goes out in
// the host's byte order.
void PutU32(char* at, std::uint32_t v) { std::memcpy(at, &v, sizeof v); }
std::uint32_t GetU32(const char* at) {
  std::uint32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// Copies text into a field, cut so that the field always ends in a NUL.
void PutText(char* field, int width, const char* text) {
  // The last byte of the field is not written, so the field must be zeroed beforehand, as the
  // datagram buffers are.
  if (!text || width <= 0) return;
  std::strncpy(field, text, static_cast<size_t>(width - 1));
}

// A received text field is ended inside its width, whatever the sender put there.
template <size_t N>
void Terminate(char (&field)[N]) {
  field[N - 1] = '\0';
}

// Volumes go out as the float plus 0.1 cut to an integer; a value outside
// 32 bits (or not a number) is clamped rather than left to an undefined cast.
std::int32_t VolumeField(float v) {
  // The 0.1 keeps a float just below a whole number from losing one: 2.95 becomes 3.05 and is cut
  // to 3.
  const double d = static_cast<double>(v) + 0.1;
  // Written as a negated comparison so that a value that is not a number, for which every
  // comparison is false, also enters this branch.
  if (!(d > std::numeric_limits<std::int32_t>::min()))
    return std::isnan(d) ? 0 : std::numeric_limits<std::int32_t>::min();
  if (d >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(d);
}

// Compares whole codes without regard to case: "if2401" matches "IF2401", "IF240" does not. An
// empty field or a null code matches nothing.
bool SameCode(const char* field, size_t width, const char* code) {
  const size_t length = strnlen(field, width);
  return length > 0 && code && std::strlen(code) == length && ::strncasecmp(field, code, length) == 0;
}

// A list of link records: capacity in whole grains, records past the
// capacity ignored, emptied by a total of 0.
template <typename Record>
struct MarkList {
  // Does no locking of its own; the receiver and the readers hold Run::lock around each use.
  std::vector<Record> records;  // size() is the capacity
  int count = 0;

  // Stores one received record; true when the list is complete (or emptied)
  // and the main window should fetch it again.
  bool Store(const Record& r) {
    if (r.ListTotal == 0) {
      count = 0;
      return true;
    }
    // Index 0 starts a new list. From then until its last record arrives, count is 0 and readers
    // see an empty list rather than a mix of old and new.
    if (r.ListIndex == 0) begin(r.ListTotal);
    if (r.ListIndex < records.size()) records[r.ListIndex] = r;
    // With a total of 3, indexes 0 and 1 return false and index 2 completes the list. A record
    // lost on the way leaves its slot blank, since begin cleared it.
    if (r.ListIndex + 1 != r.ListTotal) return false;
    // A last record whose total disagrees with the list's room never lets
    // readers past what was allocated.
    count = std::min<int>(r.ListTotal, static_cast<int>(records.size()));
    return true;
  }

  // Makes room for total records and blanks them all. The old storage is released before the new
  // is allocated, so both are not held at once.
  void begin(int total) {
    count = 0;
    if (static_cast<int>(records.size()) < total) {
      std::vector<Record>().swap(records);
      try {
        // The integer division rounds up to whole grains: a total of 65 gives 128 / 64 * 64 = 128
        // records.
        records.resize(static_cast<size_t>((total + kListGrain - 1) / kListGrain * kListGrain));
      } catch (const std::bad_alloc&) {
        std::vector<Record>().swap(records);  // the list stays empty
      }
    }
    std::fill(records.begin(), records.end(), Record{});
  }
};

}  // namespace

// The state of one start of the link. The link and the receiver thread each hold a shared pointer
// to it, so a thread left behind by Stop still has valid state.
struct TradeLink::Run {
  HWND window = 0;
  // This process's id, sent along with "ACP|" and "CHK|".
  std::uint32_t ownId = 0;
  // The port really bound, read back from the socket. Stop sends its wake-up there.
  int port = 0;
  std::atomic<SOCKET> socket{INVALID_SOCKET};  // INVALID_SOCKET once stopping: senders stay off it
  SOCKET receiving = INVALID_SOCKET;           // the receiver's handle, closed when it ends
  std::atomic<bool> stopping{false};
  // Who may register (a real socket only; datagrams fed by hand have no sender).
  std::function<bool(std::uint16_t port)> peerCheck;

  // Peer state: written by the receiver, read by the senders without the lock.
  std::atomic<std::uint32_t> peerId{0};
  std::atomic<std::uint16_t> peerPort{0};  // host order; 0: no peer
  // Tick count of the peer's last accepted datagram; checkPeer measures its silence from here.
  std::atomic<DWORD> lastHeard{0};

  // The link lock and what it guards.
  std::mutex lock;
  MarkList<PositionMark> positions;
  MarkList<OrderMark> orders;
  std::vector<LinkSubscription> subscriptions;
  // Holds at most kMaxWaitingPicks; when full, the oldest pick makes room.
  std::deque<LinkContractPick> picks;  // received, not yet taken by the window

  // The receiver's end, and whether Stop gave up waiting for it.
  std::mutex endLock;
  std::condition_variable ended;
  bool finished = false;
  // Set under endLock when Stop stops waiting. It passes the closing of the socket to the
  // receiver.
  bool abandoned = false;

  // Tells the window what to fetch: 0 for positions and orders, 1 for a contract pick, 2 for the
  // subscriptions.
  void post(WPARAM what) const { PostMessage(window, kUmTradeContracts, what, 0); }

  void sendTo(SOCKET s, std::uint16_t toPort, const char* bytes, int length) const {
    // A stopped link or a missing peer makes sending a no-op. Datagrams fed by hand get no replies
    // for the same reason, as their run has no socket.
    if (s == INVALID_SOCKET || toPort == 0) return;
    SOCKADDR_IN_WS to{};
    to.sin_family = AF_INET_WS;
    to.sin_port = winsock::htons(toPort);
    to.sin_addr = winsock::htonl(kLoopback);
    winsock::sendto(s, bytes, length, 0, &to, sizeof to);  // send errors are ignored
  }

  void sendTagged(SOCKET s, std::uint16_t toPort, const char* tag, bool withOwnId) const {
    char datagram[8] = {};
    std::memcpy(datagram, tag, tradelink::kTagSize);
    if (withOwnId) PutU32(datagram + 4, ownId);
    sendTo(s, toPort, datagram, withOwnId ? 8 : tradelink::kTagSize);
  }

  void dropPeer() {
    // Without a peer there is nothing to clear, and the window is not told twice.
    if (peerPort.load() == 0) return;
    peerId = 0;
    peerPort = 0;
    lastHeard = 0;
    {
      std::lock_guard guard(lock);
      positions.count = 0;
      orders.count = 0;
    }
    // Posted after the lock is released; the window then fetches the emptied lists. The
    // subscriptions stay as they were.
    post(0);
  }

  void handle(const char* d, int n, std::uint16_t fromPort);
  void checkPeer();
};

// Takes one datagram of at least a tag. Each kind has its size checked before its record is copied
// out, and a short one is dropped without counting as a sign of life.
void TradeLink::Run::handle(const char* d, int n, std::uint16_t fromPort) {
  if (TagIs(d, "LOG|")) {
    if (n < tradelink::kLoginSize) return;
    const std::uint32_t id = GetU32(d + 4);
    // The first login that passes the check becomes the peer. Repeating it from the same port with
    // the same id is accepted again, while any other login gets "ERR|" until the peer leaves or
    // falls silent.
    if (peerPort.load() == 0) {
      if (peerCheck && !peerCheck(fromPort)) {
        sendTagged(receiving, fromPort, "ERR|", false);  // another user's program
        return;
      }
      peerId = id;
      peerPort = fromPort;
    } else if (fromPort != peerPort.load() || id != peerId.load()) {
      sendTagged(receiving, fromPort, "ERR|", false);
      return;
    }
    lastHeard = GetTickCount();
    sendTagged(receiving, fromPort, "ACP|", true);
    return;
  }
  // Everything else is the registered peer's alone.
  if (fromPort == 0 || fromPort != peerPort.load()) return;
  // Carries nothing but the sign of life that resets the silence measured by checkPeer.
  if (TagIs(d, "ASR|")) {
    lastHeard = GetTickCount();
  } else if (TagIs(d, "POS|")) {
    if (n < tradelink::kPositionSize) return;
    lastHeard = GetTickCount();
    PositionMark r;
    std::memcpy(&r, d + tradelink::kTagSize, sizeof r);
    Terminate(r.Code);
    bool changed;
    {
      std::lock_guard guard(lock);
      changed = positions.Store(r);
    }
    // Posted outside the lock, and only for a complete or emptied list, not for each record.
    if (changed) post(0);
  } else if (TagIs(d, "ODR|")) {
    if (n < tradelink::kOrderSize) return;
    lastHeard = GetTickCount();
    OrderMark r;
    std::memcpy(&r, d + tradelink::kTagSize, sizeof r);
    Terminate(r.Exchange);
    Terminate(r.Code);
    bool changed;
    {
      std::lock_guard guard(lock);
      changed = orders.Store(r);
      if (changed) {
        // Only the first count records are sorted; the blank slots behind them stay out.
        std::stable_sort(orders.records.begin(), orders.records.begin() + orders.count,
                         [](const OrderMark& a, const OrderMark& b) { return a.OrderRef < b.OrderRef; });
      }
    }
    if (changed) post(0);
  } else if (TagIs(d, "SSB|")) {
    lastHeard = GetTickCount();
    // Counts whole records, so a partial one at the end is ignored, and the cap limits what
    // CopySubscriptions can later hand out. Each datagram replaces the whole list.
    const int total =
        std::min((n - tradelink::kTagSize) / static_cast<int>(sizeof(LinkSubscription)), tradelink::kMaxSubscriptions);
    {
      std::lock_guard guard(lock);
      subscriptions.resize(static_cast<size_t>(total));
      for (int i = 0; i < total; ++i) {
        std::memcpy(&subscriptions[i], d + tradelink::kTagSize + i * sizeof(LinkSubscription),
                    sizeof(LinkSubscription));
        Terminate(subscriptions[i].Code);
      }
    }
    post(2);
  } else if (TagIs(d, "COD|")) {
    if (n < tradelink::kPickSize) return;
    lastHeard = GetTickCount();
    LinkContractPick pick;
    std::memcpy(&pick, d + tradelink::kTagSize, sizeof pick);
    Terminate(pick.Code);
    Terminate(pick.SecondCode);
    {
      std::lock_guard guard(lock);
      if (picks.size() == kMaxWaitingPicks) picks.pop_front();
      picks.push_back(pick);
    }
    post(1);
  } else if (TagIs(d, "ERR|")) {
    // The peer signs off with the same tag that Stop sends.
    dropPeer();
  }
}

void TradeLink::Run::checkPeer() {
  const std::uint16_t toPort = peerPort.load();
  if (toPort == 0) return;
  // Unsigned subtraction stays right when the tick count wraps: heard at 0xFFFFFFF0 and now 0x10
  // gives 32 ms.
  const DWORD silent = GetTickCount() - lastHeard.load();
  if (silent >= kDropAfterMs) {
    dropPeer();
  } else if (silent >= kCheckAfterMs) {
    // Repeated on each pass of the receiver until the peer answers or the longer limit drops it.
    sendTagged(receiving, toPort, "CHK|", true);
  }
}

// The receiver thread's loop. The receive time-out brings it round even without traffic, so a
// silent peer is noticed and a stop is seen.
void TradeLink::Receive(std::shared_ptr<Run> run) {
  std::vector<char> buffer(tradelink::kMaxDatagram);
  while (!run->stopping.load()) {
    SOCKADDR_IN_WS from{};
    int fromLength = sizeof from;
    const int n =
        winsock::recvfrom(run->receiving, buffer.data(), static_cast<int>(buffer.size()), 0, &from, &fromLength);
    // Tested again after the wait, since the datagram that ended it may be Stop's wake-up.
    if (run->stopping.load()) break;
    const int error = n == SOCKET_ERROR ? winsock::WSAGetLastError() : 0;
    if (error == WSAENOTSOCK) break;
    if (n >= tradelink::kTagSize && winsock::ntohl(from.sin_addr) == kLoopback) {
      run->handle(buffer.data(), n, winsock::ntohs(from.sin_port));
    } else if (error != WSAETIMEDOUT) {
      std::this_thread::yield();  // a runt datagram or an error that does not wait
    }
    run->checkPeer();
  }
  // Under endLock either this thread sees abandoned and closes the socket, or Stop sees finished
  // and closes it after the join. So it is closed once.
  std::lock_guard guard(run->endLock);
  run->finished = true;
  if (run->abandoned) winsock::closesocket(run->receiving);
  run->ended.notify_all();
}

bool LoopbackUdpPortOwner(std::string_view table, std::uint16_t port, unsigned* uid) {
  // "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid ..."
  // The sender's socket is bound to 127.0.0.1 or to any address, at the port.
  char loopback[16], any[16];
  std::snprintf(loopback, sizeof loopback, "0100007F:%04X", unsigned(port));
  std::snprintf(any, sizeof any, "00000000:%04X", unsigned(port));
  std::size_t start = table.find('\n');  // the heading
  while (start != std::string_view::npos && start + 1 < table.size()) {
    const std::size_t end = table.find('\n', start + 1);
    const std::string line(table.substr(start + 1, end == std::string_view::npos ? end : end - start - 1));
    // Moved on before the line is parsed, so a line that does not fit can be skipped without
    // looping on it. After the last line start is npos and the loop ends.
    start = end;
    char local[64] = {}, remote[64] = {}, state[8] = {}, queues[40] = {}, timer[40] = {}, retransmits[16] = {};
    unsigned owner = 0;
    // The widths leave room for the NUL in each buffer. The seventh value read is the owner's user
    // id, and a line with fewer is passed over.
    if (std::sscanf(line.c_str(), " %*[0-9]: %63s %63s %7s %39s %39s %15s %u", local, remote, state, queues, timer,
                    retransmits, &owner) != 7)
      continue;
    if (strcasecmp(local, loopback) == 0 || strcasecmp(local, any) == 0) {
      *uid = owner;
      return true;
    }
  }
  return false;
}

bool LoopbackPortIsOurs(std::uint16_t port) {
  const platform::FileHandle fd =
      platform::OpenFile("/proc/net/udp", platform::kFileRead, platform::OpenDisposition::kOpenExisting);
  // When the table cannot be read the owner is unknown, and the answer is no.
  if (fd == platform::kNoFile) return false;
  std::string table;
  char chunk[4096];
  for (;;) {
    const std::int64_t n = platform::ReadAll(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    table.append(chunk, static_cast<std::size_t>(n));
    // A short read marks the end of the table; 16 MiB is the limit in case it does not end.
    if (n < static_cast<std::int64_t>(sizeof chunk) || table.size() > (16u << 20)) break;
  }
  platform::CloseFileHandle(fd);
  unsigned uid = 0;
  return LoopbackUdpPortOwner(table, port, &uid) && uid == ::getuid();
}

TradeLink::TradeLink(HWND window, LinkCodeSource& codes) : window_(window), codes_(codes) {}

TradeLink::~TradeLink() { Stop(); }

// Stops a running link first, then binds a socket and starts the receiver. On failure the socket
// is closed, WSAStartup is balanced by WSACleanup and no run is left, so Running is false.
bool TradeLink::Start(int port) {
  Stop();
  WSADATA_WS wsa{};
  winsock::WSAStartup(0x0202, &wsa);
  const SOCKET s = winsock::socket(AF_INET_WS, SOCK_DGRAM_WS, IPPROTO_UDP_WS);
  if (s == INVALID_SOCKET) {
    winsock::WSACleanup();
    return false;
  }
  const DWORD bufferBytes = kSocketBufferBytes;
  const DWORD timeoutMs = kReceiveTimeoutMs;
  winsock::setsockopt(s, SOL_SOCKET_WS, 0x1001, reinterpret_cast<const char*>(&bufferBytes), sizeof bufferBytes);
  winsock::setsockopt(s, SOL_SOCKET_WS, 0x1002, reinterpret_cast<const char*>(&bufferBytes), sizeof bufferBytes);
  // Without this time-out a quiet link would sit in recvfrom and checkPeer would not run.
  winsock::setsockopt(s, SOL_SOCKET_WS, SO_RCVTIMEO_WS, reinterpret_cast<const char*>(&timeoutMs), sizeof timeoutMs);
  SOCKADDR_IN_WS address{};
  address.sin_family = AF_INET_WS;
  address.sin_port = winsock::htons(static_cast<std::uint16_t>(port));
  address.sin_addr = winsock::htonl(kLoopback);
  int length = sizeof address;
  // Port 0 lets the system choose; getsockname then tells which port it was.
  if (winsock::bind(s, &address, sizeof address) != 0 || winsock::getsockname(s, &address, &length) != 0) {
    winsock::closesocket(s);
    winsock::WSACleanup();
    return false;
  }
  auto run = std::make_shared<Run>();
  run->window = window_;
  run->ownId = static_cast<std::uint32_t>(::getpid());
  run->port = winsock::ntohs(address.sin_port);
  run->receiving = s;
  // The same handle as receiving. Stop takes this one away from the senders while the receiver
  // goes on using its own.
  run->socket = s;
  run->peerCheck = peerCheck_;
  try {
    // The thread gets its own reference to the run. Everything it reads has to be set before this
    // line.
    thread_ = std::thread(&TradeLink::Receive, run);
  } catch (const std::system_error&) {
    winsock::closesocket(s);
    winsock::WSACleanup();
    return false;
  }
  run_ = std::move(run);
  return true;
}

// Passes a datagram through the same handling without a socket. Ignored while a receiver thread
// runs, because the peer state is meant to be written from one thread.
void TradeLink::FeedDatagram(const char* bytes, int length, int fromPort) {
  if (thread_.joinable() || !bytes || length < tradelink::kTagSize) return;
  if (!run_) {
    run_ = std::make_shared<Run>();
    run_->window = window_;
  }
  run_->handle(bytes, std::min(length, tradelink::kMaxDatagram), static_cast<std::uint16_t>(fromPort));
  run_->checkPeer();
}

// Returns false when the receiver did not end within kStopWaitMs. The thread is then detached and
// finishes by itself on its own reference to the run.
bool TradeLink::Stop() {
  if (!run_) return true;
  if (!thread_.joinable()) {  // a socket-less state fed by hand
    run_.reset();
    return true;
  }
  Run& run = *run_;
  // From here on a sender that loads the socket finds INVALID_SOCKET. The handle stays in s for
  // the two datagrams below.
  const SOCKET s = run.socket.exchange(INVALID_SOCKET);
  run.sendTagged(s, run.peerPort.load(), "ERR|", false);
  run.stopping = true;
  // An empty datagram to the link's own port wakes a waiting receive, so the
  // receiver need not sit out its time-out.
  run.sendTo(s, static_cast<std::uint16_t>(run.port), "", 0);
  bool endedInTime;
  {
    std::unique_lock guard(run.endLock);
    endedInTime = run.ended.wait_for(guard, std::chrono::milliseconds(kStopWaitMs), [&] { return run.finished; });
    // Set while endLock is held, so the receiver cannot finish between the failed wait and this
    // mark.
    if (!endedInTime) run.abandoned = true;
  }
  if (endedInTime) {
    thread_.join();
    winsock::closesocket(s);
  } else {
    thread_.detach();  // it closes the socket when it ends
  }
  winsock::WSACleanup();
  run_.reset();
  return endedInTime;
}

bool TradeLink::Running() const { return run_ != nullptr; }

int TradeLink::Port() const { return run_ ? run_->port : 0; }

bool TradeLink::HasPeer() const { return run_ && run_->peerPort.load() != 0; }

void TradeLink::SendContract(const char* code, const char* secondCode) {
  if (!HasPeer()) return;
  char datagram[tradelink::kPickSize] = {};
  std::memcpy(datagram, "COD|", tradelink::kTagSize);
  // The code takes bytes 16 to 47 and the second code 48 to 55; what is not filled stays zero.
  PutText(datagram + 16, 32, code);
  PutText(datagram + 48, 8, secondCode);
  run_->sendTo(run_->socket.load(), run_->peerPort.load(), datagram, sizeof datagram);
}

void TradeLink::SendQuote(std::uint32_t instrument, const STKREAL& q) {
  if (!HasPeer()) return;
  const std::string code = codes_.ShortCodeOf(instrument);
  // An instrument without a short code cannot be named to the peer, so its quote is not sent.
  if (code.empty()) return;
  char d[tradelink::kQuoteSize] = {};
  std::memcpy(d, "QTE|", tradelink::kTagSize);
  d[4] = 1;
  d[5] = 3;
  PutText(d + tradelink::kQuoteCode, tradelink::kQuoteCodeWidth, code.c_str());
  const std::uint32_t prices[] = {q.prevClose, q.prevSettle, q.open,      q.high, q.low,
                                  q.last,      q.limitUp,    q.limitDown, q.tail, q.tail};
  // Ten prices fill bytes 44 to 83, the first volume follows at 84. They are passed on as the
  // 32-bit values they are stored as.
  for (size_t i = 0; i < std::size(prices); ++i) PutU32(d + 44 + 4 * i, prices[i]);
  PutU32(d + 84, static_cast<std::uint32_t>(VolumeField(q.volume)));
  PutU32(d + 88, static_cast<std::uint32_t>(VolumeField(q.amount)));
  PutU32(d + 92, static_cast<std::uint32_t>(VolumeField(q.prevOpenInterest)));
  // Each of the five levels takes 8 bytes, price then volume: level index 2 starts 16 bytes into
  // its block.
  for (int i = 0; i < 5; ++i) {
    PutU32(d + tradelink::kQuoteBids + 8 * i, q.bids[i].price);
    PutU32(d + tradelink::kQuoteBids + 8 * i + 4, static_cast<std::uint32_t>(VolumeField(q.bids[i].volume)));
    PutU32(d + tradelink::kQuoteAsks + 8 * i, q.asks[i].price);
    PutU32(d + tradelink::kQuoteAsks + 8 * i + 4, static_cast<std::uint32_t>(VolumeField(q.asks[i].volume)));
  }
  PutU32(d + tradelink::kQuoteEnd, static_cast<std::uint32_t>(tradelink::kQuoteEndMark));
  run_->sendTo(run_->socket.load(), run_->peerPort.load(), d, sizeof d);
}

// The destination gets no size check, so it must have room for kMaxSubscriptions records. Without
// a run or a destination the count is 0.
int TradeLink::CopySubscriptions(LinkSubscription* destination, int* count) {
  int n = 0;
  if (run_ && destination) {
    std::lock_guard guard(run_->lock);
    n = static_cast<int>(run_->subscriptions.size());
    std::copy(run_->subscriptions.begin(), run_->subscriptions.end(), destination);
  }
  if (count) *count = n;
  return n;
}

// Copies the marks whose code equals either of the two given; an empty second code is left out.
// Marks beyond the room are dropped, and the counts tell how many were copied. One lock covers
// both lists.
void TradeLink::CopyPositionsAndOrders(const char* code, const char* secondCode, PositionMark* positions,
                                       int positionRoom, int* positionCount, OrderMark* orders, int orderRoom,
                                       int* orderCount) {
  int p = 0, o = 0;
  if (run_) {
    const bool useSecond = secondCode && *secondCode;
    auto matches = [&](const char(&field)[8]) {
      return SameCode(field, sizeof field, code) || (useSecond && SameCode(field, sizeof field, secondCode));
    };
    std::lock_guard guard(run_->lock);
    for (int i = 0; i < run_->positions.count && p < positionRoom && positions; ++i) {
      if (matches(run_->positions.records[i].Code)) positions[p++] = run_->positions.records[i];
    }
    for (int i = 0; i < run_->orders.count && o < orderRoom && orders; ++i) {
      if (matches(run_->orders.records[i].Code)) orders[o++] = run_->orders.records[i];
    }
  }
  if (positionCount) *positionCount = p;
  if (orderCount) *orderCount = o;
}

// Hands out the oldest waiting pick and removes it; false means that none is left.
bool TradeLink::TakeContractPick(LinkContractPick* pick) {
  if (!run_ || !pick) return false;
  std::lock_guard guard(run_->lock);
  if (run_->picks.empty()) return false;
  *pick = run_->picks.front();
  run_->picks.pop_front();
  return true;
}

std::string MarketLinkCodeSource::ShortCodeOf(std::uint32_t instrument) {
  const STKNAME* name = TDataIO::GetNameRecord(instrument);
  // The name record is looked up again in the futures market, because its place there leads to the
  // short code.
  const STKNAME* futures = name ? CMarketMerger::Instance()->FindInFuturesMarket(name) : nullptr;
  if (!futures) return {};
  for (int m = 0; m < TDataIO::MarketCount(); ++m) {
    TMarketData* market = TDataIO::Market(m);
    if (!market || !market->Names() || !market->ShortCodes()) continue;
    const STKNAME* first = market->Names();
    // Finds the market whose name array holds the record. The same index then selects the entry in
    // the short code array that runs parallel to it.
    if (futures < first || futures >= first + market->Count()) continue;
    const STKSHORTCODE& shortCode = market->ShortCodes()[futures - first];
    // strnlen bounds a code that fills its whole field without a NUL.
    return std::string(shortCode.code, strnlen(shortCode.code, sizeof shortCode.code));
  }
  return {};
}

// ---- The process's link.

TradeLink& ProcessTradeLink() {
  // Declared before the link, so it is destroyed after the link that was given it.
  static MarketLinkCodeSource codes;
  static TradeLink link(0, codes);
  return link;
}

// The link is built with window 0, and Start passes its window to the run, so the window should be
// set before the link is started.
void SetTradeLinkWindow(HWND window) { ProcessTradeLink().SetWindow(window); }

bool StartTradeLink() {
  const int port = mkt::ProfileInt("..\\cfg\\setting.ini", "Parameter", "Linkport", tradelink::kDefaultPort);
  return ProcessTradeLink().Start(port);
}

// Drops the result, so the caller does not learn whether the receiver ended in time.
void StopTradeLink() { ProcessTradeLink().Stop(); }

void SendLinkContract(const char* code, const char* secondCode) { ProcessTradeLink().SendContract(code, secondCode); }

void SendLinkQuote(std::uint32_t instrument, const STKREAL& quote) { ProcessTradeLink().SendQuote(instrument, quote); }

bool TakeLinkContractPick(LinkContractPick* pick) { return ProcessTradeLink().TakeContractPick(pick); }

int CopyLinkSubscriptions(LinkSubscription* destination, int* count) {
  return ProcessTradeLink().CopySubscriptions(destination, count);
}

void CopyLinkPositionsAndOrders(const char* code, const char* secondCode, PositionMark* positions, int positionRoom,
                                int* positionCount, OrderMark* orders, int orderRoom, int* orderCount) {
  ProcessTradeLink().CopyPositionsAndOrders(code, secondCode, positions, positionRoom, positionCount, orders, orderRoom,
                                            orderCount);
}
