// What the evaluator needs of the market-data subsystem besides the code
// look-ups of MarketLookup.h: name records by handle, data agents for
// cross-instrument references, and a way to tell the user about a failure. The market and data-agent folders implement
// it; tests install a stand-in. GUI thread only.
#pragma once

#include <cstdint>

#include "market/MarketRecords.h"
#include "market/STKPTR.h"
#include "platform/windows/WinTypes.h"

class FormulaDataSource {
 public:
  virtual ~FormulaDataSource() = default;

  // Name-table record of an instrument; null when market or index is out of range.
  virtual const STKNAME* GetNameRecord(STKPTR instrument) = 0;
  // Data agents (kinds: 6 minute bars, 7 day, 8 week, 9 month, 10 quarter bars).
  // Subscribe returns the agent index, -1 when none could be made.
  virtual int SubscribeAgent(STKPTR instrument, std::uint8_t dataKind, std::int32_t unitCount, HWND window,
                             int type) = 0;
  virtual void UnsubscribeAgent(int agent, HWND window, int type) = 0;
  // The agent's bars in ascending time; false when the agent is unknown.
  virtual bool GetAgentBars(int agent, const KLineBar** bars, std::uint32_t* count) = 0;

  // An error message box without owner window (UTF-8 text, converted at the edge).
  virtual void ShowError(const char* text, const char* caption) = 0;
};

// The installed source; null until the market data installs one (then every
// look-up finds nothing and references give 0). The caller keeps ownership.
FormulaDataSource* GetFormulaDataSource();
void SetFormulaDataSource(FormulaDataSource* source);
