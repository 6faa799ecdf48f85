#pragma once
// The program's entry: the installation checks, the update hand-off, the
// clean-up of old trade-interface logs, the build number, then the main
// window and its message loop. Each check is a function of its own so that
// it can be tried alone.

#include <cstdint>
#include <functional>
#include <string>

#include "core/CTime64.h"

namespace app {

inline constexpr std::uint64_t kLowFreeSpaceBytes = 52'428'800;  // 50 MiB
inline constexpr int kTradeLogKeepDays = 30;

// Reads the program's own version; 1 and sets BuildNumber() on success.
int ReadBuildNumber();
std::uint32_t BuildNumber();

// Creates and removes ".\___wt___.dat"; false when the program folder cannot be written.
bool ProbeProgramFolder();
// The text of the write-permission box (lines joined with CR LF).
std::string WriteProbeFailureText();

// When an update is waiting (".\update\update.ini" [Update] Result = 1) and
// ".\swapin.exe" exists, starts it with "-start:<program name>". True when it
// started: the program then ends at once.
bool HandOffPendingUpdate(const std::string& programName);
// The command line of the file-copy program for a program name ("" when the
// program's path had no folder).
std::string SwapInCommandLine(const std::string& programName);

// The warning for a folder with this much free space, or "" (no warning).
std::string FreeSpaceWarning(const std::string& folder, std::uint64_t freeBytes);

// The date a trade-interface log's name carries ("TBInterB2C<yyyymmdd>.klg",
// any letter case); false when the name is not such a log.
bool TradeLogDate(const std::string& name, CTime64* date);
// Deletes the logs in the program folder dated more than 30 days before
// today; returns how many went.
int PurgeOldTradeLogs(const CTime64& today);
// Today in market time (UTC+8), at 00:00.
CTime64 MarketToday();

// What the entry point asks of its surroundings; tests replace parts.
struct EntryEnvironment {
  std::string programFile;  // full file name of the running program
  std::function<bool(const std::string& folder, std::uint64_t* freeBytes)> freeSpace;
  // Creates the main window and runs the loop until it closes.
  std::function<void()> runMainWindow;
};

// The entry sequence; returns 0 in every case.
int RunEntry(const EntryEnvironment& env);

}  // namespace app
