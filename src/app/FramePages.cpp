/*
 * Holds the page container inside the main window and presents its panes to the frame as PageView
 * adapters. The constructor fills the view factory, makes the client area and then builds the page
 * in it, each step using the one before. Nearly all calls pass through to the page and give a
 * neutral answer when there is none. Close marks the time of closing, which changes what
 * AutoSavePages answers to the page.
 */
#include "app/FramePages.h"

#include <strings.h>
#include <QEvent>

#include <algorithm>

#include "app/FramePageTables.h"
#include "app/PaneAdapter.h"
#include "app/ProgramViews.h"
#include "info/NewsDialogs.h"
#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"
#include "pages/PagePaths.h"
#include "pages/TMultiViewChild.h"
#include "pages/TMultiViewMain.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WindowRegistry.h"

namespace app {

namespace {

// The frame's client area below its caption strip, or where the frame's
// bars leave room; it follows the frame's size.
class FrameClientArea : public QWidget {
 public:
  FrameClientArea(QWidget* frame, int top, std::function<QRect()> area)
      : QWidget(frame), top_(top), area_(std::move(area)) {
    setObjectName("FrameClientArea");
    Fit();
    frame->installEventFilter(this);
    show();
  }
  ~FrameClientArea() override {
    if (parentWidget() != nullptr) parentWidget()->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) Fit();
    return QWidget::eventFilter(watched, event);
  }

 public:
  // The area function, when given, decides the whole rectangle and top_ is ignored. Without it the
  // height is held at 0 or more: a frame 20 high with top 30 gives 0, not -10.
  void Fit() {
    const QWidget* frame = parentWidget();
    if (area_) {
      setGeometry(area_());
      return;
    }
    setGeometry(0, top_, frame->width(), std::max(0, frame->height() - top_));
  }

 private:
  int top_;
  std::function<QRect()> area_;
};

}  // namespace

// The path is a view that need not end in a zero, so its size is checked to be exactly 18 before
// 18 characters are compared, ignoring case.
bool ShowsDefaultPage(std::string_view path) {
  return path.empty() || path == kDefaultPageName ||
         (path.size() == 18 && strncasecmp(path.data(), "..\\Cfg\\Default.ppg", 18) == 0);
}

FramePages::FramePages(QWidget* frame, HWND frameHandle, int top, std::function<TBlockGroup*()> blocks,
                       const std::function<void(ViewFactory&)>& views, std::function<QRect()> area)
    : frame_(frameHandle),
      tables_(std::make_unique<FramePageTables>(std::move(blocks))),
      factory_(std::make_unique<ViewFactory>()) {
  // A caller's function replaces the program's own views entirely. The factory must be filled
  // before the page is built, because the page gets it in its constructor and loads from a file.
  if (views) {
    views(*factory_);
  } else {
    RegisterProgramViews(*factory_);
  }
  client_ = std::make_unique<FrameClientArea>(frame, top, std::move(area));
  page_ = std::make_unique<TMultiViewMain>(this, client_.get(), kPageFromFile, std::string(), factory_.get());
}

void FramePages::NewPage() {
  // The old page is closed and destroyed before the new one is made, so two pages never share the
  // client area. closing_ stays off here, so AutoSavePages answers from the user's setting alone.
  if (page_) page_->FormClose();
  page_.reset();
  page_ = std::make_unique<TMultiViewMain>(this, client_.get(), kPageNewEmpty, std::string(), factory_.get());
}

// The cast holds because the constructor is the one place that sets client_, always to a
// FrameClientArea.
void FramePages::Refit() { static_cast<FrameClientArea*>(client_.get())->Fit(); }

FramePages::~FramePages() {
  // The page was built inside the client area, so it goes first.
  page_.reset();
  client_.reset();
}

PageResolver& FramePages::Resolver() { return *tables_; }

void FramePages::ViewActivated(TMultiViewChild* view) {
  if (viewActivated_ && view != nullptr) viewActivated_(view->m_Attr.kind);
}

std::string FramePages::PagePath() const { return page_ ? page_->PagePath() : std::string(); }

bool FramePages::HasEmptyPane() const {
  if (!page_) return false;
  // Kind 0 marks a pane without a view.
  for (const TMultiViewChild* v : page_->Views())
    if (v->m_Attr.kind == 0) return true;
  return false;
}

