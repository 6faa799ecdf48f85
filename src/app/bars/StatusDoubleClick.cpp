// Double-clicks on the status bar: an index of the strip opens its trend
// chart; a headline of the ticker opens the news view on it (the empty part
// of the ticker acts as the news button).
#include "app/FrameCommandTarget.h"
#include "app/TMFrame.h"
#include "app/bars/StatusBar.h"
#include "app/commands/CommandExecutor.h"
#include "app/commands/CommandTable.h"
#include "app/wizard/WizardRunner.h"
#include "market/ProfileAccess.h"
#include "market/TDataIO.h"
#include "market/TNewsIndex.h"
#include "pages/ViewHistory.h"
#include "platform/windows/MessageQueue.h"

namespace app {

namespace {
constexpr UINT kShowNewsItem = 1025;  // UM_SHOW_NEWS_ITEM
}

// Handles panel 2 (the strip) and panel 1 (the ticker); a double-click on another panel does
// nothing.
void TMFrame::StatusDoubleClick(int panel, int x) {
  CommandTarget& target = CommandSide();
  CommandExecutor& executor = Commands();
  if (panel == 2) {
    // In the order of the strip's columns, because IndexAt's result is used directly as the
    // subscript. The market goes with the code, as a code alone may name a different security
    // elsewhere.
    static const struct {
      const char* code;
      int market;
    } kIndices[] = {{"000001", 0}, {"399001", 1}, {"000300", 0}};
    const auto& index = kIndices[IndexAt(x)];
    const STKNAME* name = TDataIO::FindSecurityInMarket(index.code, index.market);
    if (name == nullptr) return;
    ViewRequest request = executor.DefaultRequest(VIEW_TREND);
    request.attr.kind = VIEW_TREND;
    request.attr.instrument = STKPTR(name->market, name->cls, name->codeIndex);
    request.attr.currentBlock = static_cast<std::uint32_t>(index.market);
    ShowChartRequest(target, executor, request);
    return;
  }
  if (panel != 1) return;
  const std::string setting = "..\\CFG\\Setting.ini";
  // WebNews counts as 1 when the setting is missing, so a configured URL alone is enough to make
  // the ticker ignore the double-click.
  if (mkt::ProfileInt(setting, "News", "WebNews", 1) == 1 && !mkt::ProfileString(setting, "News", "URL", "").empty())
    return;
  // The hit test needs the width and offset the ticker is painted with. An empty headline list
  // gives -1 and so runs the news command.
  const int hit = TickerHit(Headlines(), TickerOffset(), Chrome() != nullptr ? Chrome()->TickerWidth() : 0, x);
  if (hit < 0) {
    executor.ExecuteCommand(kCmdNews);
    return;
  }
  ViewRequest request = executor.DefaultRequest(VIEW_NEWS);
  request.attr.kind = VIEW_NEWS;
  // An open news view is reused; only without one does a pane switch to it.
  ViewId news = target.FindView(VIEW_NEWS, true);
  if (news != kNoView) {
    target.Activate(news);
    executor.HandOverMaximise(news);
  } else {
    news = target.SwitchPaneView(request);
  }
  NEWSHEAD head{};
  // The ticker item is looked up by its title to get the type and id the view needs. If none
  // matches, the news view stays open without a chosen item. The message is posted, not sent, so
  // the view handles it later from the queue.
  if (news != kNoView && NewsIndex().FindByTitle(0, Headlines()[hit].text.c_str(), &head))
    PostMessage(target.Window(news), kShowNewsItem, head.Type(), static_cast<LPARAM>(head.id));
}

}  // namespace app
