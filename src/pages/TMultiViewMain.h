// TMultiViewMain: the page window, filling the main window's client area
// with panes laid out by a split tree. It lays the panes out, draws their
// frames, drags split lines over the overlay, maximises, splits and closes
// panes, switches their views, keeps the active view, and reads and writes
// its page file. Panes post their requests to it (PaneMessages.h). The
// main window reaches it through its constructor (owner, open mode, path)
// and the operations below, and is reached through PageHost.
// GUI thread only.
#pragma once

#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

#include "pages/PageRecords.h"
#include "pages/PaneTree.h"
#include "pages/ViewHistory.h"
#include "pages/ViewRequest.h"
#include "platform/windows/TForm.h"

class PageHost;
class TMultiViewChild;

// How a page was opened.
enum : uint32_t { kPageFromFile = 0, kPageNewEmpty = 1, kPageDefault = 2 };

// What a close or an open of another page may answer the main window.
enum class PageCloseResult { kProceed, kCancel };
enum class PageSaveResult { kNothing, kSaved, kCancelled, kFailed };

class TMultiViewMain : public platform::TForm, private PaneHost {
 public:
  // The page fills `parent` (the main window's client area) and follows its size.
  TMultiViewMain(PageHost* host, QWidget* parent, uint32_t mode, const std::string& path, const ViewFactory* factory);
  ~TMultiViewMain() override;

  void FormCreate();
  void FormResize();
  void FormPaint();
  // Auto-saves when the main window asks for it, then empties the page; the
  // main window deletes the window after kProceed. kCancel: the user
  // cancelled naming a changed page that has no file of its own; the page
  // stays as it is and must not be closed. (WM_CLOSE answers 1 for kCancel.)
  PageCloseResult FormClose();
  // Another page in this window (open kind 1: no auto-save; 2: the default page).
  PageCloseResult OpenPage(const std::string& path, int openKind);
  PageSaveResult SavePage(int mode);

  void SetActiveView(TMultiViewChild* view);
  TMultiViewChild* FindView(int16_t kind, bool anyView);
  int ShowInLinkedViews(const ViewRequest& request, bool maximise);
  // The request (and the list handed over beside it) is copied on entry: it
  // may belong to the view the switch replaces.
  TMultiViewChild* SwitchPaneView(PaneNode* leaf, const VIEW_ATTR_13* request, int newsStart, bool collectFirst,
                                  const InstrumentList& handOver = {});
  void Maximise(TMultiViewChild* view, bool on);
  void ClosePane(TMultiViewChild* view);
  // Split of a pane in halves, the new view (of the request's kind, blank
  // without one) below or to the right; refused while maximised or too small.
  bool SplitPane(TMultiViewChild* view, bool horizontal, const VIEW_ATTR_13* request = nullptr);

  PageHost* Host() const { return host_; }
  const PaneTree& Tree() const { return tree_; }
  std::vector<TMultiViewChild*> Views() const;
  // The same without a copy, for walks that must not allocate.
  int ViewCount() const { return static_cast<int>(tree_.Views().size()); }
  TMultiViewChild* ViewAt(int i) const;
  // The view is one of this page's (a message may name a pane closed since).
  bool HasView(const TMultiViewChild* view) const;
  TMultiViewChild* ActiveView() const;
  TMultiViewChild* MaximisedView() const;
  const std::string& PagePath() const { return m_sPagePath; }
  bool Dragging() const { return m_bDragging != 0; }
  // Changed since opened or saved (splits, closes, border drags, view switches).
  bool Modified() const { return modified_; }

  // Called by the panes.
  void ForgetView(TMultiViewChild* view);
  void RedrawFramesNow();
  void UpdateOtherPanes(TMultiViewChild* except);

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  uint8_t m_bDragging = 0;
  uint32_t m_nPageMode = 0;
  std::string m_sPagePath;
  COLORREF SubWndBorder = 0;
  COLORREF SubWndBorderInner = 0;
  COLORREF ActiveSubWndBorder = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // PaneHost
  PaneView* MakeBlankPane() override;
  void PlacePane(PaneView* view, int x, int y, int w, int h) override;
  void ShowPane(PaneView* view, bool show) override;
  void DestroyPane(PaneView* view) override;
  void ActiveChanged(PaneView* old_view, PaneView* new_view) override;
  void MaximisedChanged(PaneView* view, bool on) override;

  TMultiViewChild* BuildView(int16_t kind, int situation, const VIEW_ATTR_13* request, MVCDATA_12* data,
                             ViewHistory* history, int newsStart, PaneNode* node, const InstrumentList& handOver = {});
  void ReadPage(const std::string& path);
  void DefaultPage();
  void LoadColours();
  void ClearPage();
  void DrawFrame(HDC dc, const PaneNode* leaf, bool active);
  void DrawFrames(HDC dc, const PaneNode* node);
  void DrawActiveRings(HDC dc, const RECT& r);
  void MouseMove(WPARAM keys, int x, int y);
  void LButtonDown(int x, int y);
  void LButtonUp();
  void FinishDrag();  // the overlay goes and the panes take the places dragged so far
  void DrawDragLine();
  void PaneMenuSwitch(UINT msg, WPARAM wParam, TMultiViewChild* pane);
  void PaneBack(TMultiViewChild* pane);
  void PaneStep(TMultiViewChild* pane, bool forward);
  bool OwnsView(LPARAM lParam) const;
  int ClientWidth() const;
  int ClientHeight() const;

  PageHost* host_;
  const ViewFactory* factory_;
  PaneTree tree_;
  PaneDrag drag_;
  // The split line on the overlay now: vertical or not, where, and its extent.
  struct DragLine {
    bool vertical = true;
    int at = 0, from = 0, to = 0;
  } line_;
  bool modified_ = false;
  bool webDialogOpen_ = false;
};
