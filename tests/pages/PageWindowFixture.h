// Shared set-up of the page window tests: the Qt application (offscreen), the
// platform's fake loop, a stand-in main window that records what it is sent,
// stand-in views for every view kind, and the market tables as a small map.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../platform/TempFolder.h"
#include "market/UtilSettings.h"
#include "pages/PageFile.h"
#include "pages/PageHost.h"
#include "pages/PaneMessages.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewChild.h"
#include "pages/TMultiViewMain.h"
#include "pages/TTranspWnd.h"
#include "platform/painting/Gdi.h"
#include "platform/painting/GdiWindowDcs.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/TForm.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowLong.h"
#include "platform/windows/WindowState.h"

namespace pages::testing {

// The main window: records the messages it is sent.
class MainStandIn : public platform::TForm {
 public:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // Only messages from WM_USER up are kept, so ordinary window traffic does not fill the list.
    // Everything is still passed on to the form.
    if (msg >= WM_USER) seen.push_back(msg);
    return platform::TForm::WndProc(msg, wParam, lParam);
  }
  int Count(UINT msg) const {
    int n = 0;
    for (UINT m : seen) n += m == msg ? 1 : 0;
    return n;
  }
  // Grows for the whole test and is not cleared, so a test that checks for no new message compares
  // counts from before and after.
  std::vector<UINT> seen;
};

// Resolves block names and ids from the map and knows no instruments at all, so pages in these
// tests carry block names only.
class TableStandIn : public PageResolver {
 public:
  std::map<std::string, uint16_t> blocks{{"FAV", 7}, {"METALS", 12}};
  bool FindBlock(std::string_view name, uint16_t* id) override {
    auto it = blocks.find(std::string(name));
    // On a miss the caller's id is left untouched; only the return value tells. "METALS" gives 12
    // and true.
    if (it == blocks.end()) return false;
    *id = it->second;
    return true;
  }
  std::string BlockName(uint16_t id) override {
    // A linear search in name order: if a test gives two blocks the same id, the alphabetically
    // first name is returned. An unknown id gives an empty string.
    for (auto& [name, v] : blocks)
      if (v == id) return name;
    return {};
  }
  std::string InstrumentText(const STKPTR&) override { return {}; }
  bool FindInstrument(std::string_view, STKPTR*) override { return false; }
};

// Answers the page's questions from fields that a test sets, and records the calls it gets. The
// page holds a pointer to it, so a field changed in mid-test counts from the next call on.
class HostStandIn : public PageHost {
 public:
  HWND MainWindow() const override { return main; }
  PageResolver& Resolver() override { return tables; }
  bool AutoSavePages() const override { return autoSave; }
  void SetModalFlag(bool on) override { modal = on; }
  bool AskPageRecord(std::string* name, std::string* path) override {
    // Counted before the answer is looked at, so a cancelled question counts too. On a cancel
    // neither output string is written.
    ++asked;
    if (!answerName) return false;
    *name = "Mine";
    *path = answerPath;
    return true;
  }
  void PageFileCreated(const std::string&, const std::string& path) override { created = path; }
  void ViewActivated(TMultiViewChild* view) override { activated.push_back(view); }
  void SelectTradeContract(const STKPTR&) override { ++contracts; }
  bool AskWebAddress(std::string* address) override {
    ++webAsked;
    // Runs after the count and before the answer, which lets a test change the page while the
    // caller is still waiting.
    if (whileAsking) whileAsking();
    *address = webAnswer;
    return !webAnswer.empty();
  }
  void ReleaseViewTools() override { ++toolReleases; }

  HWND main = 0;
  // Runs while the web-address dialog is open (the user acts meanwhile).
  std::function<void()> whileAsking;
  TableStandIn tables;
  bool autoSave = false;
  bool modal = false;
  bool answerName = false;
  std::string answerPath;
  int asked = 0;
  std::string created;
  // Raw pointers in order of activation. A view listed here may have been closed since, so compare
  // them and do not follow them.
  std::vector<TMultiViewChild*> activated;
  int contracts = 0;
  int webAsked = 0;
  std::string webAnswer;  // empty: the dialog is cancelled
  int toolReleases = 0;
};

