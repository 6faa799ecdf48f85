/*
 * Drives three tab widgets on a test form and checks their layout, hit testing, scrolling, drawing
 * and change events. A test makes a control through the fixture, fills it, brings its layout up to
 * date and then sends input. Input goes either straight to WndProc in the control's own
 * coordinates or through the fixture's mouse helper, which takes form coordinates. Results are
 * read back from accessors, from lists that callbacks append to, and from pixels of a rendered
 * picture. Callbacks have to be installed before the input they should see.
 */
#include <QStringList>

#include "ControlsFixture.h"
#include "controls/KaloTabSet.h"
#include "controls/PaintKit.h"
#include "controls/VXPageTab.h"
#include "controls/XPColours.h"
#include "controls/XPTabControl.h"

namespace controls {
namespace {

using testing::At;
using testing::ControlsTest;
using testing::Rgb;

// Packs a point the way mouse messages carry it, x in the low word and y in the high word. The
// casts to WORD keep each value to its own 16 bits, so the sign bits of a negative x cannot spill
// into y.
LPARAM At2(int x, int y) { return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y))); }

class TabsTest : public ControlsTest {};

// ---- owner-drawn tab set ----

TEST_F(TabsTest, TabSetWidthsAndHitTesting) {
  // The three widths fit 24 pixels of padding plus 6 per GBK byte: 4 bytes give 24 + 24 = 48, 2
  // bytes give 12 + 24 = 36, and an empty caption is left with the padding.
  EXPECT_EQ(TKaloTabSet::TabWidth(QString::fromUtf8("两字")), 48);  // 4 GBK bytes
  EXPECT_EQ(TKaloTabSet::TabWidth(QString()), 24);
  EXPECT_EQ(TKaloTabSet::TabWidth(QStringLiteral("IF")), 36);

  auto* tabs = make<TKaloTabSet>(0, 0, 200, 20);
  tabs->StartMargin = 4;
  // Tabs and StartMargin are plain fields, so the test calls UpdateLayout itself after setting
  // them and before it asks for positions.
  tabs->Tabs = {QString::fromUtf8("两字"), QStringLiteral("IF"), QString()};  // 4..52, 52..88, 88..112
  tabs->UpdateLayout();
  ASSERT_FALSE(tabs->ArrowsShown());
  struct Row {
    int x, y, item, offset;
  };
  // Tabs are half-open ranges: x 51 is still tab 0 and x 52 is already tab 1. The offset is the
  // distance to the tab's right edge, so x 4 in 4..52 gives 48 and x 51 gives 1. Rows 0 to 19
  // count as inside, while -1 and 20 miss.
  const Row rows[] = {
      {3, 5, -1, 0},   {4, 5, 0, 48},   {51, 5, 0, 1},
      {52, 5, 1, 36},  {111, 0, 2, 1},  {112, 19, -1, 0},  // the empty strip right of the last tab
      {190, 5, -1, 0},                                     // no arrows to hit
      {10, 20, -1, 0}, {10, -1, -1, 0},
  };
  for (const Row& r : rows) {
    int offset = 0;
    EXPECT_EQ(tabs->ItemAtPosI(r.x, r.y, &offset), r.item) << r.x << "," << r.y;
    // The offset is compared for hits alone; on a miss the test makes no demand on it.
    if (r.item >= 0) {
      EXPECT_EQ(offset, r.offset) << r.x;
    }
  }
  RECT rect{};
  ASSERT_TRUE(tabs->GetItemRect(1, &rect));
  EXPECT_EQ(rect.left, 52);
  EXPECT_EQ(rect.right, 88);
  EXPECT_EQ(rect.bottom, 20);
  EXPECT_FALSE(tabs->GetItemRect(3, &rect));
  EXPECT_FALSE(tabs->GetItemRect(-1, &rect));
}

