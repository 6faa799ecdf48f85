#include "pages/TMultiViewMain.h"

#include <QEvent>
#include <QImage>
#include <algorithm>
#include <cstring>

#include "controls/EMenuBar.h"
#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"
#include "pages/PageFile.h"
#include "pages/PageHost.h"
#include "pages/PagePaths.h"
#include "pages/PaneMessages.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewChild.h"
#include "pages/TTranspWnd.h"
#include "platform/files/FileApi.h"
#include "platform/painting/Gdi.h"
#include "platform/shell/DialogHost.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/WindowRegistry.h"
#include "platform/windows/WindowState.h"

namespace {

constexpr const char* kSystemPageFolder = "..\\cfg\\";

int XOf(LPARAM l) { return static_cast<int16_t>(LOWORD(static_cast<std::uintptr_t>(l))); }
int YOf(LPARAM l) { return static_cast<int16_t>(HIWORD(static_cast<std::uintptr_t>(l))); }

TMultiViewChild* AsChild(PaneView* v) { return static_cast<TMultiViewChild*>(v); }

void CopyRecord(VIEW_ATTR_13* dst, const VIEW_ATTR_13& src) {
  std::memcpy(static_cast<void*>(dst), &src, sizeof(VIEW_ATTR_13));
  std::memset(dst->handOver, 0, sizeof(dst->handOver));
}

void Rings(HDC dc, int left, int top, int right, int bottom, COLORREF outer, COLORREF inner) {
  HPEN a = CreatePen(PS_SOLID, 1, outer);
  HPEN b = CreatePen(PS_SOLID, 1, inner);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, a);
  Rectangle(dc, left, top, right, bottom);
  SelectObject(dc, b);
  Rectangle(dc, left + 1, top + 1, right - 1, bottom - 1);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(a);
  DeleteObject(b);
}

bool IsDefaultPagePath(const std::string& path) {
  if (path.empty() || path == kDefaultPageName) return true;
  return IsProtectedPagePath(path) && !IsInstallPagePath(path);
}

// Kinds that page through a handed-over instrument list.
bool PagesThroughList(int16_t kind) { return kind == VIEW_TREND || kind == VIEW_KLINE || kind == VIEW_F10; }

}  // namespace

TMultiViewMain::TMultiViewMain(PageHost* host, QWidget* parent, uint32_t mode, const std::string& path,
                               const ViewFactory* factory)
    : platform::TForm(parent, host->MainWindow()), host_(host), factory_(factory), tree_(this) {
  setObjectName("MultiViewMain");
  if (parent != nullptr) {
    setWindowFlags(Qt::Widget);  // borderless and inside the main window
    setGeometry(0, 0, parent->width(), parent->height());
    parent->installEventFilter(this);
  }
  QFont tahoma("Tahoma");
  tahoma.setPixelSize(12);
  setFont(tahoma);
  LoadColours();
  m_nPageMode = mode;
  m_sPagePath = mode == kPageDefault ? std::string(kDefaultPageName) : path;
  TTranspWnd::Instance(parent);
  FormCreate();
  ShowWindow(Handle(), SW_SHOWNA);
}

TMultiViewMain::~TMultiViewMain() {
  if (parentWidget() != nullptr) parentWidget()->removeEventFilter(this);
  if (GetCapture() == Handle()) ReleaseCapture();
  tree_.Clear();
}

bool TMultiViewMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    setGeometry(0, 0, parentWidget()->width(), parentWidget()->height());
  return platform::TForm::eventFilter(watched, event);
}

void TMultiViewMain::LoadColours() {
  int layout = 0, skin = 0;
  controls::ResolveSkinNumbers(UserFile("defui.ini"), "..\\CFG\\defui.ini", "skin", &layout, &skin);
  const std::string ini = controls::SkinFolder("skin", layout, skin) + "/skin.ini";
  SubWndBorder = static_cast<COLORREF>(mkt::ProfileInt(ini, "Color", "SubWndBorder", 0));
  SubWndBorderInner = static_cast<COLORREF>(mkt::ProfileInt(ini, "Color", "SubWndBorderInner", 0));
  ActiveSubWndBorder = static_cast<COLORREF>(mkt::ProfileInt(ini, "Color", "ActiveSubWndBorder", 0));
}

