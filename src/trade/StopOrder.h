// The stop nodes of one position (stop-loss, trailing and take-profit prices
// for some units), the reference-counted list the entries of one position
// share, and the record layouts of the per-position ".sto" files.
// GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Both records are naturally aligned: no packing needed, and none wanted, so
// that in-memory nodes are aligned.
// A node of the first file version (48 bytes), and the first 48 bytes of StopOrder.
struct StopOrder_1 {
  std::uint32_t reserved;
  std::uint32_t created;  // CTime32 value
  std::int32_t volume;
  std::uint32_t next;  // a link in the old in-memory list; 0 in every file we write
  double stopPrice;
  double trailStep;
  double takeProfit;
  double trailReference;
};
static_assert(sizeof(StopOrder_1) == 48);

// A stop node and the 56-byte record of version-2 files: StopOrder_1 and the valid date.
struct StopOrder {
  std::uint32_t reserved;
  std::uint32_t created;  // CTime32 value
  std::int32_t volume;
  std::uint32_t next;  // 0 in every file we write
  double stopPrice;
  double trailStep;
  double takeProfit;
  double trailReference;
  std::int32_t validDay;  // yyyymmdd: a day stop valid for that trade date; 0 until cancelled
  std::uint32_t padding;
};
static_assert(sizeof(StopOrder) == 56);
static_assert(offsetof(StopOrder, created) == 4);
static_assert(offsetof(StopOrder, volume) == 8);
static_assert(offsetof(StopOrder, next) == 12);
static_assert(offsetof(StopOrder, stopPrice) == 16);
static_assert(offsetof(StopOrder, trailStep) == 24);
static_assert(offsetof(StopOrder, takeProfit) == 32);
static_assert(offsetof(StopOrder, trailReference) == 40);
static_assert(offsetof(StopOrder, validDay) == 48);

// Prices count as set above this.
inline bool PriceSet(double price) { return price > 0.0001; }
inline bool HasStopLoss(const StopOrder& s) { return PriceSet(s.stopPrice); }
inline bool HasTakeProfit(const StopOrder& s) { return PriceSet(s.takeProfit); }
inline bool IsActiveStop(const StopOrder& s) { return s.volume > 0 && (HasStopLoss(s) || HasTakeProfit(s)); }
// The range of what a stop read from a file may hold: prices finite, from 0
// to kMaxStopPrice; a volume from 1 to kMaxStopVolume; a valid day 0 or a date.
inline constexpr double kMaxStopPrice = 1e9;
inline constexpr std::int32_t kMaxStopVolume = 1000000;
bool IsSaneStop(const StopOrder& s);
// A price in thousandths, the key under which nodes merge.
std::int64_t StopPriceKey(double price);

// Negative when a belongs before b in the list of a position of the given
// direction ('2' long, '3' short): stop-losses first, nearest to the market
// first; then take-profit-only nodes, nearest first.
int CompareStops(char direction, const StopOrder& a, const StopOrder& b);

// One in-memory node: the record and what the engine remembers of it.
struct StopNode {
  StopOrder order{};
  // Already reported that every unit of the position was tied up when it fired.
  bool frozenNoted = false;
  // Already reported that it fired with no quote to price its close by.
  bool unpricedNoted = false;
};

// What a new node needs from outside: the time stamp, the trade date of a day
// stop, and the instrument's last price for a trailing reference (0 when none).
struct StopStamp {
  std::uint32_t now = 0;  // CTime32 value
  std::int32_t tradeDay = 0;
  double lastPrice = 0;
};

// The stop list of one position, shared by its book entries. The count is
// the number of entries pointing at it; the stop dialog's private copy has 1.
class StopOrderPointer {
 public:
  StopOrderPointer() = default;
  // A private copy: count 1, the other list's active nodes.
  explicit StopOrderPointer(const StopOrderPointer& other) { Assign(other); }
  StopOrderPointer& operator=(const StopOrderPointer&) = delete;

  // Replaces the nodes with copies of the other list's active nodes, in order.
  void Assign(const StopOrderPointer& other);
  void AddRef() { ++refCount_; }
  // True when the count reached 0: the nodes are gone and the caller frees the head.
  bool Release();
  int RefCount() const { return refCount_; }
  bool Shared() const { return refCount_ != 1; }

  // Merges into the first node with the same prices and kind of validity that
  // stays at 100 units or fewer, else appends a node. validity 1 makes a day stop.
  bool AddStop(std::int32_t volume, double stopPrice, double trailStep, double takeProfit, double trailReference,
               int validity, const StopStamp& stamp);
  // Removes every inactive node except the one at keepIndex (-1 keeps none).
  void Prune(int keepIndex);
  void Sort(char direction);
  // Takes the excess over `positionVolume` from the stop-loss nodes from the
  // head, then from the take-profit-only nodes. True when the list changed.
  bool TrimToPosition(std::int32_t positionVolume);

  std::int32_t GetStopVolume() const;
  std::int32_t GetTakeProfitVolume() const;
  std::int32_t GetProtectedVolume() const;
  std::int32_t GetTotalVolume() const;

  std::vector<StopNode>& Nodes() { return nodes_; }
  const std::vector<StopNode>& Nodes() const { return nodes_; }
  bool Empty() const { return nodes_.empty(); }
  void Append(const StopOrder& order) { nodes_.push_back(StopNode{order, false}); }

 private:
  std::vector<StopNode> nodes_;
  int refCount_ = 1;
};

// The nearest stop and take-profit of a position and the units at exactly those prices.
struct NearestStops {
  double stopPrice = 0;
  std::int32_t stopVolume = 0;
  double takeProfit = 0;
  std::int32_t takeProfitVolume = 0;
};
NearestStops GetNearestStops(const StopOrderPointer* list, char direction);

// ".sto" files: an 8-byte magic ("vxstop2" or "vxstop1" and a zero byte)
// and 56- or 48-byte records.
// Reads the active nodes of a file, dropping day stops of a date before
// `tradeDay`; the in-memory link is cleared. A missing or short file, or an
// unknown magic, gives no nodes.
std::vector<StopOrder> ReadStopFile(const std::string& path, std::int32_t tradeDay);
// Writes version 2 through a crash-safe replace: the magic and every active
// node (link 0). A null list writes the magic alone. False on failure (the old
// file is then kept whole).
bool WriteStopFile(const std::string& path, const StopOrderPointer* list);