// A view of any kind: fills its pane with a colour of its kind.
class StandInView : public TMultiViewChild {
 public:
  explicit StandInView(const ViewBuildArgs& a)
      : TMultiViewChild(a.page, a.data, a.history, a.node), newsStart(a.news_start) {
    if (a.request != nullptr) {
      // A bytewise copy of the whole attribute block; the cast to void* keeps the compiler from
      // warning about it. handOver is then zeroed, so the view keeps nothing that was handed over
      // with the request.
      std::memcpy(static_cast<void*>(&m_Attr), a.request, sizeof(m_Attr));
      std::memset(m_Attr.handOver, 0, sizeof(m_Attr.handOver));
    }
  }
  static COLORREF ColourOf(int16_t kind) {
    switch (kind) {
      case VIEW_REPORT:
        return RGB(0, 0, 160);
      case VIEW_TREND:
        return RGB(0, 120, 0);
      case VIEW_KLINE:
        return RGB(120, 0, 0);
      case VIEW_F10:
        return RGB(120, 120, 0);
      // Of the kinds the fixture registers, only the news view ends up here.
      default:
        return RGB(60, 60, 60);
    }
  }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_PAINT) {
      HDC dc = GetDC(Handle());
      RECT client{};
      GetClientRect(Handle(), &client);
      HBRUSH brush = CreateSolidBrush(ColourOf(m_Attr.kind));
      FillRect(dc, &client, brush);
      DeleteObject(brush);
      ReleaseDC(Handle(), dc);
      // Without this the window would stay marked as needing paint and WM_PAINT would come again.
      ValidateRect(Handle(), nullptr);
      // The fill has just covered the command box's area, so the box has to paint itself again on
      // top.
      if (m_pCmdBox != nullptr) InvalidateRect(m_pCmdBox->m_hWnd, nullptr, FALSE);
      return 0;
    }
    return TMultiViewChild::WndProc(msg, wParam, lParam);
  }
  void Attach() override { ++attaches; }
  void CollectLiveState(MVCDATA_12* data) override {
    // Fixed values that the save test looks for in the written file, to prove that live state was
    // collected before saving.
    data->sidePanel = 1;
    data->paneHeights[0] = 0.75f;
  }
  // Flips the flag whatever its state, so deciding whether a switch is needed is left to the
  // caller.
  void ToggleTrendMode() override { m_Attr.flags ^= kTrendTickFlag; }
  void StepKey(int vk) override { steps.push_back(vk); }
  int newsStart;
  int attaches = 0;
  std::vector<int> steps;
};

inline constexpr COLORREF kPageBackground = RGB(0, 0, 0);

// Gives each test a fresh driver, main window and user folder. The page keeps raw pointers to the
// host, the main window and the factory, so it has to go first.
class PageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    driver_ = std::make_unique<platform::TestDriver>();
    platform::UseGdiWindowDcs();
    SetCursor(nullptr);  // process-wide: a test's cursor sink must see the first cursor its moves set
    // Settings() is shared by the whole process, so these values are set again for every test. The
    // folder needs its trailing slash, because file names are appended directly.
    Settings().colors[0] = kPageBackground;
    Settings().userFolder = folder_.path() + "/";
    main_ = std::make_unique<MainStandIn>();
    main_->resize(600, 400);
    main_->show();
    host_.main = main_->Handle();
    // Kind 0, the blank pane, is not registered, so blank panes do not come from this function.
    for (int16_t kind : {VIEW_TREND, VIEW_KLINE, VIEW_REPORT, VIEW_NEWS, VIEW_F10})
      factory_.Register(kind, [](const ViewBuildArgs& a) { return new StandInView(a); });
  }
  void TearDown() override {
    page_.reset();
    // The overlay is reached through a static function and is not owned by the page; left alive,
    // it would carry over into the next test.
    TTranspWnd::Release();
    main_.reset();
    // Whatever the closing windows posted is worked off while the driver still exists.
    driver_->ProcessPending();
    driver_.reset();
  }

  TMultiViewMain& open(uint32_t mode, const std::string& path = "") {
    // The new page is built before the assignment destroys an earlier one, so a second call in one
    // test has both alive for a moment. References from the first call are dead afterwards.
    page_ = std::make_unique<TMultiViewMain>(&host_, main_.get(), mode, path, &factory_);
    driver_->ProcessPending();
    return *page_;
  }
  // A page of two panes side by side, the left one active.
  TMultiViewMain& twoPanes() {
    TMultiViewMain& p = open(kPageNewEmpty);
    p.SplitPane(p.Views()[0], false);
    driver_->ProcessPending();
    return p;
  }
  void post(UINT msg, TMultiViewChild* pane, WPARAM wParam = 0) {
    // The message goes to the page's window and names the pane by its pointer in lParam. A page
    // must be open.
    PostMessage(page_->Handle(), msg, wParam, reinterpret_cast<LPARAM>(pane));
    driver_->ProcessPending();
  }
  void mouse(UINT msg, HWND window, int x, int y) {
    driver_->Mouse(msg, window, x, y);
    driver_->ProcessPending();
  }
  // A window's rectangle in the main window's client coordinates (the page
  // fills them, and screenshots are taken of them).
  RECT rectOf(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    POINT origin{0, 0};
    // Finds where the client corner lies on the screen and subtracts it. With the corner at (100,
    // 50), a window at (102, 52) comes out at (2, 2).
    ClientToScreen(main_->Handle(), &origin);
    return RECT{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
  }
  // Gives null for a view that is not a StandInView, so use it only on panes of a registered kind.
  static StandInView* standIn(TMultiViewChild* v) { return dynamic_cast<StandInView*>(v); }

  // Declared first and so destroyed last, after everything that may still use files in it.
  platform::testing::TempFolder folder_;
  std::unique_ptr<platform::TestDriver> driver_;
  std::unique_ptr<MainStandIn> main_;
  HostStandIn host_;
  ViewFactory factory_;
  std::unique_ptr<TMultiViewMain> page_;
};

inline QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
// A COLORREF keeps red in its lowest byte, a QRgb in its third: RGB(0, 0, 160) is 0xA00000 and
// becomes 0x0000A0. The mask drops the alpha that qRgb adds, to match Pixel.
inline QRgb AsRgb(COLORREF c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) & 0xFFFFFF; }

}  // namespace pages::testing
