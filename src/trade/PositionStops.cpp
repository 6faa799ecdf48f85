/*
 * Keeps the stop lists of the book's entries and their files in step. A load first clears files
 * without a position, then gives the entries of one position a common reference-counted list,
 * sorts and trims it and writes the files back. An opening fill goes through AttachOpenedStops,
 * which chooses the prices, to AddPositionStop, which creates or extends the list. Methods taking
 * an index use it on the book's entries unchecked, so it must be current. Every path starts at the
 * account folder, and without one no stop file is read, written or deleted.
 */
#include "trade/PositionStops.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/files/FileApi.h"
#include "platform/profile/Profile.h"
#include "platform/text/GbkCodec.h"
#include "trade/HeldVolume.h"
#include "trade/TradeFiles.h"
#include "trade/TradeLog.h"

using platform::GBK;

namespace {

bool SameCodeNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter: tolower is undefined for negative values, which a plain char above 127 can
    // be.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The bounded length covers a code that fills all eight bytes without a terminator. The view
// points into the entry, so it must not outlive it or a reordering of the book.
std::string_view CodeOf(const InvestorPosition_Lite& e) { return {e.contract, strnlen(e.contract, sizeof e.contract)}; }

// The kind is left out on purpose: the yesterday and today parts of one position must match here
// to share a list.
bool SamePosition(const InvestorPosition_Lite& a, const InvestorPosition_Lite& b) {
  return a.direction == b.direction && a.hedge == b.hedge && SameCodeNoCase(CodeOf(a), CodeOf(b));
}

char FileDirection(char direction) {
  return direction == tradecode::kLong || direction == tradecode::kShort ? direction : '1';
}

std::string Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// "a,b,c[,...]": the first `count` numbers of a text holding at least `minCommas` commas.
bool SplitNumbers(const char* text, double* out, int count, int minCommas) {
  // Counting commas first rejects a short text before anything is written to the output. An empty
  // field reads as 0.
  int commas = 0;
  for (const char* p = text; *p; ++p) commas += *p == ',';
  if (commas < minCommas) return false;
  const char* p = text;
  for (int i = 0; i < count; ++i) {
    out[i] = std::strtod(p, nullptr);
    p = std::strchr(p, ',');
    // The last number needs no comma after it: "10,2,15" with a count of 3 runs out of commas at i
    // = 2 and still succeeds.
    if (p == nullptr) return i == count - 1;
    ++p;
  }
  return true;
}

}  // namespace

std::string PositionStops::AccountFolder() const {
  const PositionContext& ctx = book_.Context();
  return AccountFilePath(ctx.dataPrefix, ctx.model.investorId, "");
}

std::string PositionStops::StopFilePath(const InvestorPosition_Lite& e) const {
  const std::string name = std::string(CodeOf(e)) + FileDirection(e.direction) + e.hedge + ".sto";
  const std::string folder = AccountFolder();
  // A hedge flag of 0 would put a null character into the name. The empty path counts as a failure
  // when saving and as no stops when reading.
  if (folder.empty() || !IsSafeNameComponent(name) || e.hedge == 0) return {};
  return folder + "stoporder/" + name;
}

// Adds up all parts of the position, since they share the stop list: 3 units of yesterday and 2 of
// today make a total of 5. The 64-bit sum cannot overflow while 32-bit volumes are added.
std::int32_t PositionStops::PositionVolume(const InvestorPosition_Lite& entry) const {
  std::int64_t total = 0;
  for (const auto& e : book_.Entries()) {
    if (e.item == entry.item && e.direction == entry.direction && e.hedge == entry.hedge) total += e.volume;
  }
  return HeldVolume(total);
}

