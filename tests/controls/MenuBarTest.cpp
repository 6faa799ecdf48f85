#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ControlsFixture.h"
#include "controls/EMenuBar.h"
#include "controls/MenuItem.h"
#include "platform/text/GbkQt.h"

namespace controls {
namespace {

using testing::At;
using testing::ControlsTest;
using testing::Rgb;

// The main window: records the commands and posts it receives.
class MainForm : public platform::TForm {
 public:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_SYSCOMMAND || msg == UM_START_SUPPORT) seen.emplace_back(msg, wParam);
    return platform::TForm::WndProc(msg, wParam, lParam);
  }
  std::vector<std::pair<UINT, WPARAM>> seen;
};

// The main window's menu-bar panel.
class Panel : public EWnd {};

class FakeFrame : public MainWindowFrame {
 public:
  bool IsMaximized() const override { return maximized; }
  bool StartSystemMove() override { return systemMove; }
  void MoveBy(int dx, int dy) override { moves.push_back(POINT{dx, dy}); }
  bool maximized = false;
  bool systemMove = false;
  std::vector<POINT> moves;
};

constexpr int kBarWidth = 600;
constexpr int kBarHeight = 26;  // the default left picture's height

class MenuBarTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    mainForm_ = std::make_unique<MainForm>();
    mainForm_->resize(kBarWidth, 200);
    mainForm().show();
    panel_.Create(0, WS_CHILD | WS_VISIBLE, 0, 0, kBarWidth, kBarHeight, mainForm().Handle());
    skin_ = LoadMenuBarSkin("/nonexistent-skin-folder");  // every picture in the default look
  }
  void TearDown() override {
    bar_.reset();
    EMenuBar::SetPopupTracker(nullptr);
    FreeMenuBarSkin(skin_);
    panel_.Destroy();
    mainForm_.reset();
    ControlsTest::TearDown();
  }
  // The bar on the test's panel, or on `parent` when one is given.
  EMenuBar& makeBar(int margin = 0, TMenuItem* items = nullptr, HWND parent = 0) {
    skin_.menuBarMargin = margin;
    bar_ = std::make_unique<EMenuBar>(items ? items : &menu_);
    bar_->SetSkin(skin_);
    bar_->SetFrame(&frame_);
    bar_->Create(0, WS_CHILD | WS_VISIBLE, 0, 0, kBarWidth, kBarHeight, parent != 0 ? parent : panel_.m_hWnd);
    bar_->LayoutItems();
    bar_->Resize(kBarWidth, kBarHeight);
    return *bar_;
  }
  int textWidth(const QString& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontA(-skin_.fontSize, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0x20,
                             skin_.fontName.c_str());
    HGDIOBJ old = SelectObject(dc, font);
    const std::string gbk = platform::GbkFromQString(text);
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, gbk.data(), static_cast<int>(gbk.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return r.right - r.left;
  }
  void barDrag(int x, int y) {
    platform::MouseState::Instance().Route(mainForm().Handle(), WM_MOUSEMOVE, MK_LBUTTON, x, y);
    driver().ProcessPending();
  }
  void barMouse(UINT msg, int x, int y) {
    driver().Mouse(msg, mainForm().Handle(), x, y);
    driver().ProcessPending();
  }

  MainForm& mainForm() { return *mainForm_; }
  std::unique_ptr<MainForm> mainForm_;
  Panel panel_;
  MenuBarSkin skin_;
  TMenuItem menu_;
  FakeFrame frame_;
  std::unique_ptr<EMenuBar> bar_;
};

