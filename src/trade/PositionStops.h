// The stops of the position book's entries: attaching, sorting, trimming,
// and the per-position files under the account's "stoporder" folder, named
// "<code><direction><hedge>.sto", plus the legacy single "stopordr.ini".
// GUI thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "trade/PositionBook.h"

// Stops noted by an order task for the units its order opens: [Order] of
// "scriptorder.ini", "stop,trailing step,take-profit".
struct ScriptedStops {
  double stopPrice = 0;
  double trailStep = 0;
  double takeProfit = 0;
};

class PositionStops {
 public:
  explicit PositionStops(PositionBook& book) : book_(book) {}

  // Adds a stop to the entry's list, creating the list and sharing it with the
  // entries of the same position when the entry has none. Nothing (and true)
  // for a volume below 1 or without a price; false when memory ran out.
  bool AddPositionStop(int index, std::int32_t volume, double stopPrice, double trailStep, double takeProfit,
                       double trailReference, int validity);
  void SortPositionStops(int index);
  bool TrimPositionStops(int index);
  int CountPositionStops(int index) const;
  NearestStops GetNearestStops(int index) const;

  // Reads the stop files of the current book for trade date `tradeDay`; true
  // when memory ran out for some node.
  bool LoadPositionStops(std::int32_t tradeDay);
  // The last load kept the stop file of a position its list lacked: a list
  // asked for after it decides (held again: the stops come back; still
  // missing: the file goes).
  bool OrphansAwaitConfirmation() const { return !unconfirmedOrphans_.empty(); }
  // Writes the file of one entry (-1: of every entry); true on a write
  // failure. With `log` the stop snapshot follows.
  bool SavePositionStops(int index, bool log);
  void ReleaseAllPositionStops();
  // Drops one entry's reference; the list is freed with its last one.
  void ReleaseEntry(int index);

  // Attaches stops for q units an opening trade added to the entry: those an
  // order task noted for the order, else the contract's automatic distances
  // (with the stop right). Returns the node added (volume 0 when none).
  StopOrder AttachOpenedStops(int index, const Trade_Lite& trade, const CContractInfo& info);
  ScriptedStops ReadScriptedStops(const Trade_Lite& trade) const;

  // "<prefix><investor>/stoporder/<code><d><h>.sto"; empty when a part is not a safe name.
  std::string StopFilePath(const InvestorPosition_Lite& entry) const;
  void LogStopSnapshot() const;

 private:
  std::int32_t PositionVolume(const InvestorPosition_Lite& entry) const;
  std::string AccountFolder() const;
  void DeleteOrphanFiles(std::int32_t tradeDay);
  void ReadEntryStops(int index, std::int32_t tradeDay, bool* outOfMemory);

  PositionBook& book_;
  // Stop files (paths) with live stops whose position the last list lacked.
  std::set<std::string> unconfirmedOrphans_;
};
