// Test support of the K-line model: a recording stand-in for the indicator
// calculation (it records each call and then computes for real), a recording
// window host, indicator definitions in the process's manager, and a small
// futures market with day-bar files read by real data agents.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "../formula/IndexStoreTestSupport.h"
#include "../market/MarketTestEnv.h"
#include "core/PackedTime.h"
#include "formula/CalculateIndex.h"
#include "formula/VxIndexManager.h"
#include "kline/IndicatorCalculator.h"
#include "kline/KLineHost.h"
#include "kline/KLineModel.h"
#include "kline/KLineSettings.h"
#include "market/CDataAgent.h"

namespace kline_test {

struct CalcCall {
  std::string name;
  std::string code;
  std::uint32_t barCount;
  bool withChain;
  bool incremental;
};

// Installs itself as the model's calculator for its lifetime.
class RecordingCalculator {
 public:
  RecordingCalculator() {
    calls().clear();
    SetIndicatorCalculator(&Record);
  }
  ~RecordingCalculator() { SetIndicatorCalculator(nullptr); }
  static std::vector<CalcCall>& calls() {
    static std::vector<CalcCall> c;
    return c;
  }
  // "NAME/chain/inc" per call, in call order, then cleared.
  static std::vector<std::string> Take() {
    std::vector<std::string> out;
    for (const auto& c : calls())
      out.push_back(c.name + (c.withChain ? "/chain" : "") + (c.incremental ? "/inc" : "/full"));
    calls().clear();
    return out;
  }

 private:
  static void Record(CVxIndex* indicator, HWND window, const char* code, std::uint8_t kind, std::int32_t unit,
                     const STKNAME* instrument, const KLineBar* bars, std::uint32_t count, bool withChain,
                     bool incremental) {
    calls().push_back({indicator->name, code, count, withChain, incremental});
    CalculateIndex(indicator, window, code, kind, unit, instrument, bars, count, withChain, incremental);
  }
};

class RecordingHost : public IKLineHost {
 public:
  void RenderAndRefresh() override { ++renders; }
  void PostResubscribe() override { ++resubscribes; }
  void SelectValueAxis() override { ++valueAxis; }
  void ReloadLines() override { ++lineLoads; }
  int renders = 0, resubscribes = 0, valueAxis = 0, lineLoads = 0;
};

// K (main), MA (over the main pane), VOL, ZIGI (look-ahead), MACD, JZGZ (sub-panes).
// BOLL over the main pane too; `except` leaves one definition out.
inline void DefineIndicators(const std::string& except = "") {
  CVxIndexManager& m = IndexManager();
  m.Clear();
  CVxIndexGroup* g = index_test::AddGroup(m, "G");
  auto add = [&](const char* name, const char* formula, std::uint32_t flags, std::vector<CVxIndexParam> params = {}) {
    if (except != name) g->AddIndex(index_test::Def(name, formula, flags, std::move(params)));
  };
  add("K", "C;", kIndexPaneMain);
  add("MA", "MA1:MA(C,N);", kIndexPaneOverlay, {index_test::Param("N", 1, 100, 5)});
  add("BOLL", "UP:C+N;", kIndexPaneOverlay, {index_test::Param("N", 1, 100, 2)});
  add("VOL", "VOL;", kIndexPaneSub);
  add("ZIGI", "ZIG(3,10);", kIndexPaneSub);
  add("MACD", "EMA(C,12)-EMA(C,26);", kIndexPaneSub);
  add("JZGZ", "C-O;", kIndexPaneSub);
}

inline void SetName(char (&field)[kIndicatorNameBytes], const char* name) {
  std::memset(field, 0, sizeof field);
  std::strncpy(field, name, sizeof field - 1);
}

// A pane state with the given pane names.
inline KLinePaneState Panes(std::vector<const char*> names) {
  KLinePaneState s;
  s.paneCount = static_cast<int>(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) SetName(s.paneNames[i], names[i]);
  return s;
}

inline KLineBar Bar(std::uint32_t time, std::uint32_t close) {
  KLineBar b{};
  b.time = time;
  b.close = close;
  b.open = close;
  b.high = close + 2;
  b.low = close - 2;
  b.volume = 100;
  return b;
}

// Data agents of an instrument that have `window` among their subscribers.
inline int SubscriptionsOf(STKPTR stock, HWND window) {
  int n = 0;
  EArray<CDataAgent>& agents = CDataAgent::Agents();
  for (int i = 0; i < agents.GetCount(); ++i) {
    const CDataAgent& a = agents.GetData()[i];
    if (a.instrument.market != stock.market || a.instrument.index != stock.index) continue;
    for (int w = 0; w < a.windowCount; ++w) n += a.windows[w] == window;
  }
  return n;
}

// Market 0: futures "fut" with CU, AL, ZN, RB (divisor 1); day bars of each
// instrument in files, read by real agents.
class ChartMarket {
 public:
  ChartMarket() {
    Settings().currentTime = fixtures::Packed(2013, 8, 9, 2, 0);
    fixtures::MarketDesc fut;
    fut.type = 2;
    fut.folder = "fut";
    fut.ext = "ft";
    ok = env.Build({fut}, {{{0, 0, "CU", "C", 1, 1, 0, 0},
                            {0, 0, "AL", "A", 1, 1, 0, 1},
                            {0, 0, "ZN", "Z", 1, 1, 0, 2},
                            {0, 0, "RB", "R", 1, 1, 0, 3}}});
    for (std::uint32_t& c : Settings().colors) c = static_cast<std::uint32_t>(&c - Settings().colors) * 0x010101;
    KLineSettingsRef() = KLineSettings{};
    DefineIndicators();
  }
  ~ChartMarket() {
    CDataAgent::ReleaseAll();
    IndexManager().Clear();
    KLineSettingsRef() = KLineSettings{};
  }
  // Day bars of instrument `code`: given dates (packed) and closes.
  void WriteDays(const std::string& code, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& days) {
    std::vector<fixtures::BarDesc> bars;
    for (const auto& [date, close] : days) bars.push_back({date, close, close, close + 2, close - 2, 100, 50});
    fixtures::WriteBars(env.data("fut", "day/" + code + ".da1"), bars);
  }
  // n consecutive days from 2013-01-01 with closes start, start + step, ...
  static std::vector<std::pair<std::uint32_t, std::uint32_t>> Days(int n, std::uint32_t start, int step = 1,
                                                                   int firstDay = 0) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    std::uint32_t d = fixtures::Packed(2013, 1, 1);
    for (int i = 0; i < firstDay; ++i) d = NextDayValue(d);
    for (int i = 0; i < n; ++i, d = NextDayValue(d)) out.push_back({d, start + static_cast<std::uint32_t>(i * step)});
    return out;
  }
  static STKPTR Stock(int i) { return STKPTR(0, 0, static_cast<std::uint16_t>(i)); }
  // A day chart of instrument 0 with the given panes, subscribed and loaded.
  std::unique_ptr<KLineModel> Chart(const KLinePaneState& panes) {
    KLineViewState v;
    v.instrument = Stock(0).Value();
    v.period = 8;
    auto model = std::make_unique<KLineModel>(v, panes, window.Handle(), &host);
    model->ChartRect = RECT{0, 0, 800, 600};
    model->SubscribeChartData(0, true);
    model->LoadBars(true, true, kHistoryOverlaysLater);
    return model;
  }

  MarketTestEnv env;
  RecordingWindow window;
  RecordingHost host;
  bool ok = false;
};

}  // namespace kline_test