TEST_F(MenuBarTest, LayoutMarginWidthsAndWhatFits) {
  const QStringList captions = {"File",   "View",           "Hidden",          QString::fromUtf8("特色功能"),
                                "Window", "Tools and more", "Help and support"};
  for (const QString& c : captions) menu_.Add(c);
  menu_.Item(2)->Visible = false;
  EMenuBar& bar = makeBar(10);
  const auto& rects = bar.ItemRects();
  ASSERT_EQ(rects.size(), 6u);  // the hidden item takes no place
  int x = 10;
  int fit = 0;
  const int limit = kBarWidth - 240;  // the default right picture is 240 wide
  int index = 0;
  for (const QString& c : captions) {
    if (c == "Hidden") continue;
    const RECT& r = rects[static_cast<std::size_t>(index++)];
    EXPECT_EQ(r.left, x) << c.toStdString();
    EXPECT_EQ(r.right, x + textWidth(c) + 24) << c.toStdString();
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.bottom, kBarHeight - 2);
    if (r.right < limit && fit == index - 1) ++fit;
    x = r.right;
  }
  EXPECT_EQ(bar.FitCount(), fit);
  EXPECT_LT(fit, 6);  // the last items reach the right picture
  // A narrower bar fits fewer; the rectangles follow the new height.
  bar.Resize(240 + static_cast<int>(rects[1].right) + 1, 30);
  EXPECT_EQ(bar.FitCount(), 2);
  EXPECT_EQ(bar.ItemRects()[0].bottom, 28);
  // An item that does not fit is not hot under the mouse.
  bar.Resize(kBarWidth, kBarHeight);
  const RECT& cut = bar.ItemRects()[static_cast<std::size_t>(fit)];
  barMouse(WM_MOUSEMOVE, cut.left + 2, 10);
  EXPECT_EQ(bar.HotItem(), -1);
  barMouse(WM_MOUSEMOVE, rects[0].left + 2, 10);
  EXPECT_EQ(bar.HotItem(), 0);
}

TEST_F(MenuBarTest, CaptionButtonsAndHotAreas) {
  menu_.Add("File");
  makeBar();
  const int e = kBarWidth - 240;  // caption buttons 16 wide each: close 582, maximise 566, minimise 550
  struct Row {
    int x, y;
    bool maximized;
    std::vector<std::pair<UINT, WPARAM>> seen;
  };
  const Row rows[] = {
      {590, 5, false, {{WM_SYSCOMMAND, SC_CLOSE}}},
      {570, 5, false, {{WM_SYSCOMMAND, SC_MAXIMIZE}}},
      {570, 5, true, {{WM_SYSCOMMAND, SC_RESTORE}}},
      {551, 15, false, {{WM_SYSCOMMAND, SC_MINIMIZE}}},
      {590, 16, false, {}},  // below the button row
      {e + 83, 20, false, {{UM_START_SUPPORT, 0}}},
      {e + 155, 5, false, {{UM_START_SUPPORT, 0}}},
      {e + 78, 5, false, {{UM_START_SUPPORT, 1}}},
      {e + 6, 5, false, {{UM_START_SUPPORT, 1}}},
      {e + 80, 5, false, {}},   // between the two areas
      {e + 156, 5, false, {}},  // right of the support area
  };
  for (const Row& row : rows) {
    mainForm().seen.clear();
    frame_.maximized = row.maximized;
    barMouse(WM_LBUTTONDOWN, row.x, row.y);
    barMouse(WM_LBUTTONUP, row.x, row.y);
    EXPECT_EQ(mainForm().seen, row.seen) << row.x << "," << row.y;
  }
}

// The program puts the bar straight on its main window, with no panel
// between: the caption buttons and the hot areas reach that window all the
// same.
TEST_F(MenuBarTest, CaptionButtonsReachAMainWindowTheBarSitsOnDirectly) {
  menu_.Add("File");
  ShowWindow(panel_.m_hWnd, SW_HIDE);
  makeBar(0, nullptr, mainForm().Handle());
  const int e = kBarWidth - 240;
  const std::vector<std::pair<UINT, WPARAM>> expected[] = {{{WM_SYSCOMMAND, SC_CLOSE}}, {{UM_START_SUPPORT, 1}}};
  const int xs[] = {590, e + 6};
  for (int i = 0; i < 2; ++i) {
    mainForm().seen.clear();
    barMouse(WM_LBUTTONDOWN, xs[i], 5);
    barMouse(WM_LBUTTONUP, xs[i], 5);
    EXPECT_EQ(mainForm().seen, expected[i]) << xs[i];
  }
}

