// A stand-in for the main window, its page and its views, as the command
// executor and the key filter see them: each call is recorded as one line of
// text, views are plain records with a window of their own, and switching a
// pane's view replaces the active view by a new record of the request's kind.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/CommandTarget.h"
#include "pages/ViewHistory.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/Window.h"

// A window that keeps every message it is given.
class LoggingWindow : public platform::Window {
 public:
  // The raw numbers of one message. When lParam carries a pointer, only its value is kept, so what
  // it pointed to may be gone by the time a test looks.
  struct Message {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  // The handle is created in the body, after all members are initialised, so a message sent during
  // creation can already be recorded. WndProc is virtual, but while this constructor runs the call
  // goes no further than this class's version.
  explicit LoggingWindow(HWND parent = 0, LRESULT lineCount = 0) : lineCount_(lineCount) {
    platform::WindowParams p;
    p.parent = parent;
    p.width = 100;
    p.height = 100;
    CreateHandle(p);
  }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // Answered before the recording step, so this query never shows up in messages and does not
    // reach the base class.
    if (msg == 0x00BA) return lineCount_;  // the edit controls' line-count query
    // Recorded before the base class handles it. If that handling sends this window another
    // message, the outer one still comes first in the list.
    messages.push_back({msg, wParam, lParam});
    return platform::Window::WndProc(msg, wParam, lParam);
  }
  // The messages with this number, in order.
  std::vector<Message> Of(UINT msg) const {
    // Returns copies, so the result stays valid when more messages arrive or the window's own list
    // is cleared.
    std::vector<Message> out;
    for (const Message& m : messages) {
      if (m.msg == msg) out.push_back(m);
    }
    return out;
  }
  std::vector<Message> messages;

 private:
  LRESULT lineCount_;
};

struct FakeView {
  // Grid and strip are children of window and need its handle. Members are initialised in
  // declaration order, so window must stay declared before the two others.
  explicit FakeView(int k, HWND parent) : kind(k), window(parent), grid(window.Handle()), strip(window.Handle()) {}
  int kind;
  bool linked = true;
  STKPTR instrument;
  std::uint32_t board = 0;
  bool tick = false;
  // The same period that InitViewAttributes puts in a new request: day bars.
  int period = 8;
  int subPage = 0;
  bool dealListExpanded = false;
  bool hasStrip = true;
  ExRights adjustment = ExRights::kNone;
  InstrumentList ownList;
  std::vector<STKPTR> rows;
  int gridRow = 1;
  std::vector<std::uint16_t> tabs;
  int currentBoard = -1;
  std::uint32_t listFlags = 0;
  bool wheelScrolling = false;
  bool rankingSelected = false;
  STKPTR rankingInstrument;
  std::vector<VIEW_ATTR_13> history;
  ViewRequest lastRequest;  // what built or last re-targeted it
  LoggingWindow window;
  LoggingWindow grid;
  LoggingWindow strip;
};

class RecordingTarget final : public CommandTarget {
 public:
  // The page is a child of the main window. This relies on main_ being declared before page_, so
  // that its handle exists by now.
  RecordingTarget() : page_(main_.Handle()) {}

  // ---- building the page
  ViewId AddView(int kind) {
    views_.push_back(std::make_unique<FakeView>(kind, page_.Handle()));
    // Ids count from 1 and are the position in views_ plus one: the first view is id 1 at index 0.
    // Records are never removed, so an id keeps naming the same view for the target's whole life.
    const ViewId id = views_.size();
    order_.push_back(id);
    // The first view added becomes the active one; later ones do not take over unless SetActive,
    // Activate or SwitchPaneView says so.
    if (active_ == kNoView) active_ = id;
    return id;
  }
  // An id that names no view throws std::out_of_range, and so does 0, which wraps round to a huge
  // index. The records live on the heap, so a reference stays valid when views_ grows.
  FakeView& View(ViewId id) { return *views_.at(id - 1); }
  const FakeView& View(ViewId id) const { return *views_.at(id - 1); }
  // Counts every view ever made, including those SwitchPaneView has replaced. PageViews gives the
  // ones on the page now.
  ViewId ViewCount() const { return views_.size(); }
  // Sets up a test without leaving a line in calls, unlike Activate, which is the executor's way
  // to the same state.
  void SetActive(ViewId id) { active_ = id; }
  void SetMaximised(ViewId id) { maximised_ = id; }