int TMultiViewMain::ClientWidth() const {
  RECT r{};
  GetClientRect(Handle(), &r);
  return r.right;
}

int TMultiViewMain::ClientHeight() const {
  RECT r{};
  GetClientRect(Handle(), &r);
  return r.bottom;
}

std::vector<TMultiViewChild*> TMultiViewMain::Views() const {
  std::vector<TMultiViewChild*> views;
  for (PaneView* v : tree_.Views()) views.push_back(AsChild(v));
  return views;
}

TMultiViewChild* TMultiViewMain::ActiveView() const { return tree_.Active() ? AsChild(tree_.Active()) : nullptr; }

TMultiViewChild* TMultiViewMain::MaximisedView() const {
  return tree_.Maximised() ? AsChild(tree_.Maximised()) : nullptr;
}

void TMultiViewMain::ForgetView(TMultiViewChild* view) { tree_.RemoveView(view); }

TMultiViewChild* TMultiViewMain::ViewAt(int i) const {
  const std::vector<PaneView*>& views = tree_.Views();
  return i >= 0 && i < static_cast<int>(views.size()) ? AsChild(views[static_cast<size_t>(i)]) : nullptr;
}

bool TMultiViewMain::HasView(const TMultiViewChild* view) const {
  if (view == nullptr) return false;
  for (PaneView* v : tree_.Views())
    if (AsChild(v) == view) return true;
  return false;
}

bool TMultiViewMain::OwnsView(LPARAM lParam) const { return HasView(reinterpret_cast<TMultiViewChild*>(lParam)); }

// ---- Views ----

TMultiViewChild* TMultiViewMain::BuildView(int16_t kind, int situation, const VIEW_ATTR_13* request, MVCDATA_12* data,
                                           ViewHistory* history, int newsStart, PaneNode* node,
                                           const InstrumentList& handOver) {
  ViewBuildArgs args;
  args.request = request;
  args.handOver = handOver;
  args.data = data;
  args.history = history;
  args.news_start = newsStart;
  args.page = this;
  args.node = node;
  PaneView* built = nullptr;
  if (factory_ != nullptr) built = factory_->Build(kind, static_cast<ViewSituation>(situation), args);
  if (built != nullptr) return AsChild(built);
  // Without a class for the kind, a blank pane; a page read does not use the data it read.
  return new TMultiViewChild(this, situation == static_cast<int>(ViewSituation::kPageRead) ? nullptr : data, history,
                             node);
}

PaneView* TMultiViewMain::MakeBlankPane() {
  return BuildView(0, static_cast<int>(ViewSituation::kSplit), nullptr, nullptr, nullptr, 1, nullptr);
}