TEST_F(MenuBarTest, DraggingAndDoubleClicks) {
  menu_.Add("File");
  EMenuBar& bar = makeBar();
  const int free = bar.ItemRects()[0].right + 20;
  barMouse(WM_LBUTTONDOWN, free, 10);
  EXPECT_EQ(bar.DragStart().x, free);
  EXPECT_EQ(GetCapture(), bar.m_hWnd);
  barDrag(free + 7, 13);
  ASSERT_EQ(frame_.moves.size(), 1u);
  EXPECT_EQ(frame_.moves[0].x, 7);
  EXPECT_EQ(frame_.moves[0].y, 3);
  frame_.maximized = true;  // a maximised window stays where it is
  barDrag(free + 9, 13);
  EXPECT_EQ(frame_.moves.size(), 1u);
  barMouse(WM_LBUTTONUP, free, 10);
  EXPECT_EQ(GetCapture(), HWND{0});
  // The window system takes the move when it can: no capture then.
  frame_.maximized = false;
  frame_.systemMove = true;
  barMouse(WM_LBUTTONDOWN, free, 10);
  EXPECT_NE(GetCapture(), bar.m_hWnd);
  barMouse(WM_LBUTTONUP, free, 10);

  mainForm().seen.clear();
  barMouse(WM_LBUTTONDBLCLK, free, 10);
  barMouse(WM_LBUTTONDBLCLK, 5, 5);
  frame_.maximized = true;
  barMouse(WM_LBUTTONDBLCLK, free, 10);
  barMouse(WM_LBUTTONDBLCLK, 580, 10);  // the right picture: nothing
  const std::vector<std::pair<UINT, WPARAM>> expected = {
      {WM_SYSCOMMAND, SC_MAXIMIZE}, {WM_SYSCOMMAND, SC_CLOSE}, {WM_SYSCOMMAND, SC_RESTORE}};
  EXPECT_EQ(mainForm().seen, expected);
}

// File: New, Recent (One, Two), separator, Exit, hidden Debug.
struct Tree {
  TMenuItem root;
  std::vector<std::string> clicked;
  TMenuItem* file;
  Tree() {
    auto note = [this](TMenuItem* item) { clicked.push_back(item->Caption.toStdString()); };
    file = root.Add("File", note);
    file->Add("New", note);
    TMenuItem* recent = file->Add("Recent", note);
    recent->Add("One", note);
    TMenuItem* two = recent->Add("Two", note);
    two->Checked = true;
    file->Add("-");
    file->Add("Exit", note)->Enabled = false;
    file->Add("Debug", note)->Visible = false;
    root.Add("Help", note);
  }
};

void CollectIds(const QMenu& menu, std::vector<std::pair<std::string, int>>* out) {
  for (QAction* action : menu.actions()) {
    if (action->menu() != nullptr) CollectIds(*action->menu(), out);
    out->emplace_back(action->isSeparator() ? "-" : action->text().toStdString(), action->data().toInt());
  }
}

TEST_F(MenuBarTest, PopupIdsNumberChildrenBeforeTheirParent) {
  Tree tree;
  QMenu popup;
  EXPECT_EQ(BuildPopupMenu(&popup, tree.file, 1), 7);
  EXPECT_EQ(tree.clicked, std::vector<std::string>{"Recent"});  // a parent prepares its submenu
  std::vector<std::pair<std::string, int>> ids;
  CollectIds(popup, &ids);
  const std::vector<std::pair<std::string, int>> expected = {{"New", 1},    {"One", 2}, {"Two", 3},
                                                             {"Recent", 4}, {"-", 5},   {"Exit", 6}};
  EXPECT_EQ(ids, expected);
  const QList<QAction*> actions = popup.actions();
  EXPECT_FALSE(actions[3]->isEnabled());                       // Exit
  EXPECT_TRUE(actions[1]->menu()->actions()[1]->isChecked());  // Two
  // The same numbering finds an item inside a submenu after it.
  tree.clicked.clear();
  EXPECT_EQ(ClickMenuItemById(tree.file, 3, 1), 0);
  EXPECT_EQ(ClickMenuItemById(tree.file, 6, 1), 0);
  EXPECT_EQ(ClickMenuItemById(tree.file, 4, 1), 0);
  EXPECT_EQ(tree.clicked, (std::vector<std::string>{"Two", "Exit", "Recent"}));
  EXPECT_EQ(ClickMenuItemById(tree.file, 99, 1), 7);  // not found: the next id
  EXPECT_EQ(ClickMenuItemById(tree.file, 99, 10), 16);
}