// Only a cancelled dialog gives false; having no page counts as success.
bool FramePages::SaveAskingName() { return !page_ || page_->SavePage(1) != PageSaveResult::kCancelled; }

void FramePages::AddWatchedStocks(EArray<STKMS>& list) {
  if (!page_) return;
  const std::vector<TMultiViewChild*> views = page_->Views();
  for (auto it = views.rbegin(); it != views.rend(); ++it) (*it)->AddWatchedStocks(&list);
}

void FramePages::SetReconnectHook(int16_t kind, ReconnectHook hook) { reconnectHooks_[kind] = std::move(hook); }

// Runs the hook registered for each quote list, trend and K-line view, from last to first. Only
// quote lists whose hook returns true are counted: two such lists and one K-line view give 2.
int FramePages::RefreshAfterReconnect() {
  if (!page_) return 0;
  int serverSorts = 0;
  const std::vector<TMultiViewChild*> views = page_->Views();
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    const int16_t kind = (*it)->m_Attr.kind;
    if (kind != VIEW_REPORT && kind != VIEW_TREND && kind != VIEW_KLINE) continue;
    auto hook = reconnectHooks_.find(kind);
    if (hook != reconnectHooks_.end() && hook->second(**it) && kind == VIEW_REPORT) ++serverSorts;
  }
  return serverSorts;
}

int FramePages::ViewCount() const { return page_ ? page_->ViewCount() : 0; }

PageView* FramePages::ViewAt(int i) const {
  TMultiViewChild* pane = page_ ? page_->ViewAt(i) : nullptr;
  return pane != nullptr ? AdapterOf(pane) : nullptr;
}

PageView* FramePages::ActiveView() const {
  TMultiViewChild* pane = page_ ? page_->ActiveView() : nullptr;
  return pane != nullptr ? AdapterOf(pane) : nullptr;
}

bool FramePages::HasMaximisedPane() const { return page_ && page_->MaximisedView() != nullptr; }

int FramePages::ShowInLinkedViews(const ViewRequest& request, bool maximise) {
  return page_ ? page_->ShowInLinkedViews(request, maximise) : 0;
}

PageView* FramePages::SwitchPaneView(const ViewRequest& request) {
  TMultiViewChild* active = page_ ? page_->ActiveView() : nullptr;
  // The switch works on the active pane's node in the page layout, so a pane without one cannot be
  // replaced.
  if (active == nullptr || active->node == nullptr) return nullptr;
  TMultiViewChild* made = page_->SwitchPaneView(active->node, &request.attr, 1, true, request.list);
  return made != nullptr ? AdapterOf(made) : nullptr;
}

void FramePages::Repaint() {
  if (page_) InvalidateRect(page_->Handle(), nullptr, TRUE);
}

PageView* FramePages::AdapterOf(TMultiViewChild* pane) { return PaneAdapter::Of(pane); }

void FramePages::Close() {
  if (!page_) return;
  // AutoSavePages reads this flag, so it must be set for exactly as long as FormClose runs. The
  // page object itself stays until the destructor or NewPage.
  closing_ = true;
  page_->FormClose();
  closing_ = false;
}

// A missing setting counts as on. While the page closes, being on is not enough: DecidePageSave
// must also choose to save in place for this path.
bool FramePages::AutoSavePages() const {
  // The menu item "自动保存页面(&A)" keeps its check mark in the user's settings.
  const bool on = mkt::ProfileInt(UserFile("SETTING.INI"), "Parameter", "AutoSavePage", 1) != 0;
  if (!on || !closing_) return on;
  return DecidePageSave(2, PagePath()) == PageSaveAction::kInPlace;
}

void FramePages::SetModalFlag(bool on) {
  // Held around the page's dialogs and put back as it was after them.
  if (on) {
    // There is one slot for the earlier value, so calls must come in pairs without nesting; a
    // second "on" would overwrite it with 1.
    modalBefore_ = platform::ModalFlag();
    platform::ModalFlag() = 1;
  } else {
    platform::ModalFlag() = modalBefore_;
  }
}

bool FramePages::AskWebAddress(std::string* address) { return info::AskNewsAddress(frame_, address); }

}  // namespace app
