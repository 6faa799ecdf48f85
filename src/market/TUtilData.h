// The settings object: its constructor is the start-up sequence the rest of
// the program relies on (working folder, user data folder, default files,
// start page, current time, colours, fonts, cycle order, holidays, options).
// One instance for the run, built on the GUI thread before the main window.
#pragma once

#include <string>

class TUtilData {
 public:
  // programFile: the program's own file name; its folder becomes the working folder.
  explicit TUtilData(const std::string& programFile);
  ~TUtilData();
  TUtilData(const TUtilData&) = delete;
  TUtilData& operator=(const TUtilData&) = delete;

  // The running program's file name (empty when it cannot be got).
  static std::string ModuleFileName();

 private:
  static void SettleWorkingFolder(const std::string& programFile);
  static void SettleUserFolder();
  static void RemoveStaleSaveFiles();
  static void CopyDefaultFiles();
  static void UpgradeColumnTables();
  static void RepairStartPage();
  static void LoadGlobalOptions();
};

// The run's settings object: built on the first call from the running program's
// file name. The entry point calls it before anything else, on the GUI thread.
TUtilData& UtilData();

// The text of the 37-byte empty block file (GBK).
std::string EmptyBlocksIni();