TEST_F(MenuBarTest, ClickOpensThePopupAndRunsTheChosenItem) {
  Tree tree;
  // The bar's items are the top level of the tree.
  bar_ = std::make_unique<EMenuBar>(&tree.root);
  bar_->SetSkin(skin_);
  bar_->SetFrame(&frame_);
  bar_->Create(0, WS_CHILD | WS_VISIBLE, 0, 0, kBarWidth, kBarHeight, panel_.m_hWnd);
  bar_->LayoutItems();
  bar_->Resize(kBarWidth, kBarHeight);
  std::vector<std::string> shown;
  QPoint at;
  int hotWhileOpen = -2;
  EMenuBar::SetPopupTracker([&](QMenu& popup, QPoint screen) {
    for (QAction* a : popup.actions()) shown.push_back(a->text().toStdString());
    at = screen;
    hotWhileOpen = bar_->HotItem();
    return 2;  // "One" inside "Recent"
  });
  const RECT file = bar_->ItemRects()[0];
  barMouse(WM_LBUTTONDOWN, file.left + 3, 10);
  EXPECT_EQ(shown, (std::vector<std::string>{"New", "Recent", "", "Exit"}));
  RECT window{};
  GetWindowRect(bar_->m_hWnd, &window);
  EXPECT_EQ(at, QPoint(window.left + file.left, window.top + file.bottom));  // under the item
  EXPECT_EQ(hotWhileOpen, 0);
  EXPECT_EQ(bar_->HotItem(), -1);
  EXPECT_EQ(tree.clicked, (std::vector<std::string>{"File", "Recent", "One"}));
  // Choosing nothing runs nothing more than the item's own handler.
  tree.clicked.clear();
  EMenuBar::SetPopupTracker([](QMenu&, QPoint) { return 0; });
  barMouse(WM_LBUTTONDOWN, file.left + 3, 10);
  EXPECT_EQ(tree.clicked, (std::vector<std::string>{"File", "Recent"}));
  // The same id reaches the same handler without the bar.
  tree.clicked.clear();
  EXPECT_EQ(ClickMenuItemById(tree.file, 2, 1), 0);
  EXPECT_EQ(tree.clicked, std::vector<std::string>{"One"});
}

// A title clicked again within the double-click time (the menu the first
// click opened closed with Esc in between) opens its menu again.
TEST_F(MenuBarTest, AQuickSecondClickOnATitleOpensItsMenuAgain) {
  Tree tree;
  bar_ = std::make_unique<EMenuBar>(&tree.root);
  bar_->SetSkin(skin_);
  bar_->SetFrame(&frame_);
  bar_->Create(0, WS_CHILD | WS_VISIBLE, 0, 0, kBarWidth, kBarHeight, panel_.m_hWnd);
  bar_->LayoutItems();
  bar_->Resize(kBarWidth, kBarHeight);
  int opened = 0;
  EMenuBar::SetPopupTracker([&](QMenu&, QPoint) {
    ++opened;
    return 0;
  });
  const RECT help = bar_->ItemRects()[1];  // clear of the close box at the bar's left end
  const int x = (help.left + help.right) / 2;
  mainForm().seen.clear();
  barMouse(WM_LBUTTONDOWN, x, 10);
  barMouse(WM_LBUTTONUP, x, 10);
  barMouse(WM_LBUTTONDBLCLK, x, 10);
  barMouse(WM_LBUTTONUP, x, 10);
  EXPECT_EQ(opened, 2);
  EXPECT_TRUE(mainForm().seen.empty()) << "no maximise or close";
}