  std::vector<std::string> calls;
  LoggingWindow main_;
  LoggingWindow page_;

  // Knobs.
  bool tickPreferred = false;
  bool newTrendInTick = false;  // how a newly built trend view comes up
  bool fullScreen = false;
  bool tradeLibrary = false;
  bool tradingChecked = false;
  int orderEntryMode = 0;
  bool panelExpanded = true;
  bool focusInPanel = false;  // the focus lies inside the trading panel
  bool chooserOpen = false;
  bool wizardVisible = false;
  bool wizardHandles = true;  // what RunWizard answers
  int chosenBlock = -1;
  bool modalFlagDuringDialog = false;
  DWORD wheelStamp = 0;
  std::vector<std::uint16_t> newListTabs;  // the tabs a new quote list comes up with
  std::vector<std::string> captions;

  // ---- CommandTarget
  HWND MainWindow() const override { return main_.Handle(); }
  HWND PageWindow() const override { return page_.Handle(); }
  void RunFrameHandler(FrameHandler h) override { calls.push_back(std::string("frame ") + FrameName(h)); }
  void RunOutsideOrderProgram(int tag) override { calls.push_back("outside order " + std::to_string(tag)); }
  bool TradeLibraryLoaded() const override { return tradeLibrary; }
  bool TickChartPreferred() const override { return tickPreferred; }
  bool FullScreen() const override { return fullScreen; }
  void RebuildUserBlockMenu() override { calls.push_back("rebuild user block menu"); }
  int ChooseUserBlock() override {
    // The flag is sampled inside the call, since it is the state during the dialog that a test
    // wants; afterwards it may have been reset.
    modalFlagDuringDialog = platform::ModalFlag() != 0;
    calls.push_back("choose user block");
    return chosenBlock;
  }
  void SetWheelStamp(DWORD tick) override { wheelStamp = tick; }
  void SetHotkeyCaption(const char*, const std::string& caption) override { captions.push_back(caption); }
  void ApplyViewHotkeyCaptions() override { calls.push_back("view captions"); }

  bool TradingPanelChecked() const override { return tradingChecked; }
  int OrderEntryMode() const override { return orderEntryMode; }
  bool TradingPanelExpanded() const override { return panelExpanded; }
  bool FocusInTradingPanel() const override { return focusInPanel; }
  void FocusKeyboardOrderButtons() override { calls.push_back("focus order buttons"); }

  bool InstrumentChooserOpen() const override { return chooserOpen; }
  bool WizardVisible() const override { return wizardVisible; }
  void CloseWizard() override { calls.push_back("close wizard"); }
  SIZE WizardSize() const override { return SIZE{200, 150}; }
  bool RunWizard(unsigned character, POINT at, int kind) override {
    calls.push_back("wizard " + std::to_string(character) + " at " + std::to_string(at.x) + "," + std::to_string(at.y) +
                    " kind " + std::to_string(kind) + (platform::ModalFlag() ? " modal" : " not modal"));
    return wizardHandles;
  }