TEST_F(TabsTest, TabSetArrowsScrollAndBackFill) {
  // Four tabs of 48 need 192 pixels and 130 are there, so the arrows appear. They take the last 28
  // pixels, 102..116 for the left one and 116..130 for the right one, which leaves 102 for tabs.
  auto* tabs = make<TKaloTabSet>(0, 0, 130, 20);
  tabs->Tabs = {"AAAA", "BBBB", "CCCC", "DDDD"};  // 48 each
  std::vector<std::pair<int, int>> clicks;
  tabs->OnLButtonDown = [&](TObject*, int index, int offset) {
    clicks.emplace_back(index, offset);
    return true;
  };
  tabs->UpdateLayout();
  ASSERT_TRUE(tabs->ArrowsShown());
  // Usable width 102: two tabs fit, the third is cut.
  RECT rect{};
  EXPECT_TRUE(tabs->GetItemRect(1, &rect));
  EXPECT_FALSE(tabs->GetItemRect(2, &rect));
  EXPECT_EQ(tabs->ItemAtPosI(100, 5, nullptr), -1);  // between the row's end and the arrows
  EXPECT_EQ(tabs->ItemAtPosI(102, 5, nullptr), TKaloTabSet::kItemLeftArrow);
  EXPECT_EQ(tabs->ItemAtPosI(116, 5, nullptr), TKaloTabSet::kItemRightArrow);

  // Each press moves the row by one tab while something is cut at the right. From tab 0 the row
  // shows two tabs, from tab 1 again two, and from tab 2 the last two fill 96 of 102, so the third
  // press has nothing left to reveal.
  tabs->WndProc(WM_LBUTTONDOWN, MK_LBUTTON, At2(120, 5));  // ">"
  EXPECT_EQ(tabs->FirstVisible(), 1);
  tabs->WndProc(WM_LBUTTONDOWN, MK_LBUTTON, At2(120, 5));
  EXPECT_EQ(tabs->FirstVisible(), 2);
  tabs->WndProc(WM_LBUTTONDOWN, MK_LBUTTON, At2(120, 5));  // nothing beyond: stays
  EXPECT_EQ(tabs->FirstVisible(), 2);
  EXPECT_FALSE(tabs->GetItemRect(1, &rect));  // scrolled out to the left
  // With tab 2 first, it covers 0..48, so a press at x 10 reports index 2 and offset 48 - 10 = 38.
  // The single entry in clicks also shows that the arrow presses before it never reached
  // OnLButtonDown.
  tabs->WndProc(WM_LBUTTONDOWN, MK_LBUTTON, At2(10, 5));
  EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{2, 38}}));

  // Wider: the tabs after the first visible leave room, earlier ones come back.
  tabs->resize(180, 20);
  tabs->UpdateLayout();
  // The arrows still take 28 of the 180 pixels. Three tabs need 144 of the remaining 152, so the
  // row moves back from tab 2 to tab 1 and no further.
  EXPECT_EQ(tabs->FirstVisible(), 1);  // 48 * 3 fits in 152, 48 * 4 does not
  EXPECT_TRUE(tabs->ArrowsShown());
  tabs->WndProc(WM_LBUTTONDOWN, MK_LBUTTON, At2(170, 5));  // nothing beyond the row
  EXPECT_EQ(tabs->FirstVisible(), 1);
  // Everything fits: no arrows and the row starts at the first tab.
  tabs->resize(300, 20);
  // At 300 pixels all 192 fit, so the scroll position left over from the narrow layout has to
  // return to zero as well.
  tabs->UpdateLayout();
  EXPECT_FALSE(tabs->ArrowsShown());
  EXPECT_EQ(tabs->FirstVisible(), 0);
}

