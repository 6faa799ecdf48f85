/*
 * Keeps the held positions as a sorted vector of entries and derives volumes, averages and profits
 * for them. A broker list rebuilds the book in a fixed sequence: PositionListAsked,
 * StartPositionList, AddPosition per record, ClosePositionList. Trades that arrive meanwhile wait,
 * and otherwise change an entry directly. Orders feed the frozen volume, which is recounted from
 * the order list. A stop that fires becomes a pending record under a ticket, and is later settled
 * or put back according to what becomes of its order. Entries are addressed by index, so sorting
 * or erasing makes earlier indexes stale.
 */
#include "trade/PositionBook.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string_view>

#include "core/CTime32.h"
#include "platform/clock/Clock.h"
#include "platform/text/GbkCodec.h"
#include "trade/HeldVolume.h"
#include "trade/PositionStops.h"
#include "trade/TradeContracts.h"
#include "trade/TradeLog.h"

namespace {

// A code field of N bytes, terminated or not.
template <std::size_t N>
std::string_view Code(const char (&field)[N]) {
  // The length is bounded by N because a code that fills its field has no terminator.
  return {field, strnlen(field, N)};
}

// A string that has run out reads as 0, so a code that is a prefix of another sorts before it, and
// two strings that end together compare equal.
int CompareNoCase(std::string_view a, std::string_view b) {
  for (std::size_t i = 0;; ++i) {
    const int ca = i < a.size() ? std::tolower(static_cast<unsigned char>(a[i])) : 0;
    const int cb = i < b.size() ? std::tolower(static_cast<unsigned char>(b[i])) : 0;
    if (ca != cb || ca == 0) return ca - cb;
  }
}

bool SameCode(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

bool IsLong(char direction) { return direction == tradecode::kLong; }

// Order book offset as the frozen-volume rule counts it.
char NormalisedOffset(char offset, const CContractInfo* info, bool missingContractIsClose, PositionHost& host) {
  if (offset == tradecode::kForceClose || offset == tradecode::kCloseYesterday) return tradecode::kClose;
  if (offset == tradecode::kCloseToday) {
    // Without contract data the exchange is unknown, so the caller decides. The choice matters in
    // AddFrozen, where a close-today order reaches the today part and a plain close reaches the
    // other kinds.
    if (info == nullptr) return missingContractIsClose ? tradecode::kClose : tradecode::kCloseToday;
    if (!host.ExchangeUsesCloseToday(info->ExchangeID)) return tradecode::kClose;
  }
  return offset;
}

bool IsLiveOrder(const CKaloOrderField& o) {
  return o.Status == tradecode::kPartTradedQueueing || o.Status == tradecode::kNoTradeQueueing;
}

// The position side a close order of this direction reduces.
char ClosedSide(const CKaloOrderField& o) {
  return tradecode::DirectionOf(o.Direction) == tradecode::kSell ? tradecode::kLong : tradecode::kShort;
}

// Takes t units at average a out of a position's average and returns the average of the rest. Five
// units at 102 with two of them at 105 leave (510 - 210) / 3 = 100. The caller must ensure that t
// differs from volume, or the division is by zero.
double Derived(std::int32_t volume, double average, std::int32_t t, double a) {
  return (volume * average - t * a) / (static_cast<double>(volume) - t);
}

}  // namespace

std::uint32_t PositionHost::Now() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return CTime32(st).GetValue();
}

InvestorPosition_Lite::InvestorPosition_Lite(const PositionReplyRecord& r, std::uint32_t quoteItem) {
  std::memcpy(contract, r.InstrumentID, sizeof contract);
  // Cuts the code to seven characters and guarantees a terminator, whatever the record's field
  // held.
  contract[7] = 0;
  direction = r.PosiDirection;
  hedge = r.HedgeFlag;
  volume = r.Volume;
  // These are the record's raw figures, which may still be totals. Callers overwrite them with the
  // result of ConvertReplyPrices.
  avgOpenPrice = baseOpenPrice = r.OpenPrice;
  avgHoldPrice = baseHoldPrice = r.HoldAmount;
  item = quoteItem;
}

// Quotes are scaled integers. With a raw price of 35200 and a divisor of 10 the price is 3520, so
// two long units opened at 3500 with a multiplier of 10 earn 20 * 2 * 10 = 400, and a short
// position loses the same.
FloatingProfits PositionProfits(const InvestorPosition_Lite& e, std::int32_t multiplier, const STKREAL& real,
                                std::uint32_t divisor) {
  FloatingProfits f;
  // Until there is a last price the previous close stands in for it. If both are 0, or nothing is
  // held, neither profit is marked as shown.
  const std::uint32_t raw = real.last != 0 ? real.last : real.prevClose;
  if (e.volume <= 0 || raw == 0 || divisor == 0) return f;
  const double price = static_cast<double>(raw) / divisor;
  const double sign = IsLong(e.direction) ? 1 : -1;
  f.byOpenShown = true;
  f.byOpen = sign * (price - e.avgOpenPrice) * e.volume * multiplier;
  // A hold average of 0 stands for an unknown price, so no profit is worked out from it.
  f.byHoldShown = e.avgHoldPrice != 0;
  f.byHold = f.byHoldShown ? sign * (price - e.avgHoldPrice) * e.volume * multiplier : 0;
  return f;
}

// Orders by code, then direction, then kind, which puts the parts of a split position next to each
// other. Hedge flags are not compared, so entries that differ only there keep their arrival order
// under the stable sort.
bool ComparePositions(const InvestorPosition_Lite& a, const InvestorPosition_Lite& b) {
  const int byCode = CompareNoCase(Code(a.contract), Code(b.contract));
  if (byCode != 0) return byCode < 0;
  if (a.direction != b.direction) return a.direction < b.direction;
  return a.kind < b.kind;
}

PositionBook::PositionBook(PositionContext& context) : ctx_(context), stops_(std::make_unique<PositionStops>(*this)) {}