// Top-level File, View (hidden) and Help, each with one child; a click on a
// title notes its caption.
struct Titles {
  TMenuItem root;
  std::vector<std::string> clicked;
  Titles() { Fill(); }
  void Fill() {
    for (const char* caption : {"File", "View", "Help"}) {
      TMenuItem* title = root.Add(caption, [this](TMenuItem* it) { clicked.push_back(it->Caption.toStdString()); });
      title->Add("Item");
    }
    root.Item(1)->Visible = false;
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (int i = 0; i < root.Count(); ++i)
      if (root.Item(i)->Visible) out.push_back(root.Item(i)->Caption.toStdString());
    return out;
  }
};

// The ways the main menu's titles change: shown, hidden, renamed, all made
// anew (the same captions in new items).
struct TitleChange {
  const char* what;
  std::function<void(Titles&)> apply;
};
const TitleChange kTitleChanges[] = {
    {"shown", [](Titles& t) { t.root.Item(1)->Visible = true; }},
    {"hidden", [](Titles& t) { t.root.Item(0)->Visible = false; }},
    {"renamed", [](Titles& t) { t.root.Item(0)->Caption = "File and more"; }},
    {"made anew",
     [](Titles& t) {
       t.root.Clear();
       t.Fill();
       t.root.Item(1)->Visible = true;
     }},
};

// Whatever changed the titles, the next picture of the bar is laid out for
// them, and a press on each drawn title opens that title's menu.
TEST_F(MenuBarTest, TitlesChangedSinceTheLayoutAreDrawnWhereTheyOpen) {
  for (const TitleChange& change : kTitleChanges) {
    Titles titles;
    makeBar(skin_.menuBarMargin, &titles.root);
    int opened = 0;
    EMenuBar::SetPopupTracker([&](QMenu&, QPoint) { return ++opened, 0; });
    change.apply(titles);
    InvalidateRect(bar_->m_hWnd, nullptr, FALSE);  // the window system asks for a picture
    driver().ProcessPending();
    const std::vector<std::string> shown = titles.Shown();
    const std::vector<RECT> rects = bar_->ItemRects();
    ASSERT_EQ(rects.size(), shown.size()) << change.what;
    int x = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(rects[i].left, x) << change.what << " " << shown[i];
      x += textWidth(QString::fromStdString(shown[i])) + 24;
      EXPECT_EQ(rects[i].right, x) << change.what << " " << shown[i];
      barMouse(WM_LBUTTONDOWN, rects[i].left + 3, 10);
      barMouse(WM_LBUTTONUP, rects[i].left + 3, 10);
    }
    EXPECT_EQ(titles.clicked, shown) << change.what;
    EXPECT_EQ(opened, static_cast<int>(shown.size())) << change.what;
  }
}

// A press that lands before the bar was drawn again: the title under the
// pointer opens when it is still the one drawn there; where another title
// now takes the place, nothing opens, the bar shows the titles as they are,
// and the next press opens what it shows.
TEST_F(MenuBarTest, APressOnAPictureOlderThanTheTitles) {
  struct Row {
    const char* what;
    std::function<void(Titles&)> apply;
    std::size_t pressed;  // the drawn rectangle pressed
    std::vector<std::string> opens;
  };
  const Row rows[] = {
      {"all made anew, File pressed", kTitleChanges[3].apply, 0, {"File"}},
      {"File renamed, Help pressed", kTitleChanges[2].apply, 1, {}},
      {"View shown before Help, Help pressed", kTitleChanges[0].apply, 1, {}},
      {"View shown after File, File pressed", kTitleChanges[0].apply, 0, {"File"}},
  };
  for (const Row& row : rows) {
    Titles titles;
    makeBar(skin_.menuBarMargin, &titles.root);
    const std::vector<RECT> drawn = bar_->ItemRects();
    QPoint at;
    EMenuBar::SetPopupTracker([&](QMenu&, QPoint screen) { return at = screen, 0; });
    row.apply(titles);
    barMouse(WM_LBUTTONDOWN, drawn[row.pressed].left + 3, 10);
    barMouse(WM_LBUTTONUP, drawn[row.pressed].left + 3, 10);
    EXPECT_EQ(titles.clicked, row.opens) << row.what;
    const std::vector<std::string> shown = titles.Shown();
    ASSERT_EQ(bar_->ItemRects().size(), shown.size()) << row.what;  // laid out afresh
    RECT window{};
    GetWindowRect(bar_->m_hWnd, &window);
    if (!row.opens.empty()) {
      EXPECT_EQ(at, QPoint(window.left + bar_->ItemRects()[0].left, window.top + bar_->ItemRects()[0].bottom))
          << row.what;
    }
    // The next press, on the picture as it is now, opens the title under it.
    titles.clicked.clear();
    const RECT last = bar_->ItemRects().back();
    barMouse(WM_LBUTTONDOWN, last.left + 3, 10);
    barMouse(WM_LBUTTONUP, last.left + 3, 10);
    EXPECT_EQ(titles.clicked, std::vector<std::string>{shown.back()}) << row.what;
  }
}