bool PositionStops::AddPositionStop(int index, std::int32_t volume, double stopPrice, double trailStep,
                                    double takeProfit, double trailReference, int validity) {
  // Having nothing to attach is a success; false is kept for failed additions.
  if (volume <= 0 || (!PriceSet(stopPrice) && !PriceSet(takeProfit))) return true;
  auto& entries = book_.Entries();
  auto& entry = entries[index];
  if (entry.stops == nullptr) {
    // The creating entry takes no AddRef of its own, while each entry that joins below does.
    // ReleaseEntry gives back one reference per entry, so the two must stay balanced.
    entry.stops = new (std::nothrow) StopOrderPointer;
    if (entry.stops == nullptr) return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (static_cast<int>(i) == index || !SamePosition(entries[i], entry)) continue;
      // An entry with a list of its own keeps it; only bare entries join.
      if (entries[i].stops == nullptr) {
        entries[i].stops = entry.stops;
        entry.stops->AddRef();
      }
    }
  }
  PositionHost& host = book_.Context().host;
  StopStamp stamp;
  stamp.now = host.Now();
  stamp.tradeDay = host.TradeDate();
  // Without a live quote the stamp keeps its default last price. Dividing as double keeps the
  // fraction: a raw 12345 with divisor 100 gives 123.45.
  if (const STKREAL* real = host.LiveQuote(entry.item))
    stamp.lastPrice = double(real->last) / host.PriceDivisor(entry.item);
  return entry.stops->AddStop(volume, stopPrice, trailStep, takeProfit, trailReference, validity, stamp);
}

void PositionStops::SortPositionStops(int index) {
  auto& e = book_.Entries()[index];
  if (e.stops != nullptr) e.stops->Sort(e.direction);
}

bool PositionStops::TrimPositionStops(int index) {
  auto& e = book_.Entries()[index];
  // Measured against the whole position, not this entry, because the list also covers the other
  // part's units.
  return e.stops != nullptr && e.stops->TrimToPosition(PositionVolume(e));
}

int PositionStops::CountPositionStops(int index) const {
  const auto& e = book_.Entries()[index];
  return e.stops == nullptr ? 0 : static_cast<int>(e.stops->Nodes().size());
}

NearestStops PositionStops::GetNearestStops(int index) const {
  const auto& e = book_.Entries()[index];
  return ::GetNearestStops(e.stops, e.direction);
}

void PositionStops::ReleaseEntry(int index) {
  auto& e = book_.Entries()[index];
  // Release reports true for the last reference, and only then is the list deleted. Clearing the
  // pointer afterwards makes a repeated call for the same entry do nothing.
  if (e.stops != nullptr && e.stops->Release()) delete e.stops;
  e.stops = nullptr;
}

void PositionStops::ReleaseAllPositionStops() {
  for (std::size_t i = 0; i < book_.Entries().size(); ++i) ReleaseEntry(static_cast<int>(i));
}

ScriptedStops PositionStops::ReadScriptedStops(const Trade_Lite& trade) const {
  ScriptedStops s;
  const PositionContext& ctx = book_.Context();
  const std::string ini = AccountFilePath(ctx.dataPrefix, ctx.model.investorId, "scriptorder.ini");
  // The reference is a fixed-size field that may carry blanks or lack a terminator, so it is
  // bounded and trimmed before it serves as the key.
  const std::string key = Trimmed(std::string_view(trade.OrderRef, strnlen(trade.OrderRef, sizeof trade.OrderRef)));
  if (ini.empty() || key.empty()) return s;
  char value[128] = {};
  GetPrivateProfileString("Order", key.c_str(), "", value, sizeof value, ini.c_str());
  double numbers[3] = {};
  if (value[0] == 0 || !SplitNumbers(value, numbers, 3, 2)) return s;
  // All three numbers are checked before any is taken over, so one bad value discards the whole
  // note rather than leaving half a stop.
  for (double n : numbers) {
    if (!std::isfinite(n) || n < 0 || n > kMaxStopPrice) return s;  // a damaged note attaches nothing
  }
  s.stopPrice = numbers[0];
  s.trailStep = numbers[1];
  s.takeProfit = numbers[2];
  return s;
}