// Entries hold counted pointers to stop lists, and those references are given back by hand while
// the entries still exist.
PositionBook::~PositionBook() { stops_->ReleaseAllPositionStops(); }

const CContractInfo* PositionBook::ContractOf(const InvestorPosition_Lite& entry) const {
  return FindContractInfo(ctx_.model.contracts, Code(entry.contract));
}

void PositionBook::Sort() { std::stable_sort(entries_.begin(), entries_.end(), ComparePositions); }

// A position is split into a yesterday and a today part only where the exchange treats close-today
// as an offset of its own. An unknown contract or another direction value leaves it as one
// undivided entry.
bool PositionBook::IsSplit(const InvestorPosition_Lite& entry, const CContractInfo* info) {
  return (entry.direction == tradecode::kLong || entry.direction == tradecode::kShort) && info != nullptr &&
         ctx_.host.ExchangeUsesCloseToday(info->ExchangeID);
}

// Turns the record's figures into prices per unit, depending on DateKind. For kind 1 both are
// totals: 70400 for two units with a multiplier of 10 becomes 3520. For kind 2 the open price is
// taken as it is and the hold figure is a difference to RefPrice. For other kinds both are already
// unit prices.
void PositionBook::ConvertReplyPrices(const PositionReplyRecord& r, const CContractInfo* info, double* open,
                                      double* hold) const {
  *open = r.OpenPrice;
  *hold = r.HoldAmount;
  // Without a multiplier (or a volume) totals cannot become unit prices: they
  // stay 0, which the positions list shows as unknown.
  const double perUnit = info != nullptr ? static_cast<double>(r.Volume) * info->VolumeMultiple : 0;
  const bool divisible = perUnit != 0;
  if (r.DateKind == 1) {
    *open = divisible ? r.OpenPrice / perUnit : 0;
    *hold = divisible ? r.HoldAmount / perUnit : 0;
  } else if (r.DateKind == 2) {
    // With RefPrice 3550, two units, a multiplier of 10 and a hold figure of 600, the difference
    // is 30 per unit. That gives a long position a hold price of 3520 and a short one 3580.
    const double amount = divisible ? r.HoldAmount / perUnit : 0;
    *hold = !divisible ? 0 : IsLong(r.PosiDirection) ? r.RefPrice - amount : r.RefPrice + amount;
  }
}

// Books one record of the list as one entry, or as two where the position is split. A record
// without volume counts as handled. False means that memory ran out while the entry was being
// stored.
bool PositionBook::AddPosition(const PositionReplyRecord& record) {
  if (record.Volume < 1) return true;
  // A record that comes again within its list (the broker pushed it twice)
  // states the same position again: it replaces what the earlier one booked.
  // The list's entries carry no stops yet, so they go without a trace.
  std::string key(Code(record.InstrumentID));
  // Codes are compared without regard to case elsewhere, so the key is folded too. Otherwise a
  // repeat in other letters would be booked a second time.
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // DateKind is part of the key, so records of one position that differ in it are not taken for
  // repeats of each other.
  key += {'|', record.PosiDirection, record.HedgeFlag, static_cast<char>('0' + record.DateKind)};
  // One record may have booked two entries under the same key, so the pass drops every match. It
  // moves the remaining entries and keys down together, which keeps key i paired with entry i. If
  // the two lengths differ the pairing is lost and nothing is replaced.
  if (rebuilding_ && listKeys_.size() == entries_.size()) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (listKeys_[i] == key) continue;
      if (kept != i) {
        entries_[kept] = entries_[i];
        listKeys_[kept] = std::move(listKeys_[i]);
      }
      ++kept;
    }
    entries_.resize(kept);
    listKeys_.resize(kept);
  }
  InvestorPosition_Lite entry(record, ctx_.host.FindQuoteItem(std::string(Code(record.InstrumentID))));
  const CContractInfo* info = ContractOf(entry);
  ConvertReplyPrices(record, info, &entry.avgOpenPrice, &entry.avgHoldPrice);
  entry.baseOpenPrice = entry.avgOpenPrice;
  entry.baseHoldPrice = entry.avgHoldPrice;
  const std::int32_t v = entry.volume;
  try {
    if (IsSplit(entry, info)) {
      // Today's part is built from the trade list, because the record states a single volume and
      // average for the whole position.
      const TodayTrades today = SumTodayTrades(entry.contract, entry.direction, entry.hedge, true, v);
      const std::int32_t t = today.volume, y = v - t;
      InvestorPosition_Lite todayPart = entry;
      todayPart.kind = positionkind::kToday;
      todayPart.volume = t;
      todayPart.avgOpenPrice = todayPart.avgHoldPrice = todayPart.baseOpenPrice = todayPart.baseHoldPrice =
          today.averagePrice;
      entry.kind = positionkind::kYesterday;
      entry.volume = y;
      // Yesterday's average is what remains after today's units are taken out. Five units at 102,
      // two of them opened today at 105, leave three at 100. The test for zero avoids a division
      // by zero when the whole position is from today.
      entry.avgOpenPrice = y != 0 ? ((y + t) * entry.avgOpenPrice - t * today.averagePrice) / y : 0;
      entry.avgHoldPrice = y != 0 ? ((y + t) * entry.avgHoldPrice - t * today.averagePrice) / y : 0;
      entry.baseOpenPrice = entry.avgOpenPrice;
      entry.baseHoldPrice = entry.avgHoldPrice;
      // A part without units gets no entry, so a position opened entirely today is booked as its
      // today part alone.
      if (y >= 1) entries_.push_back(entry);
      if (t >= 1) entries_.push_back(todayPart);
    } else {
      const TodayTrades today = SumTodayTrades(entry.contract, entry.direction, entry.hedge, false, v);
      // The undivided entry keeps the broker's average for all its units, while the base averages
      // cover just the units from before today's opens. CloseOnEntry mixes the two again after a
      // close. If every unit is from today there is no older rest, and dividing by it would fail.
      if (today.volume < v) {
        entry.baseOpenPrice = Derived(v, entry.avgOpenPrice, today.volume, today.averagePrice);
        entry.baseHoldPrice = Derived(v, entry.avgHoldPrice, today.volume, today.averagePrice);
      }
      entries_.push_back(entry);
    }
    tagListEntries(key);
  } catch (const std::bad_alloc&) {
    // The yesterday part may have been stored before memory ran out for the today part, so
    // whatever did get in still needs its key.
    tagListEntries(key);
    return false;
  }
  return true;
}

