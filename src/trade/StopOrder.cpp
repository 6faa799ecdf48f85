/*
 * Maintains the stop nodes of a position, answers volume and nearest-price questions about them,
 * and converts them to and from stop files. List order carries meaning: Sort puts nodes in
 * CompareStops order, and TrimToPosition takes units from the head, so on a sorted list the stops
 * nearest the market shrink first. Merging compares prices as whole thousandths, while sorting and
 * the nearest-stop search compare the doubles themselves. Reading filters out expired, inactive
 * and out-of-range records; writing skips only inactive ones.
 */
#include "trade/StopOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/files/FileApi.h"
#include "platform/files/SaveFile.h"

namespace {

constexpr char kMagic1[8] = "vxstop1";
constexpr char kMagic2[8] = "vxstop2";

bool SameKeys(const StopOrder& node, std::int64_t stop, std::int64_t trail, std::int64_t take) {
  return StopPriceKey(node.stopPrice) == stop && StopPriceKey(node.trailStep) == trail &&
         StopPriceKey(node.takeProfit) == take;
}

// Takes up to `excess` units from the nodes that pass `from`, head first;
// nodes left empty go. Returns whether anything changed.
template <typename Pred>
bool TakeExcess(std::vector<StopNode>& nodes, std::int32_t excess, Pred from) {
  bool changed = false;
  for (auto it = nodes.begin(); it != nodes.end() && excess > 0;) {
    if (!from(it->order)) {
      ++it;
      continue;
    }
    // With volumes 3 and 5 and an excess of 4, the first node gives 3 and is erased, and the
    // second gives 1 and keeps 4.
    const std::int32_t taken = std::min(it->order.volume, excess);
    it->order.volume -= taken;
    excess -= taken;
    changed = true;
    if (it->order.volume <= 0) {
      it = nodes.erase(it);
    } else {
      ++it;
    }
  }
  return changed;
}

}  // namespace

std::int64_t StopPriceKey(double price) {
  // The added 0.01 absorbs binary rounding: a product of 4349.9999999 still gives 4350, not 4349.
  const double key = std::floor(price * 1000 + 0.01);
  // A price that is not a number is none; one beyond the key's range keeps its end.
  if (!(key == key)) return 0;
  // Casting a double outside the int64 range is undefined, so both ends are cut off just inside
  // it.
  if (key >= 9.2e18) return INT64_MAX;
  if (key <= -9.2e18) return INT64_MIN;
  return static_cast<std::int64_t>(key);
}

// For a long, the higher stop-loss and the lower take-profit come first; for a short, the reverse.
// A long's stops at 3480 and 3500 are thus ordered 3500, 3480. When both nodes have a stop-loss,
// their take-profits are ignored and equal stops return 0.
int CompareStops(char direction, const StopOrder& a, const StopOrder& b) {
  const bool longSide = direction == '2';
  const bool aStop = HasStopLoss(a), bStop = HasStopLoss(b);
  if (aStop && bStop) {
    if (a.stopPrice == b.stopPrice) return 0;
    return (a.stopPrice > b.stopPrice) == longSide ? -1 : 1;
  }
  if (aStop != bStop) return aStop ? -1 : 1;
  if (a.takeProfit == b.takeProfit) return 0;
  return (a.takeProfit < b.takeProfit) == longSide ? -1 : 1;
}

// The reference count is left alone, since it belongs to this list's holders. The nodes are
// cleared before copying, so `other` must be a different list.
void StopOrderPointer::Assign(const StopOrderPointer& other) {
  nodes_.clear();
  for (const StopNode& node : other.nodes_) {
    if (IsActiveStop(node.order)) nodes_.push_back(node);
  }
}

bool StopOrderPointer::Release() {
  if (refCount_ > 0) --refCount_;
  if (refCount_ != 0) return false;
  nodes_.clear();
  return true;
}

