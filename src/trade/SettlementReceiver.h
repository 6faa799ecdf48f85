// Where settlement statements go while the account report dialog is open:
// the trade event handler hands every statement (and every "not published"
// answer) to it, and posts a failed query to its window as
// UM_SETTLEMENT_INFO with the library's text in wParam (the receiver gives
// that buffer back). GUI thread only.
#pragma once

#include <string>

#include "platform/windows/WinTypes.h"

inline constexpr UINT UM_SETTLEMENT_READY = 3524;
inline constexpr UINT UM_SETTLEMENT_INFO = 3525;

class SettlementReceiver {
 public:
  virtual ~SettlementReceiver() = default;
  // A statement file of the library, or a text saying the day has none (GBK).
  virtual void OnSettlementStatement(const std::string& fileOrText) = 0;
  virtual HWND SettlementWindow() const = 0;
};

// The open report dialog (null when none); the dialog sets and clears it.
void SetSettlementReceiver(SettlementReceiver* receiver);
SettlementReceiver* CurrentSettlementReceiver();

// Whether a statement answer says the day has no statement yet.
bool IsStatementMissingText(const std::string& gbk);