void PositionBook::tagListEntries(const std::string& key) {
  if (!rebuilding_) return;
  try {
    // The resize gives the key to the newly added slots only, so both parts of a split record
    // receive it and earlier keys stay as they are.
    listKeys_.resize(entries_.size(), key);
  } catch (const std::bad_alloc&) {
    listKeys_.clear();  // out of step: later repeats are booked as they come
  }
}

void PositionBook::PositionListAsked() {
  // A second request while a list is still on its way must not forget trades already seen, or
  // ClosePositionList could take the list for whole.
  if (!listArriving_) tradesInWindow_ = false;
  listArriving_ = true;
}

void PositionBook::StartPositionList() {
  // The stop lists are reached through the entries, so they are released before the entries are
  // cleared. Trades in waiting_ are kept for ClosePositionList.
  stops_->ReleaseAllPositionStops();
  entries_.clear();
  listKeys_.clear();
  listArriving_ = true;
  rebuilding_ = true;
  bookKnown_ = false;
}

// Finishes the rebuild and tells whether the list can stand as it is. False means that a trade
// came in while the list was on its way, or that stops without a position await confirmation.
bool PositionBook::ClosePositionList() {
  listArriving_ = false;
  rebuilding_ = false;
  listKeys_.clear();
  bookKnown_ = true;
  // Sorting comes first because the steps below hand entry indexes to the stops and the host.
  Sort();
  RecalcFrozenVolumes();
  // Stops fired before the list still have their orders on the way.
  SyncStopOrderedVolumes();
  stops_->LoadPositionStops(ctx_.host.TradeDate());
  // A position with stops missing from the list is asked for once more
  // before its stops are taken for gone.
  const bool whole = !tradesInWindow_ && !stops_->OrphansAwaitConfirmation();
  tradesInWindow_ = false;
  // Waiting trades are not added to the new volumes, since the list may include them already. Only
  // opens are remembered, for the stops they still have to bring.
  for (const Trade_Lite& t : waiting_)
    if (t.OffsetFlag == tradecode::kOpen) owedStops_.push_back(t);
  waiting_.clear();
  // After a list that is not whole the owed trades stay queued, so a later list that is whole
  // attaches their stops.
  if (whole) AttachOwedStops();
  ctx_.host.PositionListRefilled();
  ctx_.host.RebuildPushList();
  return whole;
}

// Ends a list that did not complete. If the rebuild had not begun, the old book is still intact
// and the waiting trades are applied to it. If it had begun, the entries are partial, so the book
// counts as unknown and the same trades go through TradeWaits.
void PositionBook::PositionListFailed() {
  listArriving_ = false;
  tradesInWindow_ = false;
  listKeys_.clear();
  if (rebuilding_) {
    rebuilding_ = false;
    bookKnown_ = false;
  }
  std::vector<Trade_Lite> waiting;
  // The queue is emptied and listArriving_ cleared before the trades are applied. Otherwise
  // ApplyTradeToPositions would put them straight back into waiting_.
  waiting.swap(waiting_);
  for (const Trade_Lite& t : waiting) ApplyTradeToPositions(t);
}

// Empties the entries along with their stops, but leaves the list flags, waiting trades and
// pending stop orders untouched.
void PositionBook::ReleaseAllStops() {
  stops_->ReleaseAllPositionStops();
  entries_.clear();
  listKeys_.clear();
}

// Drops the list state and the queued trades. The entries stay until the next rebuild, but with
// bookKnown_ false no trade is applied to them.
void PositionBook::ForgetPositionList() {
  listArriving_ = rebuilding_ = tradesInWindow_ = false;
  bookKnown_ = false;
  waiting_.clear();
  owedStops_.clear();
}

// While a list is on its way the trade is kept whole, because a failed list may still need it
// applied. With no list under way and the book unknown, only an open is kept, for its stops.
void PositionBook::TradeWaits(const Trade_Lite& trade) {
  if (listArriving_) {
    tradesInWindow_ = true;
    waiting_.push_back(trade);
  } else if (trade.OffsetFlag == tradecode::kOpen) {
    owedStops_.push_back(trade);
  }
}

void PositionBook::AttachOwedStops() {
  std::vector<Trade_Lite> owed;
  // The queue is taken over first, so each trade gets a single attempt, whether or not an entry or
  // a stop is found for it.
  owed.swap(owedStops_);
  for (const Trade_Lite& t : owed) {
    const CContractInfo* info = FindContractInfo(ctx_.model.contracts, Code(t.InstrumentID));
    const int index = info != nullptr ? FindTradeEntry(t) : -1;
    if (index < 0) continue;  // closed out since: nothing left to protect
    if (stops_->AttachOpenedStops(index, t, *info).volume <= 0) continue;
    stops_->SortPositionStops(index);
    stops_->TrimPositionStops(index);
    stops_->SavePositionStops(index, true);
  }
}