TEST_F(TabsTest, TabSetOwnerDrawAndHotTracking) {
  auto* tabs = make<TKaloTabSet>(20, 40, 130, 20);
  tabs->Tabs = {"AAAA", "BBBB", "CCCC", "DDDD"};
  tabs->SetTabIndex(1);
  std::vector<QString> drawn;
  tabs->OnDrawBackGround = [](TObject*, HDC dc, RECT* r) { Fill(dc, *r, RGB(0, 0, 0)); };
  // The arrows come through this same handler as the tabs, with "<" and ">" as their captions. Hot
  // is tested before selected, so a tab that is both gets the hot colour.
  tabs->OnDrawItem = [&](TObject*, HDC dc, RECT* r, const QString& caption, bool selected, bool hot) {
    drawn.push_back(caption);
    Box(dc, r->left, r->top + 2, r->right, r->bottom, RGB(128, 128, 128),
        hot        ? RGB(255, 200, 0)
        : selected ? RGB(255, 255, 255)
                   : RGB(40, 40, 80));
    RECT text = *r;
    SetTextColor(dc, selected ? RGB(0, 0, 0) : RGB(220, 220, 220));
    const std::string gbk = caption.toStdString();
    DrawTextA(dc, gbk.data(), static_cast<int>(gbk.size()), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  };
  // The control sits at 20,40 on the form, so this point is 10,5 inside it, on the first tab. The
  // next move lands at x 120 inside it, on the right arrow.
  mouse(WM_MOUSEMOVE, 20 + 10, 45);
  EXPECT_EQ(tabs->HotItem(), 0);
  mouse(WM_MOUSEMOVE, 20 + 120, 45);
  EXPECT_EQ(tabs->HotItem(), TKaloTabSet::kItemRightArrow);
  // Hot tracking may already have caused painting; clearing here leaves just the calls made while
  // the picture is taken.
  drawn.clear();
  const QImage picture = tabs->Picture();
  // The third tab would be cut at 102 and is left out altogether, not drawn in part.
  EXPECT_EQ(drawn, (std::vector<QString>{"AAAA", "BBBB", "<", ">"}));
  // The right arrow starts at x 116 and its box two rows down, so 117,4 lies inside the frame and
  // shows the fill.
  EXPECT_EQ(At(picture, 117, 4), Rgb(255, 200, 0));  // hot arrow
  EXPECT_TRUE(testing::MatchesGolden(picture, "tabset_arrows"));
  // Leaving is delivered as an event, so the queue is run before the hot item is read.
  driver().MouseLeave();
  driver().ProcessPending();
  EXPECT_EQ(tabs->HotItem(), -1);
}

// The background handler acts as the switch for owner drawing: without it the item handler is not
// called, even though a tab exists.
TEST_F(TabsTest, TabSetWithoutBackgroundHandlerNeverDrawsItems) {
  auto* tabs = make<TKaloTabSet>(0, 0, 100, 20);
  tabs->Tabs = {"A"};
  int items = 0;
  tabs->OnDrawItem = [&](TObject*, HDC, RECT*, const QString&, bool, bool) { ++items; };
  tabs->Picture();
  EXPECT_EQ(items, 0);
  // Without a click handler a click selects, through the change veto.
  bool allow = false;
  // The handler reads allow at the time of the click, so one lambda serves both the refused and
  // the accepted change.
  tabs->OnChange = [&](TObject*, int, bool* may) { *may = allow; };
  mouse(WM_LBUTTONDOWN, 5, 5);
  mouse(WM_LBUTTONUP, 5, 5);
  EXPECT_EQ(tabs->TabIndex(), -1);
  allow = true;
  mouse(WM_LBUTTONDOWN, 5, 5);
  // No release has been sent for this second press, so it is the press that selects.
  EXPECT_EQ(tabs->TabIndex(), 0);
}

// ---- page tab strip ----

class PageTabTest : public TabsTest {
 protected:
  // Makes a strip 24 pixels high. The handler is attached after the titles are set, so changes
  // holds only what the test itself causes later.
  TVXPageTab* strip(int width, const QStringList& titles) {
    auto* tab = make<TVXPageTab>(0, 0, width, 24);
    tab->SetTitles(&titles);
    tab->OnTitleChange = [this](TObject*, int index) { changes.push_back(index); };
    return tab;
  }
  // Indexes reported by OnTitleChange in the order they came. Strips made in one test share the
  // list, so tests clear it before a step they want to judge alone.
  std::vector<int> changes;
};

TEST_F(PageTabTest, LayoutOfTitlesThatFit) {
  auto* tab = strip(400, {"One", "Two", "Three"});
  const int f = tab->CharHeight(), s = tab->Slope();
  ASSERT_EQ(f, 12);
  EXPECT_EQ(tab->VisibleEnd(), 3);
  // The left scroll button is as wide as the character height, 12, and the slope follows it, so
  // the first title starts at 12 + s. Each next title starts exactly where the one before ends.
  int left = f + s;
  for (int i = 0; i < 3; ++i) {
    const RECT r = tab->TitleRect(i);
    EXPECT_EQ(r.left, left) << i;
    EXPECT_EQ(r.right, left + tab->TitleWidth(i) + 4 * s + 8) << i;
    EXPECT_EQ(r.bottom, 24);
    left = r.right;
  }
  // The scroll buttons do nothing when everything fits.
  mouse(WM_LBUTTONDOWN, 400 - 3, 10);
  EXPECT_EQ(tab->PressedButton(), TVXPageTab::SpinButton::kRight);
  mouse(WM_LBUTTONUP, 400 - 3, 10);
  EXPECT_EQ(tab->FirstVisible(), 0);
  EXPECT_EQ(tab->PressedButton(), TVXPageTab::SpinButton::kNone);
}

TEST_F(PageTabTest, WedgeScrollingAndClicks) {
  auto* tab = strip(188, {"Alpha", "Bravo", "Charlie", "Delta", "Echo"});
  const int f = tab->CharHeight(), s = tab->Slope(), rb = 188 - f;
  ASSERT_LT(tab->VisibleEnd(), 5);
  // VisibleEnd is one past the last visible title, and a title that is only partly shown counts as
  // visible. That is why end - 1 is the cut one, stopping one slope short of the button at 176.
  const int end = tab->VisibleEnd();
  EXPECT_EQ(tab->TitleRect(end - 1).right, rb - s);  // the last visible title is cut
  // The right key scrolls while the last visible title is cut.
  driver().Key(VK_RIGHT, tab->Handle());
  driver().ProcessPending();
  ASSERT_EQ(tab->FirstVisible(), 1);
  // The title scrolled out just before the first visible one keeps a strip one slope wide, from 12
  // to 12 + s. It can still be hit there, and the first visible title starts right after it.
  const RECT wedge = tab->TitleRect(0);
  EXPECT_EQ(wedge.left, f);
  EXPECT_EQ(wedge.right, f + s);
  EXPECT_EQ(tab->TitleRect(1).left, f + s);
  // The wedge at the left end is the active title here: the active colour.
  const QImage picture = tab->Picture();
  // Scrolling by key moved the row but not the selection, so title 0 is still active although only
  // its wedge shows.
  EXPECT_EQ(At(picture, f + 2, 2), Rgb(0, 0, 0));
  EXPECT_TRUE(testing::MatchesGolden(picture, "pagetab_wedge"));
  // Clicking the wedge makes its title active and scrolls back by one.
  tab->SetActiveTabItem(2);
  // Drops the notification for title 2, so that the list shows exactly what the click on the wedge
  // reports.
  changes.clear();
  mouse(WM_LBUTTONDOWN, f + 1, 3);
  EXPECT_EQ(tab->ActiveIndex(), 0);
  EXPECT_EQ(tab->FirstVisible(), 0);
  EXPECT_EQ(changes, std::vector<int>{0});
  // The left button scrolls only while something lies before the first title.
  mouse(WM_LBUTTONDOWN, 2, 3);
  EXPECT_EQ(tab->FirstVisible(), 0);
  EXPECT_EQ(tab->PressedButton(), TVXPageTab::SpinButton::kLeft);
  // Clicking the active title changes nothing.
  changes.clear();
  mouse(WM_LBUTTONDOWN, tab->TitleRect(0).left + 5, 3);
  EXPECT_TRUE(changes.empty());
}

TEST_F(PageTabTest, SetActiveTabItemScrollsAndIgnoresBadIndexes) {
  auto* tab = strip(188, {"Alpha", "Bravo", "Charlie", "Delta", "Echo"});
  // Index 0 is already active, and -1 and 5 lie outside the five titles. None of them may notify
  // or move the selection.
  for (int bad : {0, -1, 5}) tab->SetActiveTabItem(bad);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(tab->ActiveIndex(), 0);
  tab->SetActiveTabItem(4);
  EXPECT_EQ(changes, std::vector<int>{4});
  EXPECT_EQ(tab->ActiveIndex(), 4);
  // The test asks for movement, not for an exact position, because title widths depend on the
  // font.
  EXPECT_GT(tab->FirstVisible(), 0);
  EXPECT_GE(tab->VisibleEnd(), 5);  // now the last visible one
  tab->SetActiveTabItem(0);
  EXPECT_EQ(tab->FirstVisible(), 0);
}

// An active title wider than its rectangle shows its middle, clipped, and is
// scrolled as far into view as the strip allows.
TEST_F(PageTabTest, LongActiveTitleIsDrawnCentredAndClipped) {
  auto* tab = strip(150, {"One", "A title far too long for this narrow strip of tabs"});
  tab->SetActiveTabItem(1);
  EXPECT_EQ(tab->FirstVisible(), 1);
  const RECT r = tab->TitleRect(1);
  const COLORREF ink = tab->ActiveFontColor();
  const QImage picture = tab->Picture();
  int inked = 0, outside = 0;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 150; ++x) {
      // Only pixels in the exact ink colour count, so blended edge pixels are skipped. The scan
      // covers the whole strip, so the ink colour may not turn up in the buttons or the
      // neighbouring title either.
      if (At(picture, x, y) != Rgb(RedOf(ink), GreenOf(ink), BlueOf(ink))) continue;
      (x >= r.left && x < r.right ? inked : outside) += 1;
    }
  }
  EXPECT_GT(inked, 20);
  EXPECT_EQ(outside, 0);
  // A title cut at the right end is scrolled into view when it becomes active.
  auto* other = strip(188, {"Alpha", "Bravo", "Charlie", "Delta", "Echo"});
  const int cut = other->VisibleEnd() - 1;
  // Makes sure this title really is cut before it is activated; otherwise the scrolling checked
  // below would prove nothing.
  ASSERT_EQ(other->TitleRect(cut).right, 188 - other->CharHeight() - other->Slope());
  other->SetActiveTabItem(cut);
  EXPECT_GT(other->FirstVisible(), 0);
  // The full width from the layout formula shows that the title is no longer cut after scrolling.
  EXPECT_EQ(other->TitleRect(cut).right - other->TitleRect(cut).left, other->TitleWidth(cut) + 4 * other->Slope() + 8);
}