  ViewId ActiveView() const override { return active_; }
  std::vector<ViewId> PageViews() const override { return order_; }
  ViewId MaximisedView() const override { return maximised_; }
  void InitViewAttributes(VIEW_ATTR_13* attr, int kind) override {
    // Sets kind and period alone. The other fields keep what the caller's structure already held.
    attr->kind = static_cast<int16_t>(kind);
    attr->period = 8;  // day bars unless asked otherwise
  }
  ViewId FindView(int kind, bool any) const override {
    // With any set, a matching kind is enough; otherwise the view must also be linked.
    auto fits = [&](ViewId id) { return views_[id - 1]->kind == kind && (any || views_[id - 1]->linked); };
    // A fitting active view wins over the page order. With views 1 and 2 of the same kind and 2
    // active, the answer is 2, not 1.
    if (active_ != kNoView && fits(active_)) return active_;
    for (ViewId id : order_) {
      if (fits(id)) return id;
    }
    return kNoView;
  }
  int ShowInLinkedViews(const ViewRequest& r, bool maximise) override {
    // The request is written down and no view changes; the result is 0 whatever was asked.
    calls.push_back("linked " + Describe(r) + (maximise ? " maximise" : ""));
    return 0;
  }
  ViewId SwitchPaneView(const ViewRequest& r) override {
    calls.push_back("switch " + Describe(r));
    // Remembered before the new record is made, because its place in order_ is what the new view
    // takes over.
    const ViewId replaced = active_;
    views_.push_back(std::make_unique<FakeView>(r.attr.kind, page_.Handle()));
    // With views 1 and 2 on the page and 1 active, the new view gets id 3, order_ becomes 3, 2 and
    // ViewCount answers 3. View 1 can still be inspected by its id.
    const ViewId fresh = views_.size();
    FakeView& v = View(fresh);
    v.instrument = r.attr.instrument;
    v.board = r.attr.currentBlock;
    v.period = r.attr.period;
    // Only a trend view can come up in tick mode, and only when the test has set the knob.
    v.tick = r.attr.kind == VIEW_TREND && newTrendInTick;
    if (r.attr.kind == VIEW_REPORT) v.tabs = newListTabs;
    v.lastRequest = r;
    // The new view takes the active pane's place in the page.
    auto at = std::find(order_.begin(), order_.end(), replaced);
    if (at != order_.end()) {
      *at = fresh;
    } else {
      // Reached when the active view is not on the page, for instance when the page had none; the
      // new view then goes to the end.
      order_.push_back(fresh);
    }
    active_ = fresh;
    return fresh;
  }

  int Kind(ViewId id) const override { return views_.at(id - 1)->kind; }
  HWND Window(ViewId id) const override { return views_.at(id - 1)->window.Handle(); }
  STKPTR Instrument(ViewId id) const override { return views_.at(id - 1)->instrument; }
  std::uint32_t Board(ViewId id) const override { return views_.at(id - 1)->board; }
  void ViewCommand(ViewId id, int code, const STKPTR& s, std::uint32_t arg, const ViewRequest* r) override {
    calls.push_back("view " + std::to_string(id) + " command " + std::to_string(code) + " stk " +
                    std::to_string(s.market) + ":" + std::to_string(s.index) + " arg " + std::to_string(arg));
    // The request is optional. When given it is copied, so a test can look at it after the
    // caller's own has gone.
    if (r) View(id).lastRequest = *r;
  }
  void Activate(ViewId id) override {
    calls.push_back("activate " + std::to_string(id));
    active_ = id;
  }
  void RunViewHandler(ViewId id, ViewHandler h) override {
    calls.push_back("view " + std::to_string(id) + " " + HandlerName(h));
    // Toggling tick mode is the one handler that changes the record, so InTickMode answers the new
    // state afterwards. The others leave just their line in calls.
    if (h == ViewHandler::kToggleTick) View(id).tick = !View(id).tick;
  }
  bool NewestHistory(ViewId id, int kind, VIEW_ATTR_13* out) const override {
    const auto& h = views_.at(id - 1)->history;
    // The newest entry is the last in history, so the search runs backwards. A test must append
    // entries oldest first. When no entry has the kind, *out stays untouched.
    for (auto it = h.rbegin(); it != h.rend(); ++it) {
      if (it->kind == kind) {
        *out = *it;
        return true;
      }
    }
    return false;
  }
  void ClearNewestHistoryFlags(ViewId id, int kind) override {
    // Leaves a line in calls but does not alter the history, so NewestHistory still returns the
    // same flags.
    calls.push_back("clear history flags " + std::to_string(id) + " kind " + std::to_string(kind));
  }
  HWND CaptionStrip(ViewId id) const override {
    // Clearing hasStrip makes the view answer 0, although the strip window itself still exists.
    return views_.at(id - 1)->hasStrip ? views_.at(id - 1)->strip.Handle() : 0;
  }
  void AddToBlock(ViewId id, int block) override {
    calls.push_back("add view " + std::to_string(id) + " to block " + std::to_string(block));
  }

