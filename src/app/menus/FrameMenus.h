#pragma once
// Carries out the main menu's and the tool bar's commands: the frame's own
// switches, views opened for the current instrument, chart items forwarded
// to the active view, the settings-built menus, the sibling programs (through
// the platform's shell) and web addresses (http and https only). The
// dialogs, alarm windows, formula dialogs, the trading panel and the chart
// operations beyond the view seam are reached through MenuSide. GUI thread
// only.

#include <string>
#include <vector>

#include "app/commands/CommandTarget.h"
#include "app/menus/MainMenu.h"
#include "app/menus/MenuSide.h"

class CommandExecutor;
class TBlockGroup;

namespace app {

// The files the menus read; relative to the program folder.
struct MenuFiles {
  std::string setting = "..\\CFG\\SETTING.INI";
  std::string trading = "..\\CFG\\TRADING.INI";
  std::string userFolder;  // the user data folder
};

class FrameMenus {
 public:
  FrameMenus(MainMenu& menu, CommandTarget& target, CommandExecutor& executor, MenuSide& side, MenuFiles files = {});

  void Run(MenuCommand command, controls::TMenuItem* item);
  // The tool buttons that share the menus' work.
  void NextScheme();
  void OpenInBrowser(const std::string& address);
  // The K-line, trend and tick views for the active instrument.
  enum class Mode { kAny, kTick, kMinute, kPreference };
  ViewId OpenKindForCurrentInstrument(int kind, bool navigation, Mode mode);
  // Outside order program `tag` (1..4) of TRADING.INI.
  void RunOrderProgram(int tag);
  // The trade menu's order-program items from TRADING.INI (after N37, N61).
  static std::vector<std::string> OrderProgramCaptions(const std::string& tradingIni, bool tradeLibrary,
                                                       const std::string& key83, const std::string& key48);

  void SetCurrentScheme(int s) { scheme_ = s; }
  // The chosen drawing tool (-1 none), shared with the palette and the charts.
  int LineTool() const { return lineTool_; }
  void SetLineTool(int tool) { lineTool_ = tool; }
  int PageTime() const { return pageTime_; }

 private:
  ViewId Active() const { return target_.ActiveView(); }
  int ActiveKind() const;
  void Toggle(const char* name, const char* settingKey);
  void StartProgram(const std::string& windowsName, const std::vector<std::string>& args, const char* failure,
                    const char* caption = "错误");
  void ChooseScheme(int scheme);
  void RunPageCyclingInput();
  void RunLineTool(controls::TMenuItem* item);
  void RunTimeProjection(controls::TMenuItem* item);
  void OpenLineMenu();
  void ChooseIndicator(controls::TMenuItem* item);
  void Notices(std::uint32_t exchange);

  MainMenu& menu_;
  CommandTarget& target_;
  CommandExecutor& executor_;
  MenuSide& side_;
  MenuFiles files_;
  int scheme_ = 0;
  int lineTool_ = -1;
  int pageTime_ = 15;
};

// The start page named by the user's LP3.DAT (260 bytes), or the install's.
std::string StartPagePath(const std::string& lp3File);
// The block menu's parts from the block tables.
std::vector<MenuSources::BlockGroup> BlockMenuGroups(TBlockGroup& blocks);

}  // namespace app
