// Data agents: one kind of data of one instrument (the day's ticks, the recent
// ticks, the intraday minute trend or the bars of one chart period), shared by
// every window that shows it. Views subscribe with their window handle, read
// the agent's buffer when UM_AGENT_DATA arrives and unsubscribe when they
// close. Bar agents depend on the trend agent of their instrument, whose
// updates rebuild their newest bars.
//
// All agents live in one process-wide array and refer to each other by index;
// the array may grow and move, so callers keep indexes, never pointers, across
// a Subscribe. GUI thread only.
#pragma once

#include <cstdint>

#include "core/EArray.h"
#include "market/MarketRecords.h"
#include "market/STKPTR.h"
#include "platform/windows/WinTypes.h"

// Sent to every subscribed window: wParam 0 live update, 100 complete reload,
// else the progress of a running download; lParam the agent's index.
inline constexpr UINT UM_AGENT_DATA = 2559;

// Agent kinds.
enum AgentKind : std::uint8_t {
  kAgentNone = 0,
  kAgentTicks = 1,
  kAgentRecentTicks = 2,
  kAgentTrend = 3,
  kAgentEmpty = 4,
  kAgentBarsFirst = 5,  // builds nothing
  kAgentMinuteBars = 6,
  kAgentDayBars = 7,
  kAgentWeekBars = 8,
  kAgentMonthBars = 9,
  kAgentQuarterBars = 10,
  kAgentBarsLast = 11,  // builds nothing
};

// Download kinds of DispatchDownload.
enum AgentDownload : int {
  kDownloadTicks = 1,
  kDownloadRecentTicks = 2,
  kDownloadTrend = 3,
  kDownloadMinuteBars = 6,
  kDownloadDayBars = 7,
};

// Subscriber types.
inline constexpr int kSubscriberWindow = 0;
inline constexpr int kSubscriberAgent = 1;

inline constexpr int kAgentMaxWindows = 64;
inline constexpr int kAgentMaxDependents = 32;
inline constexpr int kRecentTicksShown = 50;
inline constexpr int kTrendRecords = 1441;
inline constexpr int kMinuteScratchBars = 1444;

// The change flags of a pushed quote that the agents read.
inline constexpr std::uint32_t kAgentTraded = 0x100;
inline constexpr std::uint32_t kAgentOuter = 0x200;
inline constexpr std::uint32_t kAgentInner = 0x400;

struct CDataAgent {
  STKPTR instrument;
  std::uint8_t kind;
  std::uint32_t cycle;   // bars: N; ticks: ticks appended live since the last load
  void* data;            // MemAlloc
  KLineBar* minuteBars;  // bars: today's 1-minute bars (kMinuteScratchBars)
  std::uint32_t recordSize;
  std::int32_t count;
  // Ticks and trend: outer volume, inner volume, sum of price x volume, sum of volume.
  float totals[4];
  std::int32_t historyCount;  // bars from the bar files
  std::int32_t lastBarFlag;   // 1: the newest file bar is a finished group
  float carriedVolume;
  float carriedAmount;
  std::uint32_t sequence;  // tag of every request the agent queues
  std::int32_t baseAgent;  // bars: the trend agent's index, -1 none
  HWND windows[kAgentMaxWindows];
  std::int32_t windowCount;
  std::int32_t dependents[kAgentMaxDependents];
  std::int32_t dependentCount;
  // Bookkeeping of this implementation.
  std::int32_t capacity;      // records the data buffer holds
  std::int32_t todayMinOnly;  // bars: the user's setting, read at each reload

  bool IsActive() const { return windowCount > 0 || dependentCount > 0; }

  // ---- subscriptions; handle as the 32-bit STKPTR value
  static int Subscribe(std::uint32_t handle, int kind, std::uint32_t cycle, std::intptr_t subscriber, int type);
  static void Unsubscribe(int agent, std::intptr_t subscriber, int type);

  // The records and their count; recent ticks give only the newest 50. False
  // for an index that is no agent.
  static bool GetData(int agent, const void** records, int* count);
  static CDataAgent* At(int agent);

  static void Reload(int agent);
  static void ReloadMarket(int market, int cls);  // cls 255: any
  static void DispatchQuote(std::uint32_t handle, const STKREAL& quote, std::uint32_t flags);
  static void DispatchDownload(std::uint32_t handle, int kind, int cycle, WPARAM wParam);
  static void RequestHistory(int agent);

  // The agents' array, made at start-up and freed at exit.
  static EArray<CDataAgent>& Agents();
  // Frees every agent's buffers and empties the array (tests, shut-down).
  static void ReleaseAll();

  // ---- loaders and builders (the agent must be in the array; false when it
  // could not allocate and is left empty)
  bool LoadTicks(bool request);
  bool LoadRecentTicks(bool request);
  bool LoadTrend(bool request);
  bool BuildBars(bool reload, bool request);
};

// A chart period code and its count to an agent kind and cycle count.
void CycleToAgentKind(int period, int n, int* kind, std::uint32_t* cycle);
// A bar agent's kind and cycle count back to the period code it loads.
int AgentKindToPeriod(int kind, std::uint32_t cycle);
// Sends UM_AGENT_DATA for one agent to its windows and lets its dependents
// rebuild; safe against handlers that subscribe or unsubscribe.
void NotifyAgent(int agent, WPARAM wParam, bool dependents = true);