StopOrder PositionStops::AttachOpenedStops(int index, const Trade_Lite& trade, const CContractInfo& info) {
  PositionContext& ctx = book_.Context();
  const ScriptedStops scripted = ReadScriptedStops(trade);
  const bool buy = tradecode::DirectionOf(trade.Direction) == tradecode::kBuy;
  const double price = trade.Price, tick = info.PriceTick;
  StopOrder added{};
  // Noted stops take precedence over the automatic distances and do not depend on the stop right.
  // A trailing step is kept only together with a stop price.
  if (PriceSet(scripted.stopPrice) || PriceSet(scripted.takeProfit)) {
    added.stopPrice = PriceSet(scripted.stopPrice) ? scripted.stopPrice : 0;
    added.trailStep = PriceSet(scripted.stopPrice) && PriceSet(scripted.trailStep) ? scripted.trailStep : 0;
    added.takeProfit = PriceSet(scripted.takeProfit) ? scripted.takeProfit : 0;
    ctx.log.TradeLog(3009, GBK("0|条件单"));
  } else if (ctx.stopRight) {
    const int side = buy ? 0 : 1;
    const std::int32_t l = info.StopLossTicks[side], p = info.TakeProfitTicks[side], t = info.TrailTicks[side];
    // A trailing distance alone attaches nothing, as it needs a stop price to move.
    if (l == 0 && p == 0) return added;
    if (l != 0) {
      // With a tick of 1, a stop distance of 20 and a profit distance of 40, a buy at 3500 gets a
      // stop at 3480 and a take-profit at 3540; a sell gets 3520 and 3460.
      added.stopPrice = buy ? price - l * tick : price + l * tick;
      added.trailStep = t * tick;
    }
    if (p != 0) added.takeProfit = buy ? price + p * tick : price - p * tick;
    ctx.log.TradeLog(3009, GBK("0|自动"));
  } else {
    return added;
  }
  added.volume = trade.Volume;
  added.trailReference = price;
  if (!AddPositionStop(index, added.volume, added.stopPrice, added.trailStep, added.takeProfit, price,
                       ctx.stopExpiredDefault)) {
    // The prices stay filled in after a failed addition, so callers must judge by the volume
    // whether a stop was attached.
    added.volume = 0;
  }
  return added;
}

bool PositionStops::SavePositionStops(int index, bool log) {
  bool failed = false;
  const auto& entries = book_.Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (index >= 0 && static_cast<int>(i) != index) continue;
    const std::string path = StopFilePath(entries[i]);
    // A failure is remembered but does not end the loop, so the remaining entries are still
    // written. The two parts of a split position lead to the same path, since the kind is not in
    // the name.
    if (path.empty() || !WriteStopFile(path, entries[i].stops)) failed = true;
  }
  if (log) LogStopSnapshot();
  return failed;
}

void PositionStops::LogStopSnapshot() const {
  // Without an open log the library would drop every line: spare the formatting.
  if (!book_.Context().log.IsOpen()) return;
  std::vector<StopSnapshotRow> rows;
  const auto& entries = book_.Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    if (e.stops == nullptr) continue;
    // A list shared by two parts is written once, with the later (today) part.
    bool later = false;
    for (std::size_t j = i + 1; j < entries.size() && !later; ++j) later = entries[j].stops == e.stops;
    if (later) continue;
    for (const StopNode& node : e.stops->Nodes()) {
      const StopOrder& s = node.order;
      rows.push_back({std::string(CodeOf(e)), e.direction, e.hedge, s.volume, s.stopPrice, s.trailStep, s.takeProfit,
                      s.trailReference, s.validDay});
    }
  }
  LogStopOrders(book_.Context().log, rows);
}

