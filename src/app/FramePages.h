#pragma once
// The main window's page container: a page window (TMultiViewMain) filling
// the frame below its caption strip, opened on the start page (LP3.DAT, else
// the default page). It is the frame's PageWindow and the page's PageHost.
// The views come from a factory filled by the program's registration table
// (ProgramViews.h); the hub, the fan-out and the timers reach each view
// through a PageView adapter over its pane (PaneAdapter). GUI thread only.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/FrameNeighbours.h"
#include "pages/PageHost.h"

class TBlockGroup;
class TMultiViewChild;
class TMultiViewMain;
class ViewFactory;

namespace app {

class FramePageTables;

// The page path names the default page: no path, "Default" or the default
// page file (any case); such a page is only kept when the user names it.
bool ShowsDefaultPage(std::string_view path);

class FramePages : public PageWindow, public PageHost {
 public:
  // `frame` is the main window (handle `frameHandle`); the page covers it
  // from `top` pixels down and follows its size. `blocks` gives the frame's
  // block tables (null while there are none). `views` registers the view
  // classes before the start page opens; without it, the program's table.
  // `area`, when given, places the page instead (the frame's bars decide).
  FramePages(QWidget* frame, HWND frameHandle, int top, std::function<TBlockGroup*()> blocks,
             const std::function<void(ViewFactory&)>& views = {}, std::function<QRect()> area = {});
  // Places the page again (the bars changed).
  void Refit();
  ~FramePages() override;
  FramePages(const FramePages&) = delete;
  FramePages& operator=(const FramePages&) = delete;

  // ---- PageWindow
  std::string PagePath() const override;
  bool HasEmptyPane() const override;
  // Save as: false only when the user cancelled the name.
  bool SaveAskingName() override;
  void AddWatchedStocks(EArray<STKMS>& list) override;
  // Auto-saves a page that has a file of its own (when the user keeps that
  // setting) and empties it. Whether a default page is kept was the close
  // question's business, so nothing here asks for a name.
  void Close() override;
  // After a reconnection, the views from the last to the first: quote lists,
  // trend and K-line views run their kind's hook. Returns how many quote
  // lists asked the server to sort.
  int RefreshAfterReconnect() override;
  // The page's views, each through the adapter of its pane.
  int ViewCount() const override;
  PageView* ViewAt(int i) const override;
  PageView* ActiveView() const override;
  bool HasMaximisedPane() const override;
  int ShowInLinkedViews(const ViewRequest& request, bool maximise) override;
  // Replaces the active pane's view; null when the page has no active pane.
  PageView* SwitchPaneView(const ViewRequest& request) override;
  void Repaint() override;
  // The adapter of one of the page's panes (made on first use, gone with the pane).
  static PageView* AdapterOf(TMultiViewChild* pane);

  // The views' own parts hook in here when they register their classes with
  // the factory: what a view of a kind does after a reconnection (true when
  // a quote list asked the server to sort; its reply subscribes again).
  // Without a hook a view does nothing.
  using ReconnectHook = std::function<bool(TMultiViewChild& view)>;
  void SetReconnectHook(int16_t kind, ReconnectHook hook);
  // The main window's view and period tools released (a view activated).
  void SetReleaseToolsHook(std::function<void()> hook) { releaseTools_ = std::move(hook); }
  // A pane became the active view (its kind): the main window's menus and
  // tools follow it.
  void SetViewActivatedHook(std::function<void(int kind)> hook) { viewActivated_ = std::move(hook); }

  // ---- PageHost
  HWND MainWindow() const override { return frame_; }
  PageResolver& Resolver() override;
  bool AutoSavePages() const override;
  void SetModalFlag(bool on) override;
  void ReleaseViewTools() override {
    if (releaseTools_) releaseTools_();
  }
  void ViewActivated(TMultiViewChild* view) override;
  // The page manager's name prompt (save as) and the news of a new page
  // file (index, LP3.DAT and page bar follow); without hooks a name asked
  // for is cancelled and a new file is announced to no one.
  using AskRecordHook = std::function<bool(std::string* name, std::string* path)>;
  using FileCreatedHook = std::function<void(const std::string& name, const std::string& path)>;
  void SetPageRecordHooks(AskRecordHook ask, FileCreatedHook created) {
    askRecord_ = std::move(ask);
    fileCreated_ = std::move(created);
  }
  bool AskPageRecord(std::string* name, std::string* path) override {
    return askRecord_ ? askRecord_(name, path) : false;
  }
  void PageFileCreated(const std::string& name, const std::string& path) override {
    if (fileCreated_) fileCreated_(name, path);
  }
  // The web-address dialog of a pane switched to a web page.
  bool AskWebAddress(std::string* address) override;
  // A new empty page window replaces the page; the old one closes first.
  void NewPage();

  TMultiViewMain* Page() const { return page_.get(); }

 private:
  HWND frame_;
  // Held apart: the page records' header and the formula's share type names.
  std::unique_ptr<FramePageTables> tables_;
  std::unique_ptr<ViewFactory> factory_;
  std::unique_ptr<QWidget> client_;  // declared before the page: the page goes first
  std::unique_ptr<TMultiViewMain> page_;
  std::map<int16_t, ReconnectHook> reconnectHooks_;
  std::function<void()> releaseTools_;
  std::function<void(int kind)> viewActivated_;
  AskRecordHook askRecord_;
  FileCreatedHook fileCreated_;
  bool closing_ = false;
  unsigned char modalBefore_ = 0;
};

}  // namespace app