TEST_F(PageTabTest, TitleCountIsCappedAt128) {
  QStringList many;
  for (int i = 0; i < 300; ++i) many << QString::number(i);
  // Of the 300 titles given, the first 128 places are filled and the rest dropped without an
  // error. Index 127 is therefore the last one that can become active.
  auto* tab = strip(188, many);
  EXPECT_EQ(tab->Titles().size(), TVXPageTab::kMaxTitles);
  const QString extra = "x";
  tab->AddTitle(&extra);
  tab->AddTitle(nullptr);
  EXPECT_EQ(tab->Titles().size(), TVXPageTab::kMaxTitles);
  tab->SetActiveTabItem(127);
  EXPECT_EQ(tab->ActiveIndex(), 127);
  tab->ClearTitle();
  EXPECT_EQ(tab->Titles().size(), 0);
  tab->AddTitle(&extra);
  EXPECT_EQ(tab->Titles().size(), 1);
}

TEST_F(PageTabTest, FlatActiveTitleGradient) {
  auto* tab = strip(300, {"Alpha", "Bravo"});
  tab->SetSlope(0);
  const QImage picture = tab->Picture();
  const RECT r = tab->TitleRect(0);
  const int x = r.left + 2;
  EXPECT_EQ(At(picture, x, 12), Rgb(192, 192, 192));  // the middle row is the base colour
  // The strip is 24 rows high and row 1 lies 11 rows above the middle, so the share is 80 * 11 /
  // 24 = 36 in whole numbers. Rows further from the middle get a stronger change.
  const COLORREF top = AdjustColorPercent(RGB(192, 192, 192), 80 * 11 / 24, true);
  EXPECT_EQ(At(picture, x, 1), Rgb(RedOf(top), GreenOf(top), BlueOf(top)));
  // The 0 channel also reaches 255, so lightening is not a mere multiple of the channel, and
  // results stop at 255. Darkening by half takes 255 to 128, not 127.
  EXPECT_EQ(AdjustColorPercent(RGB(100, 0, 255), 150, true), RGB(255, 255, 255));
  EXPECT_EQ(AdjustColorPercent(RGB(100, 50, 255), 50, false), RGB(50, 25, 128));
}