  bool InTickMode(ViewId id) const override { return views_.at(id - 1)->tick; }
  int Period(ViewId id) const override { return views_.at(id - 1)->period; }
  void SetPeriod(ViewId id, int period) override {
    calls.push_back("view " + std::to_string(id) + " period " + std::to_string(period));
    View(id).period = period;
  }
  void ShowSubPage(ViewId id, int code) override {
    calls.push_back("view " + std::to_string(id) + " sub-page " + std::to_string(code));
  }
  int SubPage(ViewId id) const override { return views_.at(id - 1)->subPage; }
  bool SideDealListExpanded(ViewId id) const override { return views_.at(id - 1)->dealListExpanded; }
  ExRights Adjustment(ViewId id) const override { return views_.at(id - 1)->adjustment; }
  void SetAdjustment(ViewId id, ExRights a) override {
    calls.push_back("view " + std::to_string(id) + " adjust " + std::to_string(static_cast<int>(a)));
    View(id).adjustment = a;
  }
  InstrumentList OwnList(ViewId id) const override { return views_.at(id - 1)->ownList; }

  std::vector<STKPTR> Rows(ViewId id) const override { return views_.at(id - 1)->rows; }
  int CurrentGridRow(ViewId id) const override { return views_.at(id - 1)->gridRow; }
  std::vector<std::uint16_t> Tabs(ViewId id) const override { return View(id).tabs; }
  void SetTabs(ViewId id, const std::vector<std::uint16_t>& tabs) override { View(id).tabs = tabs; }
  void SetCurrentBoard(ViewId id, int board) override { View(id).currentBoard = board; }
  void ShowBlockTab(ViewId id, int board) override {
    calls.push_back("view " + std::to_string(id) + " show tab " + std::to_string(board));
  }
  std::uint32_t ListFlags(ViewId id) const override { return views_.at(id - 1)->listFlags; }
  HWND Grid(ViewId id) const override { return views_.at(id - 1)->grid.Handle(); }
  void SetWheelScrolling(ViewId id) override { View(id).wheelScrolling = true; }
  bool RankingSelection(ViewId id, STKPTR* out) const override {
    // Without a selection *out is not written, so the caller may use it only after a true result.
    if (!views_.at(id - 1)->rankingSelected) return false;
    *out = views_.at(id - 1)->rankingInstrument;
    return true;
  }

  static const char* FrameName(FrameHandler h) {
    // Indexed by the enum's numeric value without a range check, so the order must follow
    // FrameHandler and a new handler needs its name at the matching place. A handler of value 2 is
    // recorded as "frame full screen".
    static const char* const kNames[] = {"trading panel", "page cycling", "full screen", "next page",
                                         "previous page", "refresh",      "exit",        "alarm settings",
                                         "cycle order",   "connect",      "line tools"};
    return kNames[static_cast<int>(h)];
  }
  static const char* HandlerName(ViewHandler h) {
    // The same rule holds here for ViewHandler. The texts are part of what tests compare, so
    // rewording one changes their expected lines.
    static const char* const kNames[] = {"add block tab", "close block tab", "side panel",        "overlay",
                                         "arbitrage",     "line tools",      "indicator manager", "invert axis",
                                         "toggle tick",   "news back"};
    return kNames[static_cast<int>(h)];
  }

  // "kind K stk M:I board B period P".
  static std::string Describe(const ViewRequest& r) {
    // Day bars of instrument 1 in market 0 on board 0 with kind 3 read "kind 3 stk 0:1 board 0
    // period 8". Other parts of the request do not appear; for those a test reads the view's
    // lastRequest.
    return "kind " + std::to_string(r.attr.kind) + " stk " + std::to_string(r.attr.instrument.market) + ":" +
           std::to_string(r.attr.instrument.index) + " board " + std::to_string(r.attr.currentBlock) + " period " +
           std::to_string(r.attr.period);
  }

 private:
  std::vector<std::unique_ptr<FakeView>> views_;
  // Ids of the views on the page now, in pane order, while views_ keeps every record ever made.
  std::vector<ViewId> order_;
  ViewId active_ = kNoView;
  ViewId maximised_ = kNoView;
};