// Finds how many units opened today are still held, and their average, by letting closes use up
// the opens in trade list order. With opens of 3 at 100 and 2 at 110 and an undivided entry of 4,
// one unit is used up, leaving 2 at 100 and 2 at 110: 4 units at 105.
TodayTrades PositionBook::SumTodayTrades(const std::string& contract, char direction, char hedge, bool todayOnly,
                                         std::int32_t entryVolume) const {
  const char openSide = IsLong(direction) ? tradecode::kBuy : tradecode::kSell;
  const char closeSide = IsLong(direction) ? tradecode::kSell : tradecode::kBuy;
  auto ofPosition = [&](const Trade_Lite& t) {
    return t.HedgeFlag == hedge && SameCode(Code(t.InstrumentID), contract);
  };
  std::int64_t totalOpen = 0, closedToday = 0;
  for (const Trade_Lite& t : ctx_.model.trades) {
    if (!ofPosition(t)) continue;
    const char side = tradecode::DirectionOf(t.Direction);
    if (t.OffsetFlag == tradecode::kOpen && side == openSide) totalOpen += t.Volume;
    if (t.OffsetFlag == tradecode::kCloseToday && side == closeSide) closedToday += t.Volume;
  }
  TodayTrades result;
  if (totalOpen == 0) return result;
  // For a today part, the close-today trades say how much is gone. An undivided position has no
  // such mark, so opens beyond the volume still held count as closed. If more is held than was
  // opened today, nothing is used up.
  std::int64_t consumed = todayOnly ? closedToday : std::max<std::int64_t>(totalOpen - entryVolume, 0);
  std::int64_t volume = 0;
  double amount = 0;
  for (const Trade_Lite& t : ctx_.model.trades) {
    if (!ofPosition(t) || t.OffsetFlag != tradecode::kOpen || tradecode::DirectionOf(t.Direction) != openSide) continue;
    // Takes the earliest opens first. With 4 units closed, an open of 3 vanishes entirely and the
    // next open of 2 keeps one unit at its own price.
    const std::int64_t swallowed = std::min<std::int64_t>(consumed, t.Volume);
    consumed -= swallowed;
    const std::int64_t left = t.Volume - swallowed;
    volume += left;
    amount += left * t.Price;
  }
  if (volume > 0) {
    result.volume = HeldVolume(volume);
    result.averagePrice = amount / volume;
  }
  return result;
}

// Copies the system number of the first order with this reference, cut to fit and terminated.
// Without a match, or with a size of 0, the buffer is left as it was, so the caller has to preset
// it.
char* PositionBook::FindOrderText(const char* orderRef, char* out, std::size_t size) const {
  for (const CKaloOrderField& o : ctx_.model.orders) {
    if (size == 0 || !SameCode(Code(o.OrderRef), orderRef)) continue;
    const std::size_t n = strnlen(o.OrderSysID, sizeof o.OrderSysID);
    const std::size_t copied = std::min(n, size - 1);
    std::memcpy(out, o.OrderSysID, copied);
    out[copied] = 0;
    break;
  }
  return out;
}

// Takes fresh averages from a single record without touching volumes or stops. It repeats the
// price steps of AddPosition on a probe and copies the result into the one entry that matches.
void PositionBook::OnPositionRecord(const PositionReplyRecord& record) {
  const std::string code(record.InstrumentID, strnlen(record.InstrumentID, sizeof record.InstrumentID));
  std::int64_t held = 0;
  for (const auto& e : entries_) {
    if (e.direction == record.PosiDirection && e.hedge == record.HedgeFlag && SameCode(Code(e.contract), code))
      held += e.volume;
  }
  const CContractInfo* info = FindContractInfo(ctx_.model.contracts, code);
  // The record speaks for the whole position, so its volume is compared with the sum of all parts.
  // A difference means that it describes another moment than the book, and its averages would not
  // fit.
  if (held != record.Volume || info == nullptr) return;
  InvestorPosition_Lite probe(record, kNoQuoteItem);
  ConvertReplyPrices(record, info, &probe.avgOpenPrice, &probe.avgHoldPrice);
  const std::int32_t v = record.Volume;
  std::uint8_t kind = positionkind::kUndivided;
  if (IsSplit(probe, info)) {
    const TodayTrades today = SumTodayTrades(code, probe.direction, probe.hedge, true, v);
    const std::int32_t t = today.volume, y = v - t;
    // With no units from before today there is no yesterday part to correct. The today part takes
    // its averages from the trades instead.
    if (y <= 0) return;
    probe.avgOpenPrice = ((y + t) * probe.avgOpenPrice - t * today.averagePrice) / y;
    probe.avgHoldPrice = ((y + t) * probe.avgHoldPrice - t * today.averagePrice) / y;
    probe.baseOpenPrice = probe.avgOpenPrice;
    probe.baseHoldPrice = probe.avgHoldPrice;
    kind = positionkind::kYesterday;
  } else {
    const TodayTrades today = SumTodayTrades(code, probe.direction, probe.hedge, false, v);
    probe.baseOpenPrice = probe.avgOpenPrice;
    probe.baseHoldPrice = probe.avgHoldPrice;
    if (today.volume < v) {
      probe.baseOpenPrice = Derived(v, probe.avgOpenPrice, today.volume, today.averagePrice);
      probe.baseHoldPrice = Derived(v, probe.avgHoldPrice, today.volume, today.averagePrice);
    }
  }
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    auto& e = entries_[i];
    if (e.kind != kind || e.direction != probe.direction || e.hedge != probe.hedge || !SameCode(Code(e.contract), code))
      continue;
    e.avgOpenPrice = probe.avgOpenPrice;
    e.avgHoldPrice = probe.avgHoldPrice;
    e.baseOpenPrice = probe.baseOpenPrice;
    e.baseHoldPrice = probe.baseHoldPrice;
    // Clears the mark that CloseOnEntry sets when a close leaves the averages in need of the
    // broker's figures.
    e.refreshFlag = 0;
    ctx_.host.PositionCellsChanged(static_cast<int>(i), 4, 7);
    break;
  }
}

// Finds the entry a trade changes, or -1. An open goes to its own side in any part but
// yesterday's, a plain close to the opposite side in any part but today's, and a close-today to
// the today part alone.
int PositionBook::FindTradeEntry(const Trade_Lite& trade) const {
  const char side = tradecode::DirectionOf(trade.Direction);
  const char offset = trade.OffsetFlag;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const auto& e = entries_[i];
    if (e.hedge != trade.HedgeFlag || !SameCode(Code(e.contract), Code(trade.InstrumentID))) continue;
    const bool opensThis = (IsLong(e.direction) ? side == tradecode::kBuy : side == tradecode::kSell);
    const bool closesThis = (e.direction == tradecode::kLong && side == tradecode::kSell) ||
                            (e.direction == tradecode::kShort && side == tradecode::kBuy);
    if (opensThis && (e.direction == tradecode::kLong || e.direction == tradecode::kShort) &&
        offset == tradecode::kOpen && e.kind != positionkind::kYesterday)
      return static_cast<int>(i);
    if (closesThis && offset == tradecode::kClose && e.kind != positionkind::kToday) return static_cast<int>(i);
    if (closesThis && offset == tradecode::kCloseToday && e.kind == positionkind::kToday) return static_cast<int>(i);
  }
  return -1;
}