// ---- tab control painter ----

TEST_F(TabsTest, PullTowardStepsFromEitherSide) {
  // The fraction is the share of the distance that remains, cut to a whole number. From 236 to 145
  // the distance is 91, two thirds of it is 60, and the result is 145 + 60. Going up from 100 to
  // 155, 36 of 55 remain, giving 155 - 36.
  EXPECT_EQ(PullToward(RGB(236, 100, 145), RGB(145, 155, 145), 2, 3), RGB(145 + 60, 155 - 36, 145));
  EXPECT_EQ(PullToward(RGB(0, 0, 0), RGB(30, 60, 90), 1, 3), RGB(20, 40, 60));
  // The corner ramp (parent, 2/3, 1/3, line) steps one way on light and dark parents alike.
  for (const COLORREF parent : {RGB(236, 233, 216), RGB(20, 30, 40), RGB(0, 0, 0), RGB(255, 255, 255)}) {
    const COLORREF line = RGB(145, 155, 185);
    // For a black parent the first channel runs 0, 49, 97, 145. Each inner step is checked against
    // both neighbours, so a step that overshoots or turns back is caught in any channel.
    const COLORREF ramp[4] = {parent, PullToward(parent, line, 2, 3), PullToward(parent, line, 1, 3), line};
    for (int i = 1; i < 3; ++i) {
      for (auto channel : {RedOf, GreenOf, BlueOf}) {
        const int a = channel(ramp[i - 1]), b = channel(ramp[i]), c = channel(ramp[i + 1]);
        EXPECT_TRUE((a <= b && b <= c) || (a >= b && b >= c)) << parent << " step " << i;
      }
    }
  }
}