void TMultiViewMain::PlacePane(PaneView* view, int x, int y, int w, int h) {
  TMultiViewChild* pane = AsChild(view);
  SetWindowPos(pane->Handle(), 0, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  if (!pane->m_bAttached) PostMessage(pane->Handle(), UM_PANE_FIRST_SHOW, 0, 0);
}

void TMultiViewMain::ShowPane(PaneView* view, bool show) {
  ShowWindow(AsChild(view)->Handle(), show ? SW_SHOWNA : SW_HIDE);
}

void TMultiViewMain::DestroyPane(PaneView* view) {
  TMultiViewChild* pane = AsChild(view);
  delete pane->m_pHistory;
  delete pane->m_pData;
  pane->m_pHistory = nullptr;
  pane->m_pData = nullptr;
  SendMessage(pane->Handle(), WM_CLOSE, 0, 0);
  delete pane;
}

void TMultiViewMain::ActiveChanged(PaneView* old_view, PaneView* new_view) {
  HDC dc = GetDC(Handle());
  if (old_view != nullptr) {
    TMultiViewChild* old = AsChild(old_view);
    old->m_bActive = 0;
    old->Deactivated();
    if (tree_.Maximised() == nullptr && dc != nullptr && old->node != nullptr) DrawFrame(dc, old->node, false);
  }
  if (new_view != nullptr) {
    TMultiViewChild* now = AsChild(new_view);
    now->m_bActive = 1;
    now->Activated();
    if (dc != nullptr) {
      if (tree_.Maximised() != nullptr)
        DrawActiveRings(dc, RECT{0, 0, ClientWidth(), ClientHeight()});
      else if (now->node != nullptr)
        DrawFrame(dc, now->node, true);
    }
    ShowWindow(now->Handle(), SW_SHOWNA);
    SetFocus(now->Handle());
  }
  if (dc != nullptr) ReleaseDC(Handle(), dc);
  // Closing, maximising or splitting activate a pane too: the tools follow every time.
  if (new_view != nullptr) AsChild(new_view)->FollowActivation();
}

void TMultiViewMain::MaximisedChanged(PaneView* view, bool on) {
  TMultiViewChild* pane = AsChild(view);
  pane->m_bMaximized = on ? 1 : 0;
  if (pane->m_pCmdBox != nullptr)
    pane->m_pCmdBox->SwapGlyph(on ? kGlyphMaximise : kGlyphRestore, on ? kGlyphRestore : kGlyphMaximise);
}

void TMultiViewMain::SetActiveView(TMultiViewChild* view) { tree_.SetActive(view); }

void TMultiViewMain::Maximise(TMultiViewChild* view, bool on) {
  tree_.Maximise(view, on);
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TMultiViewMain::ClosePane(TMultiViewChild* view) {
  if (!tree_.Close(view)) return;
  modified_ = true;
  InvalidateRect(Handle(), nullptr, TRUE);
}

bool TMultiViewMain::SplitPane(TMultiViewChild* view, bool horizontal, const VIEW_ATTR_13* request) {
  const SplitResult check = tree_.CheckSplit(view, horizontal);
  if (check == SplitResult::kMaximised) return false;
  if (check == SplitResult::kTooSmall) {
    MessageBox(host_->MainWindow(), "已有窗口太小，无法切分。  ", "提示", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return false;
  }
  const int16_t kind = request != nullptr ? request->kind : 0;
  TMultiViewChild* made =
      BuildView(kind, static_cast<int>(ViewSituation::kSplit), request, nullptr, nullptr, 1, nullptr);
  tree_.Split(view, horizontal, made);
  view->Activate();
  modified_ = true;
  InvalidateRect(Handle(), nullptr, TRUE);
  return true;
}

TMultiViewChild* TMultiViewMain::FindView(int16_t kind, bool anyView) {
  std::vector<PageViewRef*> refs;
  for (TMultiViewChild* v : Views()) refs.push_back(v);
  return static_cast<TMultiViewChild*>(::FindView(refs, ActiveView(), kind, anyView));
}

int TMultiViewMain::ShowInLinkedViews(const ViewRequest& request, bool maximise) {
  std::vector<PageViewRef*> refs;
  for (TMultiViewChild* v : Views()) refs.push_back(v);
  const PageViewRef* maximised = MaximisedView();
  auto post = [](PageViewRef* v, void* page) {
    PostMessage(static_cast<TMultiViewMain*>(page)->Handle(), UM_PANE_MAXIMIZE, 0,
                reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(v)));
  };
  return ::ShowInLinkedViews(refs, request, maximise, maximised, post, this);
}

TMultiViewChild* TMultiViewMain::SwitchPaneView(PaneNode* leaf, const VIEW_ATTR_13* asked, int newsStart,
                                                bool collectFirst, const InstrumentList& handOver) {
  // The request may live in the view this switch destroys.
  VIEW_ATTR_13 copy;
  CopyRecord(&copy, *asked);
  const VIEW_ATTR_13* request = &copy;
  InstrumentList list;
  if (PagesThroughList(request->kind)) list = handOver;  // the new view's share of the list
  TMultiViewChild* old = AsChild(leaf->view);
  if (collectFirst) old->CollectPaneData();
  TMultiViewChild* made = BuildView(request->kind, static_cast<int>(ViewSituation::kSwitch), request, old->m_pData,
                                    old->m_pHistory, newsStart, leaf, list);
  made->m_bLinked = old->m_bLinked;
  made->m_nRequestTag = old->m_nRequestTag;
  leaf->view = made;
  made->node = leaf;
  tree_.AddView(made);
  if (old->m_bActive) made->Activate();
  if (old->m_bMaximized) {
    old->m_bMaximized = 0;
    made->m_bMaximized = 1;
    tree_.SetMaximisedView(made);
    if (made->m_pCmdBox != nullptr) made->m_pCmdBox->SwapGlyph(kGlyphMaximise, kGlyphRestore);
    FormResize();
  } else {
    tree_.LayoutNode(leaf, true, true);
  }
  SendMessage(old->Handle(), WM_CLOSE, 0, 0);
  made->m_pHistory->Push(old->m_Attr);
  old->m_pHistory = nullptr;  // the pane's, handed over
  old->m_pData = nullptr;
  old->node = nullptr;
  delete old;
  SetActiveWindow(host_->MainWindow());
  const size_t n = strnlen(request->webAddress, sizeof(request->webAddress));
  std::memcpy(made->m_Attr.webAddress, request->webAddress, n);
  modified_ = true;
  return made;
}

// ---- Opening and saving ----

void TMultiViewMain::FormCreate() {
  if (m_nPageMode == kPageNewEmpty) {
    VIEW_ATTR_13 blank;
    InitViewAttr(&blank, UserProperty());
    blank.kind = 0;
    TMultiViewChild* pane = BuildView(0, static_cast<int>(ViewSituation::kSplit), &blank, nullptr, nullptr, 1, nullptr);
    tree_.AddFirstPane(pane);
    FormResize();
    pane->Activate();
    return;
  }
  std::string path = kDefaultPageFile;
  if (m_nPageMode == kPageFromFile) {
    path = ChoosePageToOpen(kPageFromFile, m_sPagePath, ReadStartPage(platform::ResolvePath(Settings().userFolder)));
    if (!platform::FileExists(path)) path = kDefaultPageFile;
  }
  ReadPage(path);
}

void TMultiViewMain::ReadPage(const std::string& path) {
  m_sPagePath = path;
  PageContent content;
  const PageRead read = ReadPageFile(platform::ResolvePath(path), host_->Resolver(), &content);
  if (read == PageRead::kInvalid) {
    // A damaged page is set aside, never deleted, and only inside the page folders.
    SetAsidePageFile(platform::ResolvePath(path), platform::ResolvePath(Settings().userFolder),
                     platform::ResolvePath(kSystemPageFolder));
  }
  if (read != PageRead::kOk) {
    DefaultPage();
    return;
  }
  tree_.Attach(content.Release());
  for (const auto& leaf : content.leaves) {
    VIEW_ATTR_13 request;
    CopyRecord(&request, leaf->attr);
    auto* data = new MVCDATA_12;
    std::memcpy(static_cast<void*>(data), &leaf->data, sizeof(MVCDATA_12));
    const int16_t kind = request.kind;
    if (kind == VIEW_TREND || kind == VIEW_KLINE || kind == VIEW_F10) {
      request.blockCount = 0;
      std::memset(request.blocks, 0, sizeof(request.blocks));
    } else if (kind == VIEW_REPORT) {
      data->blockCount = static_cast<uint32_t>(std::clamp(request.blockCount, 0, kViewBlockSlots));
      std::memset(data->blocks, 0, sizeof(data->blocks));
      for (int i = 0; i < kViewBlockSlots; ++i) data->blocks[i] = request.blocks[i];
    }
    TMultiViewChild* view =
        BuildView(kind, static_cast<int>(ViewSituation::kPageRead), &request, data, nullptr, 0, leaf->node);
    if (view->m_pData != data) delete data;
    leaf->node->view = view;
    view->node = leaf->node;
    tree_.AddView(view);
  }
  FormResize();
  if (!tree_.Views().empty()) AsChild(tree_.Views().front())->Activate();
}

void TMultiViewMain::DefaultPage() {
  m_sPagePath = kDefaultPageName;
  VIEW_ATTR_13 request{};
  InitViewAttributes(VIEW_REPORT, &request, host_->Resolver());
  TMultiViewChild* pane =
      BuildView(VIEW_REPORT, static_cast<int>(ViewSituation::kSplit), &request, nullptr, nullptr, 1, nullptr);
  tree_.AddFirstPane(pane);
  FormResize();
  pane->Activate();
}

void TMultiViewMain::ClearPage() {
  if (GetCapture() == Handle()) ReleaseCapture();
  if (TTranspWnd* overlay = TTranspWnd::Current()) overlay->HideOverlay();
  m_bDragging = 0;
  drag_ = PaneDrag{};
  tree_.Clear();
  modified_ = false;
}

PageCloseResult TMultiViewMain::FormClose() {
  if (host_->AutoSavePages()) {
    if (DecidePageSave(2, m_sPagePath) == PageSaveAction::kInPlace) {
      SavePage(2);
    } else if (modified_ && IsDefaultPagePath(m_sPagePath)) {
      // A changed page without a file of its own is kept only when the user names it.
      if (SavePage(1) == PageSaveResult::kCancelled) return PageCloseResult::kCancel;
    }
  }
  ClearPage();
  return PageCloseResult::kProceed;
}

PageCloseResult TMultiViewMain::OpenPage(const std::string& path, int openKind) {
  if (openKind != 1) {
    if (FormClose() == PageCloseResult::kCancel) return PageCloseResult::kCancel;
  } else {
    ClearPage();
  }
  m_nPageMode = openKind == 2 ? kPageDefault : kPageFromFile;
  m_sPagePath = openKind == 2 ? std::string(kDefaultPageName) : path;
  FormCreate();
  FormResize();
  return PageCloseResult::kProceed;
}

PageSaveResult TMultiViewMain::SavePage(int mode) {
  for (TMultiViewChild* v : Views()) v->CollectPaneData();
  auto source = [](const PaneNode* leaf, VIEW_ATTR_13* attr, MVCDATA_12* data) {
    if (leaf->view == nullptr) return;  // an empty leaf is written as a blank pane
    const TMultiViewChild* pane = AsChild(leaf->view);
    CopyRecord(attr, pane->m_Attr);
    std::memcpy(static_cast<void*>(data), pane->m_pData, sizeof(MVCDATA_12));
  };
  switch (DecidePageSave(mode, m_sPagePath)) {
    case PageSaveAction::kNothing:
      return PageSaveResult::kNothing;
    case PageSaveAction::kInPlace: {
      const bool ok =
          WritePageFile(platform::ResolvePath(m_sPagePath), "", tree_.TopNode(), source, host_->Resolver(), false);
      if (ok) modified_ = false;
      return ok ? PageSaveResult::kSaved : PageSaveResult::kFailed;
    }
    case PageSaveAction::kAskName:
      break;
  }
  std::string name, path;
  host_->SetModalFlag(true);
  const bool ok = host_->AskPageRecord(&name, &path);
  host_->SetModalFlag(false);
  if (!ok) return PageSaveResult::kCancelled;
  if (path.empty()) {
    const std::string& folder = Settings().userFolder;
    for (int n = 0; n < kUserPageSlots && path.empty(); ++n)
      if (!platform::FileExists(UserPagePath(folder, n))) path = UserPagePath(folder, n);
    if (path.empty()) {
      MessageBox(host_->MainWindow(), "页面文件的数目已经达到上限，无法创建新页面。  ", "提示",
                 MB_OK | MB_ICONERROR | MB_TOPMOST);
      return PageSaveResult::kFailed;
    }
    WriteStartPage(platform::ResolvePath(folder), path);
  }
  if (!WritePageFile(platform::ResolvePath(path), name, tree_.TopNode(), source, host_->Resolver(), true))
    return PageSaveResult::kFailed;
  m_sPagePath = path;
  modified_ = false;
  host_->PageFileCreated(name, path);
  return PageSaveResult::kSaved;
}

// ---- Layout and painting ----

void TMultiViewMain::FormResize() {
  tree_.Layout(ClientWidth(), ClientHeight());
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TMultiViewMain::DrawActiveRings(HDC dc, const RECT& r) {
  Rings(dc, r.left, r.top, r.right, r.bottom, ActiveSubWndBorder, ActiveSubWndBorder);
}

void TMultiViewMain::DrawFrame(HDC dc, const PaneNode* leaf, bool active) {
  const int l = leaf->left, t = leaf->top, r = leaf->left + leaf->width, b = leaf->top + leaf->height;
  if (active) {
    Rings(dc, l, t, r, b, ActiveSubWndBorder, ActiveSubWndBorder);
    return;
  }
  const bool list = leaf->view != nullptr && AsChild(leaf->view)->m_Attr.kind == VIEW_REPORT;
  Rings(dc, l, t, r, b, SubWndBorder, list ? SubWndBorderInner : Settings().colors[0]);
}

void TMultiViewMain::DrawFrames(HDC dc, const PaneNode* node) {
  if (node == nullptr) return;
  if (node->view != nullptr) DrawFrame(dc, node, AsChild(node->view)->m_bActive != 0);
  DrawFrames(dc, node->first);
  DrawFrames(dc, node->second);
}

void TMultiViewMain::FormPaint() {
  HDC dc = GetDC(Handle());
  if (dc == nullptr) return;
  const RECT client{0, 0, ClientWidth(), ClientHeight()};
  HBRUSH back = CreateSolidBrush(Settings().colors[0]);
  FillRect(dc, &client, back);
  DeleteObject(back);
  if (tree_.Maximised() == nullptr)
    DrawFrames(dc, tree_.TopNode());
  else
    DrawActiveRings(dc, client);
  ReleaseDC(Handle(), dc);
}

void TMultiViewMain::RedrawFramesNow() {
  HDC dc = GetDC(Handle());
  if (dc == nullptr) return;
  if (tree_.Maximised() == nullptr) DrawFrames(dc, tree_.TopNode());
  ReleaseDC(Handle(), dc);
}

void TMultiViewMain::UpdateOtherPanes(TMultiViewChild* except) {
  const std::vector<TMultiViewChild*> views = Views();
  for (auto it = views.rbegin(); it != views.rend(); ++it)
    if (*it != except) UpdateWindow((*it)->Handle());
}

// ---- Split-line drags ----

void TMultiViewMain::DrawDragLine() {
  TTranspWnd* overlay = TTranspWnd::Current();
  if (overlay != nullptr) overlay->XorLine(line_.vertical, line_.at, line_.from, line_.to);
}

void TMultiViewMain::MouseMove(WPARAM keys, int x, int y) {
  if (tree_.Maximised() != nullptr) {
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return;
  }
  if (m_bDragging && drag_.node != nullptr && keys == MK_LBUTTON) {
    const PaneDrag before = drag_;
    tree_.DragStep(&drag_, x, y);
    const bool vertical = drag_.edge == kEdgeLeft || drag_.edge == kEdgeRight;
    const int at = vertical ? drag_.x : drag_.y;
    if (drag_.node == before.node && drag_.edge == before.edge && at == (vertical ? before.x : before.y)) return;
    DrawDragLine();  // erases the line where it was
    const PaneNode* n = drag_.node;
    line_ = {vertical, at, vertical ? n->top : n->left, vertical ? n->top + n->height : n->left + n->width};
    DrawDragLine();
    modified_ = true;
    return;
  }
  const PaneHit hit = tree_.HitTest(x, y);
  const char* cursor = IDC_ARROW;
  if (hit.edge == kEdgeLeft || hit.edge == kEdgeRight) cursor = IDC_SIZEWE;
  if (hit.edge == kEdgeTop || hit.edge == kEdgeBottom) cursor = IDC_SIZENS;
  SetCursor(LoadCursorA(nullptr, cursor));
}

void TMultiViewMain::LButtonDown(int x, int y) {
  if (tree_.Maximised() != nullptr) return;
  if (!tree_.BeginDrag(x, y, &drag_)) return;
  TTranspWnd* overlay = TTranspWnd::Instance(parentWidget());
  // Over the page, in the overlay's parent window (the page may sit below the frame's bars).
  RECT r{};
  GetWindowRect(Handle(), &r);
  POINT origin{0, 0};
  if (const HWND under = GetParent(overlay->Handle())) ClientToScreen(under, &origin);
  overlay->ShowOver(RECT{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y},
                    grab().toImage());
  const PaneNode* n = drag_.node;
  const bool vertical = drag_.edge == kEdgeLeft || drag_.edge == kEdgeRight;
  line_ = {vertical, vertical ? x : y, vertical ? n->top : n->left, vertical ? n->top + n->height : n->left + n->width};
  DrawDragLine();
  m_bDragging = 1;
  SetCapture(Handle());
}

void TMultiViewMain::LButtonUp() {
  if (!m_bDragging) return;
  FinishDrag();
  ReleaseCapture();
}

void TMultiViewMain::FinishDrag() {
  if (TTranspWnd* overlay = TTranspWnd::Current()) overlay->HideOverlay();
  FormResize();
  m_bDragging = 0;
  drag_ = PaneDrag{};
}

// ---- Pane messages ----

void TMultiViewMain::PaneMenuSwitch(UINT msg, WPARAM wParam, TMultiViewChild* pane) {
  VIEW_ATTR_13 request{};
  std::memset(static_cast<void*>(&request), 0, sizeof(request));
  request.Property = UserProperty();
  const std::string web = DefaultWebUrl();
  std::memcpy(request.webAddress, web.data(), std::min(web.size(), sizeof(request.webAddress) - 1));
  int start = 1;
  const int16_t current = pane->m_Attr.kind;
  int16_t kind = 0;
  bool keepAddress = false;
  switch (msg) {
    case UM_PANE_SHOW_REPORT:
      if (current == VIEW_REPORT) return;
      kind = VIEW_REPORT;
      break;
    case UM_PANE_SHOW_TICK:
    case UM_PANE_SHOW_TREND:
      if (current == VIEW_TREND) {
        if (pane->TickMode() != (msg == UM_PANE_SHOW_TICK)) pane->ToggleTrendMode();
        return;
      }
      kind = VIEW_TREND;
      break;
    case UM_PANE_SHOW_KLINE:
      if (current == VIEW_KLINE) return;
      kind = VIEW_KLINE;
      break;
    case UM_PANE_SHOW_F10:
      if (current == VIEW_F10) return;
      kind = VIEW_F10;
      break;
    case UM_PANE_SHOW_NEWS:
      if (current == VIEW_NEWS) return;
      kind = VIEW_NEWS;
      break;
    case UM_PANE_SHOW_WEB: {
      if (current == VIEW_NEWS || webDialogOpen_ ||
          mkt::ProfileInt("..\\cfg\\Setting.ini", "Option", "EnableCreateWebPage", 0) != 1)
        return;
      webDialogOpen_ = true;
      std::string address;
      const bool ok = host_->AskWebAddress(&address);
      webDialogOpen_ = false;
      // The pane may have been closed, or the page changed, while the dialog ran.
      if (!HasView(pane)) return;
      if (ok) {
        address.resize(std::min<size_t>(address.size(), 127));
        std::memset(request.webAddress, 0, sizeof(request.webAddress));
        std::memcpy(request.webAddress, address.data(), address.size());
        std::memcpy(pane->m_Attr.webAddress, request.webAddress, sizeof(request.webAddress));
        start = 0;
        keepAddress = true;
      }
      kind = VIEW_NEWS;
      break;
    }
    default:
      return;
  }
  const int newest = pane->m_pHistory->FindNewest(kind);
  if (newest >= 0) {
    char address[sizeof(request.webAddress)];
    std::memcpy(address, request.webAddress, sizeof(address));
    CopyRecord(&request, pane->m_pHistory->At(newest));
    if (keepAddress) std::memcpy(request.webAddress, address, sizeof(address));
  } else {
    request.kind = kind;
    InitViewAttributes(kind, &request, host_->Resolver());
  }
  if (current != 0) {
    CopyStk(&request.instrument, pane->m_Attr.instrument);
    request.currentBlock = pane->m_Attr.currentBlock;
  }
  // Charts and F10 views pass their list on, a quote list one of its rows.
  InstrumentList handOver;
  if (PagesThroughList(current) || current == VIEW_REPORT) handOver = pane->HandOver();
  TMultiViewChild* made = SwitchPaneView(pane->node, &request, kind == VIEW_NEWS ? start : 1, true, handOver);
  if (made->m_Attr.kind == VIEW_TREND) {
    made->m_Attr.flags &= ~0x10u;
    if ((msg == UM_PANE_SHOW_TREND && made->TickMode()) || (msg == UM_PANE_SHOW_TICK && !made->TickMode()))
      PostMessage(Handle(), msg, 0, reinterpret_cast<LPARAM>(made));
    if (msg == UM_PANE_SHOW_TREND && wParam != 0) made->ShowHistoryDate(static_cast<uint32_t>(wParam));
  }
}

void TMultiViewMain::PaneBack(TMultiViewChild* pane) {
  ViewHistory* history = pane->m_pHistory;
  VIEW_ATTR_13 request{};
  if (history->Count() > 0) {
    CopyRecord(&request, history->At(history->Count() - 1));
    if (request.kind == VIEW_REPORT && request.instrument.market == pane->m_Attr.instrument.market)
      CopyStk(&request.instrument, pane->m_Attr.instrument);
    InstrumentList handOver;
    if (PagesThroughList(request.kind) && PagesThroughList(pane->m_Attr.kind)) handOver = pane->HandOver();
    TMultiViewChild* made = SwitchPaneView(pane->node, &request, 1, true, handOver);
    made->m_pHistory->DropNewest(2);
    return;
  }
  if (pane->m_Attr.kind == VIEW_REPORT) return;
  InitViewAttributes(VIEW_REPORT, &request, host_->Resolver());
  CopyStk(&request.instrument, pane->m_Attr.instrument);
  TMultiViewChild* made = SwitchPaneView(pane->node, &request, 1, true);
  made->m_pHistory->DropNewest(1);
}

void TMultiViewMain::PaneStep(TMultiViewChild* pane, bool forward) {
  const int16_t kind = pane->m_Attr.kind;
  if (kind == VIEW_KLINE || (kind == VIEW_TREND && pane->TickMode()))
    pane->StepKey(forward ? VK_RIGHT : VK_LEFT);
  else if (kind == VIEW_TREND)
    pane->StepKey(forward ? VK_UP : VK_DOWN);
}

LRESULT TMultiViewMain::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= UM_PANE_MAXIMIZE && msg <= UM_PANE_STEP_FORWARD && msg != UM_PANE_FIRST_SHOW) {
    // A pane message for a pane that is gone by now is dropped.
    if (!OwnsView(lParam)) return 0;
    auto* pane = reinterpret_cast<TMultiViewChild*>(lParam);
    switch (msg) {
      case UM_PANE_MAXIMIZE:
      case UM_PANE_RESTORE:
        Maximise(pane, msg == UM_PANE_MAXIMIZE);
        PostMessage(host_->MainWindow(), UM_RESUBSCRIBE, 0, 0);
        return 0;
      case UM_PANE_SPLIT_HORZ:
      case UM_PANE_SPLIT_VERT:
        SplitPane(pane, msg == UM_PANE_SPLIT_HORZ);
        return 0;
      case UM_PANE_CLOSE:
        if (!pane->m_bMaximized) ClosePane(pane);
        return 0;
      case UM_PANE_BACK:
        PaneBack(pane);
        return 0;
      case UM_PANE_STEP_BACK:
      case UM_PANE_STEP_FORWARD:
        PaneStep(pane, msg == UM_PANE_STEP_FORWARD);
        return 0;
      default:
        PaneMenuSwitch(msg, wParam, pane);
        return 0;
    }
  }
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      FormPaint();
      ValidateRect(Handle(), nullptr);
      return 0;
    case WM_SIZE:
      FormResize();
      break;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_RESTORE || (wParam & 0xFFF0) == SC_MINIMIZE) return 0;
      break;
    case WM_KEYDOWN:
      if (TMultiViewChild* active = ActiveView()) PostMessage(active->Handle(), WM_KEYDOWN, wParam, lParam);
      break;
    case WM_MOUSEMOVE:
      MouseMove(wParam, XOf(lParam), YOf(lParam));
      return 0;
    case WM_LBUTTONDOWN:
      LButtonDown(XOf(lParam), YOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      LButtonUp();
      return 0;
    case WM_CAPTURECHANGED:
      // The mouse was taken mid-drag (a box or a menu opened): its release
      // will not come, so the drag ends where it stands.
      if (m_bDragging && static_cast<HWND>(lParam) != Handle()) FinishDrag();
      break;
    case WM_CLOSE:  // answers 1 when the close was cancelled
      return FormClose() == PageCloseResult::kCancel ? 1 : 0;
    default:
      break;
  }
  return platform::TForm::WndProc(msg, wParam, lParam);
}