// Another skin brings another margin and font: the titles are laid out with
// them at once, and a press on a title drawn with the new skin opens it.
TEST_F(MenuBarTest, AnotherSkinLaysTheTitlesOutWithItsMarginAndFont) {
  Titles titles;
  makeBar(0, &titles.root);
  MenuBarSkin other = skin_;
  other.menuBarMargin = 30;
  other.fontSize = 20;
  bar_->SetSkin(other);
  skin_ = other;  // textWidth measures with the new font
  const std::vector<RECT> rects = bar_->ItemRects();
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].left, 30);
  EXPECT_EQ(rects[0].right, 30 + textWidth("File") + 24);
  EXPECT_EQ(rects[1].right, rects[1].left + textWidth("Help") + 24);
  EXPECT_EQ(rects[0].bottom, kBarHeight - 2);
  EMenuBar::SetPopupTracker([](QMenu&, QPoint) { return 0; });
  barMouse(WM_LBUTTONDOWN, rects[1].right - 3, 10);
  EXPECT_EQ(titles.clicked, std::vector<std::string>{"Help"});
}

TEST_F(MenuBarTest, DefaultSkinPicture) {
  for (const char* c : {"File", "View", "Help"}) menu_.Add(c);
  menu_.Add(QString::fromUtf8("特色功能"));
  EMenuBar& bar = makeBar(4);
  bar.SetCaption("Kalo");
  barMouse(WM_MOUSEMOVE, bar.ItemRects()[1].left + 3, 10);
  bar.RedrawNow();
  driver().ProcessPending();
  const QImage picture = mainForm().Canvas().copy(0, 0, kBarWidth, kBarHeight);
  // The blend between the pictures runs from the left picture's last column
  // to the right picture's first: both are the same default colour here.
  EXPECT_EQ(At(picture, 300, 0), At(picture, 159, 0));
  EXPECT_EQ(At(picture, bar.ItemRects()[1].left + 3, 12), Rgb(215, 253, 198));  // hot item fill
  EXPECT_TRUE(testing::MatchesGolden(picture, "menubar_skin0"));
}

TEST_F(MenuBarTest, BackgroundBlendAndCacheGrowth) {
  EMenuBar bar(&menu_);
  MenuBarSkin skin = skin_;
  // A left picture ending in black and a right one starting in white.
  HDC dc = CreateCompatibleDC(nullptr);
  skin.leftTop = CreateCompatibleBitmap(dc, 10, 4);
  skin.rightTop = CreateCompatibleBitmap(dc, 10, 4);
  HGDIOBJ old = SelectObject(dc, skin.rightTop);
  RECT all{0, 0, 10, 4};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SelectObject(dc, old);
  bar.SetSkin(skin);
  bar.MakeBackground(31, 4);  // gap 11: t = (x - 10) / 10
  old = SelectObject(dc, bar.Background());
  EXPECT_EQ(GetPixel(dc, 10, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 15, 3), RGB(127, 127, 127));  // 0 - trunc(-255 * 0.5)
  EXPECT_EQ(GetPixel(dc, 20, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 21, 0), RGB(255, 255, 255));  // the right picture
  SelectObject(dc, old);
  // A narrower bar keeps the larger pixels; a wider one grows them.
  bar.MakeBackground(25, 4);
  EXPECT_EQ(bar.BackgroundCapacity(), 31);
  bar.MakeBackground(40, 4);
  EXPECT_EQ(bar.BackgroundCapacity(), 40);
  DeleteObject(skin.leftTop);
  DeleteObject(skin.rightTop);
  DeleteDC(dc);
}

