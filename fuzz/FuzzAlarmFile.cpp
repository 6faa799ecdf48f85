// ALARM.SET: any bytes as the user's alarm file. What the codec decodes must
// encode and decode again to the same records. The engine loads the file
// against a stock and a futures market (one code fills its whole field), is
// saved and loaded again and must hold the same alarms: a save that cuts or
// drops an instrument loses its alarm at the next start. Every alarm then
// sees a quote.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzMarkets.h"
#include "TempInstallTree.h"
#include "market/TDataIO.h"
#include "platform/files/SaveFile.h"
#include "platform/windows/TestDriver.h"
#include "quotes/AlarmEngine.h"
#include "quotes/AlarmFile.h"

namespace {

struct Environment {
  platform::TestDriver driver;
  fixtures::TempInstallTree tree;
  bool ready = false;
  Environment() {
    fuzzing::ResetMarkets(tree);
    ready = TDataIO::InitMarkets(true, 0) == 1;
  }
};

class NoSound : public quotes::AlarmSoundOutput {
 public:
  void Beep(int, int) override {}
  int Play(const std::string&) override { return 0; }
  void Cancel() override {}
};

bool SameRecords(const std::vector<quotes::AlarmFileRecord>& a, const std::vector<quotes::AlarmFileRecord>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].folder != b[i].folder || a[i].code != b[i].code || a[i].sound != b[i].sound ||
        std::memcmp(a[i].limits, b[i].limits, sizeof a[i].limits) != 0)
      return false;
  }
  return true;
}

struct Kept {
  std::uint32_t instrument;
  float limits[quotes::kAlarmLimitCount];
};

std::vector<Kept> AlarmsOf(quotes::TAlarm& engine) {
  std::vector<Kept> out;
  for (int i = 0; i < engine.Count(); ++i) {
    Kept k{engine.Item(i).instrument.Value(), {}};
    std::memcpy(k.limits, engine.Item(i).limits, sizeof k.limits);
    out.push_back(k);
  }
  return out;
}

bool SameAlarms(const std::vector<Kept>& a, const std::vector<Kept>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].instrument != b[i].instrument || std::memcmp(a[i].limits, b[i].limits, sizeof a[i].limits) != 0)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Environment env;
  if (!env.ready) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  if (const auto content = quotes::DecodeAlarmFile(bytes)) {
    if (content->records.size() > static_cast<std::size_t>(quotes::kMaxAlarms)) __builtin_trap();
    const auto again = quotes::DecodeAlarmFile(quotes::EncodeAlarmFile(content->flags, content->records));
    if (!again || !SameRecords(content->records, again->records)) __builtin_trap();
  }

  if (!platform::SaveFileContents(quotes::TAlarm::FilePath(), bytes)) return 0;
  quotes::TAlarm engine(0, std::make_unique<NoSound>());
  const std::vector<Kept> loaded = AlarmsOf(engine);
  engine.Save();
  engine.Load();
  if (!SameAlarms(loaded, AlarmsOf(engine))) __builtin_trap();

  STKREAL quote{};
  quote.last = 1234;
  quote.volume = 10;
  quote.amount = 100;
  quote.currentVolume = 1;
  for (int i = 0; i < engine.Count(); ++i) engine.CheckQuote(engine.Item(i).instrument.Value(), quote);
  engine.StopSounds();
  env.driver.ProcessPending();
  return 0;
}
