// Where settlement statements go while the account report dialog is open:
// the trade event handler hands every statement (and every "not published"
// answer) to it, and posts a failed query to its window as
// UM_SETTLEMENT_INFO with the library's text in wParam (the receiver gives
// that buffer back). GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windows/WinTypes.h"

inline constexpr UINT UM_SETTLEMENT_READY = 3524;
inline constexpr UINT UM_SETTLEMENT_INFO = 3525;

// Who asked the library for a statement. The library answers statement
// queries one at a time in the order they were asked, so every answer is tied
// to its query: a report walk takes only the answer for the day it asked.
// An answer that has not come within the time-out is taken as lost: its
// query no longer waits, so one lost answer does not shift every later one.
inline constexpr std::uint64_t kStatementAnswerTimeoutMs = 60'000;
enum class StatementAsker { kOther, kReport };
struct StatementQuery {
  StatementAsker asker = StatementAsker::kOther;
  std::string day;            // "yyyymmdd" of a report walk's query
  std::uint64_t walk = 0;     // the report walk that asked
  std::uint64_t askedMs = 0;  // when it was noted (monotonic clock)
};
// Notes a query the library took (its result was 0).
void NoteStatementQuery(StatementQuery query);
// The query the arriving answer belongs to; an answer nobody noted (or whose
// query timed out) is kOther.
StatementQuery TakeStatementQuery();
// Gives up a query whose answer did not come (the report walk's time-out).
void ForgetStatementQuery(const StatementQuery& query);
// A new login: answers owed to the old one never come.
void ForgetStatementQueries();

// Deletes a file the library named, only when it is a plain file inside the
// temporary folder the library writes to: outside input never decides what
// else is deleted. False when it was left alone.
bool DeleteLibraryTempFile(const std::string& path);

class SettlementReceiver {
 public:
  virtual ~SettlementReceiver() = default;
  // Whether the receiver waits for the answer to this query.
  virtual bool Awaits(const StatementQuery& asked) const = 0;
  // The awaited statement file of the library, or a text saying the day has none (GBK).
  virtual void OnSettlementStatement(const std::string& fileOrText) = 0;
  virtual HWND SettlementWindow() const = 0;
};

// The open report dialog (null when none); the dialog sets and clears it.
void SetSettlementReceiver(SettlementReceiver* receiver);
SettlementReceiver* CurrentSettlementReceiver();

// Whether a statement answer says the day has no statement yet.
bool IsStatementMissingText(const std::string& gbk);