void PositionBook::ApplyTradeToPositions(const Trade_Lite& trade) {
  const CContractInfo* info = FindContractInfo(ctx_.model.contracts, Code(trade.InstrumentID));
  if (info == nullptr) return;
  // A list on its way may hold the trade or not; a book being rebuilt or not
  // yet read has no entry to apply it to.
  if (listArriving_ || !bookKnown_) {
    TradeWaits(trade);
    return;
  }
  const bool closeToday = ctx_.host.ExchangeUsesCloseToday(info->ExchangeID);
  const int index = FindTradeEntry(trade);
  if (index >= 0) {
    if (trade.OffsetFlag == tradecode::kOpen) {
      OpenOnEntry(index, trade);
    } else {
      CloseOnEntry(index, trade);
    }
    return;
  }
  // An open without an entry starts a new one. A close without an entry changes nothing.
  if (trade.OffsetFlag == tradecode::kOpen) OpenNewEntry(trade, *info, closeToday);
}

void PositionBook::OpenOnEntry(int index, const Trade_Lite& trade) {
  auto& e = entries_[index];
  const std::int32_t q = trade.Volume;
  const double total = static_cast<double>(e.volume) + q;
  // Both averages weigh in the old volume, so they are computed before it grows: 2 units at 100
  // and 1 at 103 give 3 at 101. The base averages stay, because CloseOnEntry adds today's opens to
  // them from the trade list.
  e.avgOpenPrice = (e.volume * e.avgOpenPrice + q * trade.Price) / total;
  e.avgHoldPrice = (e.volume * e.avgHoldPrice + q * trade.Price) / total;
  e.volume = HeldVolume(static_cast<std::int64_t>(e.volume) + q);
  // Dereferencing the contract relies on ApplyTradeToPositions having turned away trades whose
  // contract is unknown.
  const StopOrder added = stops_->AttachOpenedStops(index, trade, *ContractOf(e));
  if (added.volume > 0) {
    stops_->SortPositionStops(index);
    stops_->TrimPositionStops(index);
    stops_->SavePositionStops(index, true);
  }
  ctx_.host.PositionCellsChanged(index, 2, 7);
  ctx_.host.UpdatePositionStopColumns(index);
  ctx_.host.PositionFilled(entries_[index], added);
}

void PositionBook::CloseOnEntry(int index, const Trade_Lite& trade) {
  auto& e = entries_[index];
  e.volume -= trade.Volume;
  if (e.volume <= 0) {
    CloseOutEntry(index);
    return;
  }
  if (e.kind == positionkind::kYesterday) {
    // Which older units the broker counts as closed is not known here, so the averages stay and
    // the entry is marked for a refresh.
    e.refreshFlag = 1;
  } else if (e.kind == positionkind::kToday) {
    // SumTodayTrades reads the model's trade list, so this trade must be in it already. Otherwise
    // its units would be missing from the close-today total and the average would still include
    // them.
    const TodayTrades today = SumTodayTrades(e.contract, e.direction, e.hedge, true, e.volume);
    e.avgOpenPrice = e.avgHoldPrice = today.averagePrice;
  } else {
    const TodayTrades today = SumTodayTrades(e.contract, e.direction, e.hedge, false, e.volume);
    const std::int32_t t = today.volume;
    // Combines the older units at the base average with what is left of today's opens. With 4
    // units left, 2 of them opened today at 105 and a base of 100, the average is (200 + 210) / 4
    // = 102.5.
    e.avgOpenPrice = ((static_cast<double>(e.volume) - t) * e.baseOpenPrice + t * today.averagePrice) / e.volume;
    e.avgHoldPrice = ((static_cast<double>(e.volume) - t) * e.baseHoldPrice + t * today.averagePrice) / e.volume;
    // Some older units remain, and their average is merely carried over from the base, so the
    // broker's figure is wanted.
    if (t < e.volume) e.refreshFlag = 1;
  }
  if (stops_->TrimPositionStops(index)) stops_->SavePositionStops(index, true);
  ctx_.host.PositionCellsChanged(index, 2, 7);
  ctx_.host.UpdatePositionStopColumns(index);
  ctx_.host.PositionFilled(entries_[index], StopOrder{});
}

void PositionBook::CloseOutEntry(int index) {
  auto& e = entries_[index];
  // The node count and the shared list are read before ReleaseEntry, which gives up this entry's
  // hold on the list. A count above 1 means that another holder keeps the list alive, so the
  // pointer can still be compared below.
  const bool hadNodes = stops_->CountPositionStops(index) > 0;
  StopOrderPointer* shared = e.stops != nullptr && e.stops->RefCount() > 1 ? e.stops : nullptr;
  e.volume = 0;
  stops_->ReleaseEntry(index);
  // A list still shared protects the position's other part: it is trimmed to
  // that part and its file (the same name) keeps the surviving stops.
  int survivor = index;
  for (std::size_t i = 0; shared != nullptr && i < entries_.size(); ++i) {
    if (entries_[i].stops == shared) {
      survivor = static_cast<int>(i);
      stops_->TrimPositionStops(survivor);
      break;
    }
  }
  stops_->SavePositionStops(survivor, hadNodes);
  // The copy serves the notice at the end, after the entry is gone. Erasing waits until the stops
  // are saved, because it shifts the index that the save uses.
  const InvestorPosition_Lite closed = entries_[index];
  entries_.erase(entries_.begin() + index);
  ctx_.host.PositionListRefilled();
  ctx_.host.RebuildPushList();
  ctx_.host.PositionFilled(closed, StopOrder{});
}