void WriteFile(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

TEST_F(MenuBarTest, SkinNumbersAndSkinIni) {
  QTemporaryDir dir;
  const std::string root = (dir.path() + "/skin").toStdString();
  const std::string user = (dir.path() + "/user/defui.ini").toStdString();
  const std::string install = (dir.path() + "/CFG/defui.ini").toStdString();
  WriteFile(QString::fromStdString(install), "[UI]\r\nLayout=2\r\nSkin=3\r\n");
  WriteFile(QString::fromStdString(SkinFolder(root, 2, 3) + "/skin.ini"),
            "[Color]\r\nMenuText=255\r\nHotBackground=10,20,30\r\n[UI]\r\nMenuBarMargin=10\r\n"
            "[CaptionFont]\r\nStyle=3\r\n");
  int layout = -1, skin = -1;
  ResolveSkinNumbers(user, install, root, &layout, &skin);  // no user file: the install's numbers
  EXPECT_EQ(layout, 2);
  EXPECT_EQ(skin, 3);
  WriteFile(QString::fromStdString(user), "[UI]\r\nSkin=4\r\n");  // a skin that is not installed
  ResolveSkinNumbers(user, install, root, &layout, &skin);
  EXPECT_EQ(layout, 0);
  EXPECT_EQ(skin, 0);

  MenuBarSkin loaded = LoadMenuBarSkin(SkinFolder(root, 2, 3));
  EXPECT_EQ(loaded.menuText, RGB(255, 0, 0));
  EXPECT_EQ(loaded.hotBackground, RGB(10, 20, 30));
  EXPECT_EQ(loaded.ctrlBorder, RGB(0, 0, 0));     // default
  EXPECT_EQ(loaded.captionText, RGB(255, 0, 0));  // default
  EXPECT_EQ(loaded.menuBarMargin, 10);
  EXPECT_EQ(loaded.captionFontStyle, 3);
  EXPECT_EQ(loaded.fontSize, 12);
  SIZE left{};
  ASSERT_TRUE(GetBitmapSize(loaded.leftTop, &left));  // missing pictures: the default look
  EXPECT_EQ(left.cy, kBarHeight);
  FreeMenuBarSkin(loaded);
}

TEST_F(MenuBarTest, CaptionWiderThanTheFreeSpaceIsNotDrawn) {
  menu_.Add("File");
  EMenuBar& bar = makeBar();
  const std::string wide(63, 'W');
  bar.SetCaption((wide + "cut").c_str());
  EXPECT_EQ(std::string(bar.Caption()), wide);  // at most 63 characters kept
  driver().ProcessPending();
  const QImage picture = mainForm().Canvas().copy(0, 0, kBarWidth, kBarHeight);
  for (int x = bar.ItemRects()[0].right; x < kBarWidth - 240; ++x)
    for (int y = 0; y < kBarHeight; ++y) ASSERT_NE(At(picture, x, y), Rgb(255, 0, 0)) << x << "," << y;
  bar.SetCaption("Kalo");
  driver().ProcessPending();
  const QImage shown = mainForm().Canvas().copy(0, 0, kBarWidth, kBarHeight);
  bool red = false;
  for (int x = bar.ItemRects()[0].right; x < kBarWidth - 240 && !red; ++x)
    for (int y = 0; y < kBarHeight && !red; ++y) red = At(shown, x, y) == Rgb(255, 0, 0);
  EXPECT_TRUE(red);
}

}  // namespace
}  // namespace controls