TEST_F(TabsTest, TabControlPictureWithHotAndActiveTab) {
  auto* tabs = make<TXPTabControl>(10, 10, 220, 80);
  EXPECT_EQ(At(tabs->Picture(), 50, 50), Rgb(236, 233, 216));  // no tabs: the parent colour
  for (const char* c : {"General", "Keys", "Colours"}) tabs->addTab(c);
  // Lets pending work finish before tab rectangles are read, since the mouse points below are
  // computed from them.
  settle();
  const RECT hot = tabs->TabRect(2);
  mouse(WM_MOUSEMOVE, 10 + hot.left + 6, 10 + hot.top + 4);
  const QImage picture = tabs->Picture();
  const RECT r0 = tabs->TabRect(0);
  // The active tab is drawn one row above its rectangle, hence top - 1; the hot tab keeps its line
  // inside, at top + 1.
  EXPECT_EQ(At(picture, r0.left + 5, r0.top - 1), Rgb(230, 139, 44));    // active top edge
  EXPECT_EQ(At(picture, hot.left + 5, hot.top + 1), Rgb(230, 139, 44));  // hot top line
  EXPECT_EQ(At(picture, 100, 60), Rgb(255, 255, 255));                   // body
  EXPECT_EQ(At(picture, 219, 60), Rgb(222, 221, 207));                   // outer shadow
  EXPECT_TRUE(testing::MatchesGolden(picture, "tabcontrol_hot_active"));
}

TEST_F(TabsTest, TabChangeVetoedThroughInput) {
  auto* tabs = make<TXPTabControl>(10, 10, 220, 80);
  for (const char* c : {"A", "B", "C"}) tabs->addTab(c);
  settle();
  EXPECT_EQ(tabs->TabClicking(), -1);
  bool allow = false;
  int asked = 0, changed = 0;
  // Asked before the tab changes, while OnChange follows only a change that went through. The two
  // counters keep refused and completed changes apart.
  tabs->OnChanging = [&](TObject*, bool* may) {
    ++asked;
    *may = allow;
  };
  tabs->OnChange = [&](TObject*) { ++changed; };
  const RECT b = tabs->TabRect(1);
  mouse(WM_LBUTTONDOWN, 10 + b.left + 3, 10 + b.top + 3);
  mouse(WM_LBUTTONUP, 10 + b.left + 3, 10 + b.top + 3);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(tabs->TabIndex(), 0);
  EXPECT_EQ(changed, 0);
  // The pressed tab is remembered even though the change was refused, so TabClicking and TabIndex
  // may differ.
  EXPECT_EQ(tabs->TabClicking(), 1);
  allow = true;
  mouse(WM_LBUTTONDOWN, 10 + b.left + 3, 10 + b.top + 3);
  mouse(WM_LBUTTONUP, 10 + b.left + 3, 10 + b.top + 3);
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_EQ(changed, 1);
  // A press outside every tab keeps the last pressed one.
  mouse(WM_LBUTTONDOWN, 10 + 100, 10 + 60);
  EXPECT_EQ(tabs->TabClicking(), 1);
  // The arrow keys ask too.
  allow = false;
  driver().Key(VK_RIGHT, tabs->Handle());
  driver().ProcessPending();
  // Two mouse presses and this key make three questions; the press in the body asked none.
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(tabs->TabIndex(), 1);
  allow = true;
  driver().Key(VK_RIGHT, tabs->Handle());
  driver().ProcessPending();
  EXPECT_EQ(tabs->TabIndex(), 2);
  EXPECT_EQ(changed, 2);
}

TEST_F(TabsTest, PageControlShowsThePageOfTheActiveTab) {
  auto* pages = make<TXPPageControl>(10, 10, 220, 80);
  auto* first = new QWidget;
  auto* second = new QWidget;
  pages->AddPage(first, "One");
  pages->AddPage(second, "Two");
  pages->setCurrentIndex(1);
  EXPECT_EQ(pages->ActivePage(), second);
  // isVisibleTo asks whether the page would show if its page control did, so the result does not
  // depend on the form being on screen.
  EXPECT_TRUE(second->isVisibleTo(pages));
  EXPECT_FALSE(first->isVisibleTo(pages));
}

}  // namespace
}  // namespace controls