void PositionBook::OpenNewEntry(const Trade_Lite& trade, const CContractInfo& info, bool closeToday) {
  InvestorPosition_Lite e;
  std::memcpy(e.contract, trade.InstrumentID, sizeof e.contract);
  e.contract[7] = 0;
  e.direction = tradecode::DirectionOf(trade.Direction) == tradecode::kBuy ? tradecode::kLong : tradecode::kShort;
  e.hedge = trade.HedgeFlag;
  e.kind = closeToday ? positionkind::kToday : positionkind::kUndivided;
  e.volume = trade.Volume;
  e.avgOpenPrice = e.avgHoldPrice = e.baseOpenPrice = e.baseHoldPrice = trade.Price;
  e.item = ctx_.host.FindQuoteItem(e.contract);
  for (auto& other : entries_) {
    if (other.stops != nullptr && other.direction == e.direction && other.hedge == e.hedge && other.item == e.item) {
      // A new part joins the stop list of the position's other part, so one list protects both.
      // The reference is taken before the entry is stored, which is why the failure path below has
      // to give it back.
      e.stops = other.stops;
      e.stops->AddRef();
      break;
    }
  }
  try {
    entries_.push_back(e);
  } catch (const std::bad_alloc&) {
    if (e.stops != nullptr) e.stops->Release();
    return;
  }
  const int index = static_cast<int>(entries_.size()) - 1;
  stops_->AttachOpenedStops(index, trade, info);
  if (entries_[index].stops != nullptr) {
    stops_->SortPositionStops(index);
    stops_->TrimPositionStops(index);
    stops_->SavePositionStops(index, true);
  }
  // Sorting comes after the stop calls, since it may move the new entry away from the index they
  // use.
  Sort();
  ctx_.host.PositionListRefilled();
  ctx_.host.RebuildPushList();
}

// Adds the open units of one live close order to the entries it would reduce. It only adds, so
// callers set frozenVolume to zero first.
void PositionBook::AddFrozen(const CKaloOrderField& order, bool missingContractIsClose, bool onlySide, char side) {
  if (!IsLiveOrder(order)) return;
  const CContractInfo* info = FindContractInfo(ctx_.model.contracts, Code(order.InstrumentID));
  const char offset = NormalisedOffset(order.OffsetFlag, info, missingContractIsClose, ctx_.host);
  if (offset != tradecode::kClose && offset != tradecode::kCloseToday) return;
  const char closed = ClosedSide(order);
  if (onlySide && closed != side) return;
  // Only untraded units are held: an order for 10 with 4 traded freezes 6.
  const std::int64_t units = static_cast<std::int64_t>(order.Volume) - order.TradedVolume;
  if (units <= 0) return;  // nothing open: nothing held, never a negative hold
  for (auto& e : entries_) {
    if (e.direction != closed || e.hedge != order.HedgeFlag || !SameCode(Code(e.contract), Code(order.InstrumentID)))
      continue;
    const bool todayPart = e.kind == positionkind::kToday;
    // A close-today order freezes the today part, and a plain close freezes yesterday's part or an
    // undivided entry.
    if ((offset == tradecode::kCloseToday) == todayPart) e.frozenVolume = HeldVolume(e.frozenVolume + units);
  }
}

void PositionBook::RecalcFrozenVolumes() {
  for (auto& e : entries_) e.frozenVolume = 0;
  // Here a close-today order of an unknown contract keeps its offset and can only reach a today
  // part, whereas RecalcFrozenVolume counts it as a plain close.
  for (const auto& o : ctx_.model.orders) AddFrozen(o, false, false, 0);
  for (std::size_t i = 0; i < entries_.size(); ++i) ctx_.host.PositionCellsChanged(static_cast<int>(i), 3, 3);
}

// Handles the push of one order by recounting its position from all orders instead of adding a
// difference, so the same push arriving twice does no harm. The pending stop is settled first, so
// the closeable volumes shown at the end rest on both new counts.
void PositionBook::RecalcFrozenVolume(const CKaloOrderField& order) {
  SettlePendingStop(order);
  const CContractInfo* info = FindContractInfo(ctx_.model.contracts, Code(order.InstrumentID));
  if (NormalisedOffset(order.OffsetFlag, info, true, ctx_.host) == tradecode::kOpen) return;
  const char side = ClosedSide(order);
  std::vector<int> touched;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    auto& e = entries_[i];
    if (e.direction != side || e.hedge != order.HedgeFlag || !SameCode(Code(e.contract), Code(order.InstrumentID)))
      continue;
    e.frozenVolume = 0;
    touched.push_back(static_cast<int>(i));
  }
  for (const auto& o : ctx_.model.orders) {
    if (o.HedgeFlag == order.HedgeFlag && SameCode(Code(o.InstrumentID), Code(order.InstrumentID)))
      AddFrozen(o, true, true, side);
  }
  for (int i : touched) ctx_.host.PositionCellsChanged(i, 3, 3);
  ctx_.host.ShowCloseableVolumes();
}

// ---- Fired stops on their way ----

