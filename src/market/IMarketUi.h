// How the market folder reaches windows: messages sent to a progress window
// and error boxes. The application wires it to the platform's SendMessage and
// MessageBox; tests install a recorder. Callable from the connect thread.
#pragma once

#include <string>

#include "platform/WinTypes.h"

inline constexpr UINT UM_MARKETS_FAILED = 2725;
inline constexpr UINT UM_MARKET_PROGRESS = 2726;
inline constexpr UINT UM_MARKETS_READY = 2727;

class IMarketUi {
 public:
  virtual ~IMarketUi() = default;
  // Sent, not posted: returns when the window has handled it.
  virtual LRESULT Send(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  // A top-most error box; text and caption are UTF-8 and converted at the edge.
  virtual void ShowError(const std::string& text, const std::string& caption) = 0;
};

// Never null: without an installed one, messages and boxes go nowhere.
IMarketUi& MarketUi();
void SetMarketUi(IMarketUi* ui);