bool StopOrderPointer::AddStop(std::int32_t volume, double stopPrice, double trailStep, double takeProfit,
                               double trailReference, int validity, const StopStamp& stamp) {
  const std::int64_t stopKey = StopPriceKey(stopPrice);
  const std::int64_t takeKey = StopPriceKey(takeProfit);
  // A trailing step needs a stop-loss to move. It is cleared before its key is computed, so such a
  // request can still merge with a node that has no step.
  if (stopKey == 0) trailStep = 0;
  if (stopKey != 0 || takeKey != 0) {
    const std::int64_t trailKey = StopPriceKey(trailStep);
    for (StopNode& node : nodes_) {
      StopOrder& s = node.order;
      // The sum is taken in 64 bits so that it cannot overflow. A node of 60 takes 40 more, but 41
      // more need another node.
      if (static_cast<std::int64_t>(s.volume) + volume <= 100 && SameKeys(s, stopKey, trailKey, takeKey) &&
          (s.validDay == 0) == (validity == 0)) {
        // The merged node keeps its own trailing reference and valid day; only its volume and time
        // stamp change.
        s.volume += volume;
        s.created = stamp.now;
        return true;
      }
    }
  }
  StopOrder s{};
  s.stopPrice = stopPrice;
  s.trailStep = trailStep;
  s.takeProfit = takeProfit;
  s.trailReference = trailReference;
  // Trailing starts from the last price when no reference is given. With neither, the step is
  // dropped and the node becomes a fixed stop.
  if (PriceSet(s.trailStep) && !PriceSet(s.trailReference)) {
    s.trailReference = stamp.lastPrice;
    if (!PriceSet(stamp.lastPrice)) s.trailStep = 0;
  }
  s.created = stamp.now;
  s.volume = volume;
  s.validDay = validity == 1 ? stamp.tradeDay : 0;
  try {
    Append(s);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// keepIndex counts positions before pruning; the kept node may end up at a lower index.
void StopOrderPointer::Prune(int keepIndex) {
  std::vector<StopNode> kept;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    if (IsActiveStop(nodes_[i].order) || static_cast<int>(i) == keepIndex) kept.push_back(nodes_[i]);
  }
  nodes_.swap(kept);
}

void StopOrderPointer::Sort(char direction) {
  // The sort is stable, so nodes that compare equal keep their earlier order.
  std::stable_sort(nodes_.begin(), nodes_.end(), [direction](const StopNode& a, const StopNode& b) {
    return CompareStops(direction, a.order, b.order) < 0;
  });
}

bool StopOrderPointer::TrimToPosition(std::int32_t positionVolume) {
  bool changed = false;
  const std::int32_t stopExcess = GetStopVolume() - positionVolume;
  if (stopExcess > 0) changed |= TakeExcess(nodes_, stopExcess, HasStopLoss);
  // Measured after the first trim because a node with both prices counts in both sums. For a
  // position of 5, one such node of 8 is cut to 5 above, which leaves no take-profit excess here.
  const std::int32_t takeExcess = GetTakeProfitVolume() - positionVolume;
  if (takeExcess > 0) {
    changed |= TakeExcess(nodes_, takeExcess, [](const StopOrder& s) { return HasTakeProfit(s) && !HasStopLoss(s); });
  }
  return changed;
}

namespace {
template <typename Pred>
std::int32_t SumVolume(const std::vector<StopNode>& nodes, Pred pred) {
  std::int32_t total = 0;
  for (const StopNode& node : nodes) {
    if (pred(node.order)) total += node.order.volume;
  }
  return total;
}
}  // namespace

std::int32_t StopOrderPointer::GetStopVolume() const { return SumVolume(nodes_, HasStopLoss); }
std::int32_t StopOrderPointer::GetTakeProfitVolume() const { return SumVolume(nodes_, HasTakeProfit); }
// A node with both prices counts once here, though it is in both the stop and the take-profit sum.
std::int32_t StopOrderPointer::GetProtectedVolume() const {
  return SumVolume(nodes_, [](const StopOrder& s) { return HasStopLoss(s) || HasTakeProfit(s); });
}
std::int32_t StopOrderPointer::GetTotalVolume() const {
  return SumVolume(nodes_, [](const StopOrder&) { return true; });
}

// Works on an unsorted list: one pass finds the two nearest prices, a second adds up the units at
// them. The two prices may come from different nodes. For a long with 2 units at 3480 and nodes of
// 1 and 3 at 3500, the stop is 3500 with volume 4.
NearestStops GetNearestStops(const StopOrderPointer* list, char direction) {
  NearestStops n;
  if (list == nullptr) return n;
  const bool longSide = direction == '2';
  bool haveStop = false, haveTake = false;
  for (const StopNode& node : list->Nodes()) {
    const StopOrder& s = node.order;
    if (HasStopLoss(s) && (!haveStop || (longSide ? s.stopPrice > n.stopPrice : s.stopPrice < n.stopPrice))) {
      n.stopPrice = s.stopPrice;
      haveStop = true;
    }
    if (HasTakeProfit(s) && (!haveTake || (longSide ? s.takeProfit < n.takeProfit : s.takeProfit > n.takeProfit))) {
      n.takeProfit = s.takeProfit;
      haveTake = true;
    }
  }
  for (const StopNode& node : list->Nodes()) {
    // Exact comparison of doubles works because the nearest price was copied unchanged from a
    // node.
    if (haveStop && HasStopLoss(node.order) && node.order.stopPrice == n.stopPrice) n.stopVolume += node.order.volume;
    if (haveTake && HasTakeProfit(node.order) && node.order.takeProfit == n.takeProfit)
      n.takeProfitVolume += node.order.volume;
  }
  return n;
}

bool IsSaneStop(const StopOrder& s) {
  const auto price = [](double p) { return std::isfinite(p) && p >= 0 && p <= kMaxStopPrice; };
  return s.volume >= 1 && s.volume <= kMaxStopVolume && price(s.stopPrice) && price(s.trailStep) &&
         price(s.takeProfit) && price(s.trailReference) &&
         (s.validDay == 0 || (s.validDay >= 19700101 && s.validDay <= 99991231));
}

std::vector<StopOrder> ReadStopFile(const std::string& path, std::int32_t tradeDay) {
  std::vector<StopOrder> out;
  const platform::FileHandle fd =
      platform::OpenFile(path, platform::kFileRead, platform::OpenDisposition::kOpenExisting);
  if (fd == platform::kNoFile) return out;
  char magic[8] = {};
  // Stays 0 for a short or unknown header, which skips the read loop but still reaches the close
  // below.
  std::size_t recordSize = 0;
  if (platform::ReadAll(fd, magic, sizeof magic) == sizeof magic) {
    if (std::memcmp(magic, kMagic2, sizeof magic) == 0) recordSize = sizeof(StopOrder);
    if (std::memcmp(magic, kMagic1, sizeof magic) == 0) recordSize = sizeof(StopOrder_1);
  }
  while (recordSize != 0) {
    StopOrder s{};
    // A version 1 record fills just the first 48 bytes of the zeroed node, whose layout it shares.
    // An incomplete record at the end stops the reading, and the nodes before it are kept.
    if (platform::ReadAll(fd, &s, recordSize) != static_cast<std::int64_t>(recordSize)) break;
    if (recordSize == sizeof(StopOrder_1)) s.validDay = 0;
    s.next = 0;
    // Dates as yyyymmdd numbers compare in calendar order; a stop valid for tradeDay itself stays.
    if (s.validDay != 0 && s.validDay < tradeDay) continue;  // a day stop of an earlier day
    // A damaged or hostile node never protects (or closes) a position.
    if (IsActiveStop(s) && IsSaneStop(s)) out.push_back(s);
  }
  platform::CloseFileHandle(fd);
  return out;
}

bool WriteStopFile(const std::string& path, const StopOrderPointer* list) {
  platform::SaveFile file(path);
  if (!file.open() || !file.write(kMagic2, sizeof kMagic2)) return false;
  if (list != nullptr) {
    for (const StopNode& node : list->Nodes()) {
      if (!IsActiveStop(node.order)) continue;
      StopOrder s = node.order;
      s.next = 0;
      // The record is the struct's memory image, so any change to StopOrder's layout changes the
      // file format. The engine's noted flags are not saved.
      if (!file.write(&s, sizeof s)) return false;
    }
  }
  return file.commit();
}