namespace {

// Drops blanks and folds case, so that a padded reference such as " 12a" and "12A" are the same
// key.
std::string RefKey(std::string_view reference) {
  std::string key;
  for (char c : reference)
    if (c != ' ') key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

// The refusal count's key of a position.
std::string StopPositionKey(const std::string& contract, char direction, char hedge) {
  // The kind is left out, so refusals for the yesterday and today parts of a position add up in
  // one count.
  return RefKey(contract) + "|" + direction + "|" + hedge;
}

}  // namespace

// Records units of a stop whose close order is about to go out, and returns the ticket by which
// later answers find it. The units count in stopOrderedVolume until the order shows up as working.
std::uint32_t PositionBook::NoteStopOrdered(int index, const StopOrder& node, std::int32_t units) {
  InvestorPosition_Lite& e = entries_[static_cast<std::size_t>(index)];
  PendingStopOrder p;
  p.ticket = nextTicket_++;
  // After a wrap the counter skips 0 and goes on from 1.
  if (nextTicket_ == 0) nextTicket_ = 1;
  p.contract = std::string(Code(e.contract));
  p.direction = e.direction;
  p.hedge = e.hedge;
  p.kind = e.kind;
  p.node = node;
  // The copy stands for the fired units alone and drops its link, because RestoreStop may later
  // put it into another list.
  p.node.volume = units;
  p.node.next = 0;
  pendingStops_.push_back(p);
  e.stopOrderedVolume += units;
  return p.ticket;
}

void PositionBook::SyncStopOrderedVolumes() {
  for (auto& e : entries_) {
    e.stopOrderedVolume = 0;
    for (const auto& p : pendingStops_) {
      // A working order is already counted in frozenVolume, so counting it here as well would hold
      // its units twice.
      if (!p.working && p.direction == e.direction && p.hedge == e.hedge && p.kind == e.kind &&
          SameCode(p.contract, Code(e.contract)))
        e.stopOrderedVolume += p.node.volume;
    }
  }
}

void PositionBook::StopOrderAccepted(std::uint32_t ticket, const std::string& ref) {
  for (auto& p : pendingStops_) {
    if (p.ticket != ticket) continue;
    p.ref = RefKey(ref);
    // Remembers how many order queries had been sent by then. SettlePendingStopsFromOrders uses it
    // to tell whether a list is late enough to show this order.
    p.queriesAtAcceptance = ctx_.model.orderQueriesSent;
  }
}

void PositionBook::StopOrderSettled(std::uint32_t ticket) {
  for (const auto& p : pendingStops_) {
    // The limit is meant for refusals in a row, so an order that ends well resets the count. This
    // comes before the erase below because the key is built from the pending record.
    if (p.ticket == ticket) stopRefusals_.erase(StopPositionKey(p.contract, p.direction, p.hedge));
  }
  std::erase_if(pendingStops_, [ticket](const PendingStopOrder& p) { return p.ticket == ticket; });
  SyncStopOrderedVolumes();
}

void PositionBook::StopOrderRefused(std::uint32_t ticket, const std::string& reason) {
  TakeBackStop(ticket, reason, true);
}

// An order that was never sent brings its stop back too, but does not count towards the refusal
// limit.
void PositionBook::StopOrderNotSent(std::uint32_t ticket, const std::string& reason) {
  TakeBackStop(ticket, reason, false);
}

void PositionBook::TakeBackStop(std::uint32_t ticket, const std::string& reason, bool refused) {
  const auto it = std::find_if(pendingStops_.begin(), pendingStops_.end(),
                               [ticket](const PendingStopOrder& p) { return p.ticket == ticket; });
  if (it == pendingStops_.end()) return;
  const PendingStopOrder pending = *it;
  pendingStops_.erase(it);
  // The units are taken off the ordered volume before the stop returns, so they are not counted as
  // on their way and guarded by a stop at once.
  SyncStopOrderedVolumes();
  RestoreStop(pending, reason, refused);
}

bool PositionBook::StopOrderRefusedByRef(const std::string& ref, const std::string& reason) {
  const std::string key = RefKey(ref);
  // A pending stop that is not yet accepted has no reference, so an empty key must not match or it
  // would pick such a record.
  const auto it = std::find_if(pendingStops_.begin(), pendingStops_.end(),
                               [&](const PendingStopOrder& p) { return !key.empty() && p.ref == key; });
  if (it == pendingStops_.end()) return false;
  StopOrderRefused(it->ticket, reason);
  return true;
}

void PositionBook::SettlePendingStop(const CKaloOrderField& order) {
  const std::string key = RefKey(Code(order.OrderRef));
  const auto it = std::find_if(pendingStops_.begin(), pendingStops_.end(),
                               [&](const PendingStopOrder& p) { return !key.empty() && p.ref == key; });
  if (it == pendingStops_.end() || order.Volume == 0) return;  // a fill notice: the order's own push follows
  if (!tradecode::IsFinalStatus(order.Status)) {
    // Working: the frozen volume holds its units from now on.
    it->working = true;
    SyncStopOrderedVolumes();
    return;
  }
  const std::int32_t rest = order.Volume - order.TradedVolume;
  // Only a cancel that was not asked for here brings the stop back. A complete fill or a requested
  // cancel ends below as settled.
  if (order.Status == tradecode::kCancelled && rest > 0 && !CancelAsked(ctx_.model, key)) {
    // Rejected or cancelled by the exchange itself, wholly or after part of
    // it traded: the stop comes back for the units left untraded.
    PendingStopOrder pending = *it;
    // An order for 5 with 2 traded returns a stop for 3 units, and never more than the units that
    // fired.
    pending.node.volume = std::min(pending.node.volume, rest);
    pendingStops_.erase(it);
    SyncStopOrderedVolumes();
    RestoreStop(pending, std::string(Code(order.Note)), true);
    return;
  }
  StopOrderSettled(it->ticket);
}

void PositionBook::SettlePendingStopsFromOrders() {
  // References are collected first, because settling erases from pendingStops_ and would upset a
  // loop over it.
  std::vector<std::string> refs;
  for (const auto& p : pendingStops_)
    if (!p.ref.empty()) refs.push_back(p.ref);
  for (const std::string& ref : refs) {
    const auto& orders = ctx_.model.orders;
    const auto it = std::find_if(orders.begin(), orders.end(),
                                 [&ref](const CKaloOrderField& o) { return RefKey(Code(o.OrderRef)) == ref; });
    if (it != orders.end()) {
      const CKaloOrderField order = *it;
      SettlePendingStop(order);
      continue;
    }
    // Accepted before this list was asked for, yet not in it: the close was
    // lost on its way and never reached the exchange.
    const auto lost = std::find_if(pendingStops_.begin(), pendingStops_.end(),
                                   [&ref](const PendingStopOrder& p) { return p.ref == ref; });
    // If the list was asked for too early to show the order, the stop stays pending for a later
    // list.
    if (lost != pendingStops_.end() && OrderListShowsOrdersAcceptedAt(ctx_.model, lost->queriesAtAcceptance))
      StopOrderRefused(lost->ticket, FormatLogText(platform::GBK("委托%s未到达交易所"), ref.c_str()));
  }
}

// Closes the books on accepted orders without restoring their stops. Pending records without a
// reference stay, as their answer is still due.
void PositionBook::SettleOldDayStopOrders() {
  std::vector<std::uint32_t> tickets;
  for (const auto& p : pendingStops_)
    if (!p.ref.empty()) tickets.push_back(p.ticket);
  for (std::uint32_t ticket : tickets) StopOrderSettled(ticket);
}

void PositionBook::RestoreStop(const PendingStopOrder& pending, const std::string& reason, bool counted) {
  int index = -1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const auto& e = entries_[i];
    if (e.volume <= 0 || e.direction != pending.direction || e.hedge != pending.hedge ||
        !SameCode(Code(e.contract), pending.contract))
      continue;
    // The first part of the position found will do, but one of the stop's own kind replaces it. A
    // stop whose part is closed by now thus goes to the part that is left.
    if (index < 0 || e.kind == pending.kind) index = static_cast<int>(i);
  }
  if (index < 0) {
    ctx_.log.TradeLog(0, FormatLogText(platform::GBK("1|平仓单被拒绝，持仓已不存在，止损止盈未恢复|%s|%c|%c|%i|%s"),
                                       pending.contract.c_str(), pending.direction, pending.hedge, pending.node.volume,
                                       reason.c_str()));
    return;
  }
  // The count goes up only for real refusals. The one that reaches the limit gives the stop up
  // instead of restoring it, which ends the cycle of firing and being refused.
  if (counted &&
      ++stopRefusals_[StopPositionKey(pending.contract, pending.direction, pending.hedge)] >= kStopRefusalLimit) {
    GiveUpStops(pending, reason);
    return;
  }
  InvestorPosition_Lite& e = entries_[static_cast<std::size_t>(index)];
  const StopOrder& s = pending.node;
  bool added = true;
  // An existing list, perhaps shared with the other part, takes the stop as a further node.
  // Without a list AddPositionStop has to create one, and if that fails there is nothing to trim
  // or save.
  if (e.stops != nullptr) {
    e.stops->Append(s);
  } else {
    added = stops_->AddPositionStop(index, s.volume, s.stopPrice, s.trailStep, s.takeProfit, s.trailReference,
                                    s.validDay != 0 ? 1 : 0);
  }
  if (!added) return;
  stops_->SortPositionStops(index);
  stops_->TrimPositionStops(index);
  ctx_.log.TradeLog(0, FormatLogText(platform::GBK(counted ? "1|平仓单被拒绝，恢复止损止盈|%s|%c|%c|%i|%.3f|%.3f|%s"
                                                           : "1|平仓单未发出，恢复止损止盈|%s|%c|%c|%i|%.3f|%.3f|%s"),
                                     pending.contract.c_str(), e.direction, e.hedge, s.volume, s.stopPrice,
                                     s.takeProfit, reason.c_str()));
  ctx_.host.UpdatePositionStopColumns(index);
  stops_->SavePositionStops(index, true);
}

