// The trade account's own settings files: Consign.ini (the automatic stop
// distances per product, the short contract names, the stop engine's
// [Script] options, the default volumes), OptionShortcut.dat, and the old
// entry-stop file stopordr.ini that the position book reads once for every
// position when the position list arrives, then removes. Input: three parts
// [length u16][bytes]: Consign.ini, stopordr.ini, OptionShortcut.dat.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzParts.h"
#include "TradeFuzzHarness.h"
#include "platform/files/SaveFile.h"
#include "platform/profile/Profile.h"
#include "trade/PositionBook.h"
#include "trade/PositionStops.h"
#include "trade/StopEngine.h"
#include "trade/StopOrder.h"
#include "trade/TradeContracts.h"

namespace {

PositionReplyRecord Position(const char* code, char direction, int volume, double price) {
  PositionReplyRecord r{};
  std::strncpy(r.InstrumentID, code, sizeof r.InstrumentID);
  r.PosiDirection = direction;
  r.HedgeFlag = '1';
  r.Volume = volume;
  r.OpenPrice = r.HoldAmount = price;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tradefuzz::Session s;  // the account folder and its contract table
  std::size_t at = 0;
  const std::string consign = s.AccountFile("Consign.ini");
  platform::SaveFileContents(consign, std::string(fuzzing::TakePart(data, size, at)));
  platform::SaveFileContents(s.AccountFile("stopordr.ini"), std::string(fuzzing::TakePart(data, size, at)));
  const std::string shortcuts = s.AccountFile("OptionShortcut.dat");
  platform::SaveFileContents(shortcuts, std::string(fuzzing::TakePart(data, size, at)));

  for (const char* product : {"cu", "rb", "SR", "IF", ""}) {
    for (const char* section : {"AutoBuyStop", "AutoSellStop"}) {
      char value[64] = {};
      GetPrivateProfileString(section, product, "0,0,0", value, sizeof value, consign.c_str());
      const AutoStopTicks t = ParseAutoStop(value);
      if (t.stopLoss < 0 || t.stopLoss > kMaxAutoStopTicks || t.takeProfit < 0 || t.takeProfit > kMaxAutoStopTicks ||
          t.trailing < 0 || t.trailing > kMaxAutoStopTicks || (t.trailing != 0 && t.stopLoss == 0))
        __builtin_trap();
    }
  }
  std::vector<ShortContractName> names;
  LoadShortContractNames(consign, names);
  LoadStopSettings(consign);
  std::vector<OptionShortcut> slots;
  LoadOptionShortcuts(shortcuts, slots);
  for (int slot = 0; slot < 12; ++slot) {
    char key = 0;
    int number = 0;
    GetOptionShortcut(slots, slot, &key, &number);
  }

  // The position list arrives: every position takes its stops from the old file.
  tradefuzz::Host host(s.model);
  PositionContext context{s.model, s.log, host, tradefuzz::Folder(), true, 1};
  PositionBook book(context);
  book.ReleaseAllStops();
  book.AddPosition(Position("rb2310", tradecode::kLong, 3, 3700));
  book.AddPosition(Position("rb2310", tradecode::kShort, 1, 3710));
  book.AddPosition(Position("cu2309", tradecode::kLong, 2, 68000));
  book.ClosePositionList();
  for (const InvestorPosition_Lite& e : book.Entries()) {
    if (e.stops == nullptr) continue;
    for (const StopNode& n : e.stops->Nodes()) {
      if (n.order.volume > 0 && !IsSaneStop(n.order)) __builtin_trap();  // only sound stops are kept
    }
  }
  book.ReleaseAllStops();
  return 0;
}
