#pragma once
// The main window's menu tree as data: every item with its caption, check
// state and command number, the parts built from settings at start-up
// (colour schemes, reference zones, web links, outside order programs, the
// block menu) and the indicator menus rebuilt when their menu opens. The
// items run one handler with their command number; the frame's handler
// (FrameMenus) carries the commands out.

#include <functional>
#include <string>
#include <vector>

#include "app/keys/HotkeyCaptions.h"
#include "controls/MenuItem.h"

namespace app {

enum class MenuCommand {
  kNone,
  // 系统
  kOpenSystem,
  kConnect,
  kUpdate,
  kMaximisePane,
  kLinkage,
  kScreenshot,
  kPrint,
  kExit,
  kTrendFirst,
  kTickFirst,
  kReportGrid,
  kFullScreen,
  kToolBar,
  kStatusBar,
  kQuoteBoard,
  // 页面
  kNewPage,
  kSavePage,
  kSavePageAs,
  kManagePages,
  kAutoSavePage,
  kSplitHorizontal,
  kSplitVertical,
  kShowReport,
  kShowTick,
  kShowMinuteTrend,
  kShowKLine,
  kClosePane,
  // 新闻
  kNews,
  kBackground,
  kInfoMine,
  kShanghaiNotices,
  kShenzhenNotices,
  kSystemMessages,
  // 分析
  kOpenAnalysis,
  kOverlay,
  kOverlayAxis,
  kArbitrage,
  kZoneStat,
  kMainAxis,
  kOpenInvert,
  kInvertAxis,
  kInvertSubCharts,
  kIndicatorParams,
  kReferenceLines,
  kPeriod,
  kExRights,
  kOpenLineMenu,
  kLine,
  kSpiral,
  kIndicatorManager,
  kIndicator,
  // 特色功能
  kOpenFeatures,
  kHistoryRecall,
  kPriceVolume,
  kFeatureOverlay,
  kFeatureArbitrage,
  kFeatureIndicatorManager,
  // 板块
  kBlock,
  // 工具
  kOpenTools,
  kOptions,
  kBlockSettings,
  kReportColumns,
  kCycleOrder,
  kHotkeys,
  kReferZone,
  kScheme,
  kColourTool,
  kUserFolder,
  kAlarmSwitch,
  kAlarmSettings,
  kAlarmList,
  kRefresh,
  kChangePassword,
  kPageCycling,
  kNetProbe,
  kCalculator,
  kOpenMarket,
  kRemapContracts,
  // 交易, web menu
  kTrade,
  kOrderProgram,
  kWeb,
  kMobile,
  // 帮助
  kManual,
  kFaq,
  kHotkeyHelp,
  kDisclaimer,
  kUserInfo,
  kSupport,
  kFeedback,
  kAbout,
  kCount
};

// The command number of an item rides in its check/tag-independent slot:
// the tree keeps a side table from item to command (MenuTree::CommandOf).
using MenuHandler = std::function<void(MenuCommand, controls::TMenuItem*)>;

// ---- models of the parts built from settings

struct WebItem {
  std::string caption;  // GBK
  int tag = 0;          // n - 1 of its Web<n> key
};
// [WEB] Web1, Web2, ... of the file, up to the first empty one; a value
// without ':' adds nothing but still counts.
std::vector<WebItem> ReadWebItems(const std::string& iniFile);
// The address of a Web<n> value: everything after its first ':' ("" none).
std::string WebAddress(const std::string& value);
// An order program's caption with a key text: the name padded with blanks
// to 12 characters, at least one blank, then the key.
std::string OrderProgramCaption(const std::string& name, const std::string& keyText);
// The next colour scheme after `current` when the highest is `highest`.
int NextScheme(int current, int highest);
// An indicator item's caption: the name padded to 16, the description cut
// to 111; and the indicator name back from a caption (its first 15
// characters, trimmed).
std::string IndicatorCaption(const std::string& name, const std::string& description);
std::string IndicatorNameFromCaption(const std::string& caption);
// Starts a new menu column at every run of 16 items from the 17th on.
void BreakIntoColumns(controls::TMenuItem& submenu, int perColumn = 16);

// What the settings-built parts of the tree are made of.
struct MenuSources {
  std::vector<std::string> schemes;  // colour scheme names (GBK), scheme n at n
  int currentScheme = 0;
  struct Zone {
    std::string name;  // UTF-8
    int number = 0;
  };
  std::vector<Zone> zones;
  int currentZone = 0;
  std::string webMenuName = "网站";  // UTF-8
  std::vector<WebItem> web;
  std::vector<std::string> orderPrograms;  // captions of Name0..Name3 (UTF-8), "" for none
  bool tradeLibrary = false;
  bool testTools = false;
  // The block menu: one entry per submenu with its leaves (caption, block id).
  struct BlockLeaf {
    std::string caption;  // UTF-8; "-" a separator
    int id = -1;
  };
  struct BlockGroup {
    std::string caption;  // UTF-8; "" a separator between groups
    std::vector<BlockLeaf> leaves;
    bool columns = false;  // server block groups run in columns of 16
  };
  std::vector<BlockGroup> blocks;
};

struct IndicatorGroup {
  std::string name;
  std::vector<std::pair<std::string, std::string>> indicators;  // name, description
};

// The built tree and the items the handlers change later.
class MainMenu : public HotkeyCaptionHolder {
 public:
  MainMenu(const MenuSources& sources, MenuHandler handler);

  // The items that show a command's key after blanks take the caption of
  // their format ("全屏显示      %s"); items built from settings and files
  // (blocks, web links, indicators, order programs) keep theirs.
  void SetHotkeyCaption(const char* format, const std::string& caption) override;

  controls::TMenuItem& Root() { return root_; }
  MenuCommand CommandOf(const controls::TMenuItem* item) const;
  // The item of a name ("N37", "MenuItem95", ...), or null.
  controls::TMenuItem* Find(const std::string& name) const;

  // Rebuilds an indicator submenu ("I1" or "N82").
  void RebuildIndicators(const std::string& which, const std::vector<IndicatorGroup>& groups);
  // Rebuilds the block menu ("N2") after the user blocks changed.
  void RebuildBlocks(const std::vector<MenuSources::BlockGroup>& blocks);
  // Checks one radio item of a submenu by tag.
  void CheckTag(const std::string& submenu, int tag);
  void SetChecked(const std::string& name, bool on);
  bool Checked(const std::string& name) const;

 private:
  controls::TMenuItem* Add(controls::TMenuItem* parent, const char* name, const std::string& caption,
                           MenuCommand command, int tag = 0);
  void ClearSubmenu(controls::TMenuItem* sub);
  void FillBlocks(controls::TMenuItem* m, const std::vector<MenuSources::BlockGroup>& blocks);
  void BuildSystem(), BuildPage(), BuildBlocks(const MenuSources&s), BuildAnalysis(), BuildNews(), BuildFeatures(),
      BuildWeb(const MenuSources&s), BuildTrade(const MenuSources&s), BuildTools(const MenuSources&s), BuildHelp();

  controls::TMenuItem root_;
  MenuHandler handler_;
  std::vector<std::pair<const controls::TMenuItem*, MenuCommand>> commands_;
  std::vector<std::pair<std::string, controls::TMenuItem*>> names_;
};

}  // namespace app