void PositionStops::DeleteOrphanFiles(std::int32_t tradeDay) {
  // A list may lack a position that is still held (a record overtaken by
  // the list's end, a list cut short): live stops of a missing position are
  // kept until a list asked for after this one lacks it too. Only then, or
  // when the file holds no live stop, is the position taken for closed.
  std::set<std::string> unconfirmed;
  // The swap leaves the member empty, so it collects only what this pass finds missing, while the
  // local set holds what the previous pass left waiting.
  unconfirmed.swap(unconfirmedOrphans_);
  const std::string folder = AccountFolder();
  if (folder.empty()) return;
  for (const platform::DirEntry& file : platform::ListDirectory(folder + "stoporder/*.sto")) {
    // The last six characters are direction, hedge flag and ".sto", so 11 asks for a code of at
    // least five characters; shorter names are left alone. In "rb241031.sto" the code is "rb2410",
    // the direction '3' and the hedge flag '1'.
    if (file.isDirectory || file.name.size() < 11) continue;
    const std::string code = file.name.substr(0, file.name.size() - 6);
    const char direction = file.name[file.name.size() - 6];
    const char hedge = file.name[file.name.size() - 5];
    bool held = false;
    for (const auto& e : book_.Entries()) {
      held = held || (e.direction == direction && e.hedge == hedge && SameCodeNoCase(CodeOf(e), code));
    }
    if (held) continue;
    const std::string path = folder + "stoporder/" + file.name;
    // A file is deleted at once when it holds no live stop, otherwise only when the previous pass
    // had already listed it.
    if (unconfirmed.count(path) == 0 && !ReadStopFile(path, tradeDay).empty()) {
      unconfirmedOrphans_.insert(path);
      continue;
    }
    book_.Context().log.TradeLog(0, FormatLogText(GBK("1|由于没有持仓，删除%s%s%s止损设置"), code.c_str(),
                                                  GBK(direction == tradecode::kLong ? "买" : "卖").c_str(),
                                                  GBK(hedge == tradecode::kSpeculation ? "投机" : "保值").c_str()));
    platform::DeleteFilePath(folder + "stoporder/" + file.name);
  }
}

// Expects an entry without a list, as LoadPositionStops leaves it; an existing pointer would be
// overwritten without being released.
void PositionStops::ReadEntryStops(int index, std::int32_t tradeDay, bool* outOfMemory) {
  auto& e = book_.Entries()[index];
  PositionHost& host = book_.Context().host;
  std::vector<StopOrder> nodes;
  const std::string legacy = AccountFolder() + "stopordr.ini";
  // While the legacy file exists it is the only source: an entry without a key there gets no
  // stops, and its own stop file is not consulted.
  if (!AccountFolder().empty() && platform::FileExists(legacy)) {
    const std::string key = std::string(CodeOf(e)) + FileDirection(e.direction) + e.hedge;
    char value[256] = {};
    GetPrivateProfileString("Stop", key.c_str(), "", value, sizeof value, legacy.c_str());
    double f[4] = {};
    // Four commas mean at least five fields, of which the first four are used. The volume comes
    // from the entry and the creation time is now.
    if (SplitNumbers(value, f, 4, 4)) {
      StopOrder s{};
      s.stopPrice = f[0];
      s.trailStep = PriceSet(f[0]) ? f[1] : 0;
      s.takeProfit = f[2];
      s.trailReference = f[3];
      s.volume = e.volume;
      s.created = host.Now();
      if (IsActiveStop(s) && IsSaneStop(s)) nodes.push_back(s);
    }
  } else if (const std::string path = StopFilePath(e); !path.empty()) {
    nodes = ReadStopFile(path, tradeDay);
  }
  if (nodes.empty()) return;
  e.stops = new (std::nothrow) StopOrderPointer;
  if (e.stops == nullptr) {
    *outOfMemory = true;
    return;
  }
  for (const StopOrder& s : nodes) e.stops->Append(s);
}

bool PositionStops::LoadPositionStops(std::int32_t tradeDay) {
  bool outOfMemory = false;
  DeleteOrphanFiles(tradeDay);
  auto& entries = book_.Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The old reference goes first, so that a reload neither leaks a list nor mixes old nodes with
    // those from the file.
    ReleaseEntry(static_cast<int>(i));
    bool shared = false;
    for (std::size_t j = 0; j < i && !shared; ++j) {
      if (!SamePosition(entries[j], entries[i])) continue;
      entries[i].stops = entries[j].stops;
      if (entries[i].stops != nullptr) entries[i].stops->AddRef();
      // Set even when the earlier entry has no list: the file was already looked up for this
      // position and need not be read again.
      shared = true;
    }
    if (!shared) ReadEntryStops(static_cast<int>(i), tradeDay, &outOfMemory);
  }
  // Must wait until the loop is done, because each position's first entry still looks into the
  // legacy file. The save below writes its stops to the per-position files.
  if (!AccountFolder().empty()) platform::DeleteFilePath(AccountFolder() + "stopordr.ini");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SortPositionStops(static_cast<int>(i));
    TrimPositionStops(static_cast<int>(i));
  }
  SavePositionStops(-1, false);
  LogStopSnapshot();
  return outOfMemory;
}
