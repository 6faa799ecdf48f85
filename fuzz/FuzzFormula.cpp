// Indicator formulas: any text through the compiler, and what compiles
// evaluated over a few bars, through the same entry points as the program.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/PackedTime.h"
#include "formula/CalculateIndex.h"
#include "formula/FormulaCompiler.h"
#include "formula/VxIndex.h"
#include "market/MarketRecords.h"

namespace {

std::vector<KLineBar> someBars() {
  std::vector<KLineBar> bars;
  // Closes 0 and 1 both give a low of 0 by integer division; 4000000000 exceeds a signed 32-bit
  // integer, yet its high of 4000000050 still fits an unsigned one.
  const std::uint32_t closes[] = {1000, 1200, 0, 1100, 1300, 1250, 1, 4000000000u};
  PackedTime time = MakePackedTime(2013, 8, 5);
  for (std::uint32_t c : closes) {
    KLineBar bar{};
    bar.time = time;
    // Fixed, so with closes 0 and 1 the open lies above the high of 50 or 51.
    bar.open = 1100;
    bar.high = c + 50;
    bar.low = c / 2;
    bar.close = c;
    bar.volume = 10.5f;
    bar.amount = 1e6f;
    bars.push_back(bar);
    NextDay(&time);
  }
  return bars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The compiler gets no length, so a zero byte inside the input ends the formula there.
  const std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated copy
  CVxIndex indicator;
  if (!CompileFormula(&indicator, text.c_str(), true)) return 0;
  static const std::vector<KLineBar> bars = someBars();
  STKNAME name{};
  std::memcpy(name.code, "CU1309", 6);
  name.market = 3;
  name.priceDivisor = 100;
  CalculateIndex(&indicator, 0, "CU1309", 7, 1, &name, bars.data(), static_cast<std::uint32_t>(bars.size()), false,
                 false);
  // Only the last flag differs; this pass reuses the indicator as the first evaluation left it.
  CalculateIndex(&indicator, 0, "CU1309", 7, 1, &name, bars.data(), static_cast<std::uint32_t>(bars.size()), false,
                 true);
  return 0;
}