void PositionBook::GiveUpStops(const PendingStopOrder& pending, const std::string& reason) {
  // Starts the count afresh, so that a stop set later on this position gets the full number of
  // attempts.
  stopRefusals_.erase(StopPositionKey(pending.contract, pending.direction, pending.hedge));
  // Only the refused stop goes: the units that fired left the list then, and
  // the units of the same stop still listed go now. The position's other
  // stops and take-profits keep guarding it.
  const StopOrder& s = pending.node;
  // Prices are compared through StopPriceKey instead of as raw doubles. Both must agree, so a stop
  // with the same loss price but another take-profit stays.
  const auto sameStop = [&s](const StopNode& n) {
    return StopPriceKey(n.order.stopPrice) == StopPriceKey(s.stopPrice) &&
           StopPriceKey(n.order.takeProfit) == StopPriceKey(s.takeProfit);
  };
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    InvestorPosition_Lite& e = entries_[i];
    if (e.direction != pending.direction || e.hedge != pending.hedge || !SameCode(Code(e.contract), pending.contract) ||
        e.stops == nullptr)
      continue;
    // The parts of a position share one list: changed once, saved once.
    if (std::erase_if(e.stops->Nodes(), sameStop) != 0) stops_->SavePositionStops(static_cast<int>(i), true);
    // Each part that has a list is redrawn, including the one for which the erase found nothing
    // because the shared list had been changed already.
    ctx_.host.UpdatePositionStopColumns(static_cast<int>(i));
  }
  const char* what = HasStopLoss(s) && HasTakeProfit(s) ? "止损止盈" : HasStopLoss(s) ? "止损" : "止盈";
  ctx_.log.TradeLog(0, FormatLogText(platform::GBK("1|平仓单连续%i次被拒绝，该%s已删除|%s|%c|%c|%i|%.3f|%.3f|%s"),
                                     kStopRefusalLimit, platform::GBK(what).c_str(), pending.contract.c_str(),
                                     pending.direction, pending.hedge, s.volume, s.stopPrice, s.takeProfit,
                                     reason.c_str()));
  if (stopNotice_) {
    // The notice has room for one price, so a stop with both limits is named by its loss price.
    const double price = HasStopLoss(s) ? s.stopPrice : s.takeProfit;
    stopNotice_(FormatLogText(
        platform::GBK("错误: %s(%s) %.3f 的%s平仓单已连续 %i 次被拒绝，该%s已删除（%i手），其余止损止盈不变，请检查后重新设置。%s"),
        pending.contract.c_str(), platform::GBK(pending.direction == tradecode::kLong ? "多" : "空").c_str(), price,
        platform::GBK(what).c_str(), kStopRefusalLimit, platform::GBK(what).c_str(), s.volume, reason.c_str()));
  }
}
