#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <functional>

#include "ControlsFixture.h"
#include "controls/MsgDrawGrid.h"
#include "controls/OwnerDrawPanel.h"
#include "controls/PaintKit.h"
#include "controls/ScrollCodes.h"
#include "controls/XPListBox.h"
#include "controls/XPListView.h"
#include "controls/XPStringGrid.h"
#include "controls/XPTreeView.h"
#include "platform/painting/Dc.h"

namespace controls {
namespace {

using testing::At;
using testing::ControlsTest;
using testing::Rgb;

class ListGridTest : public ControlsTest {};

TXPListView* FilledListView(TXPListView* list) {
  list->setColumnCount(2);
  for (int i = 0; i < 100; ++i) new QTreeWidgetItem(list, QStringList{QString::number(i), "x"});
  return list;
}

TEST_F(ListGridTest, ListViewScrollHandlerCanSwallowTheScroll) {
  auto* list = FilledListView(make<TXPListView>(10, 10, 200, 120));
  settle();
  QScrollBar* bar = list->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  std::vector<unsigned> codes;
  bool swallow = true;
  list->OnVScroll = [&](unsigned code, unsigned, HWND, bool* handled) {
    codes.push_back(code);
    *handled = swallow;
  };
  SendMessage(list->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(bar->value(), 0);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // the bar itself
  EXPECT_EQ(bar->value(), 0);
  swallow = false;
  SendMessage(list->Handle(), WM_VSCROLL, MAKELONG(SB_THUMBTRACK, 7), 0);
  EXPECT_EQ(bar->value(), 7);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(bar->value(), 8);
  EXPECT_EQ(codes, (std::vector<unsigned>{SB_PAGEDOWN, SB_LINEDOWN, SB_THUMBTRACK, SB_LINEDOWN}));
  // Without a handler the list scrolls.
  list->OnVScroll = nullptr;
  SendMessage(list->Handle(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(bar->value(), 0);
}

TEST_F(ListGridTest, ListViewDoubleClickGivesThePoint) {
  auto* list = FilledListView(make<TXPListView>(10, 10, 200, 120));
  POINT seen{-1, -1};
  list->OnLButtonDblClk = [&](int x, int y) { seen = POINT{x, y}; };
  mouse(WM_LBUTTONDBLCLK, 10 + 37, 10 + 45);
  EXPECT_EQ(seen.x, 37);
  EXPECT_EQ(seen.y, 45);
}

TEST_F(ListGridTest, FlatHeaderPainters) {
  auto* list = make<TXPListView>(10, 10, 200, 120);
  list->UseFlatHeader();
  list->setHeaderLabels({"A very long caption that cannot fit", "B"});
  list->header()->resizeSection(0, 60);
  list->header()->resizeSection(1, 50);
  list->headerItem()->setTextAlignment(1, Qt::AlignRight);
  settle();
  auto* header = static_cast<TXPFlatHeader*>(list->header());
  const QImage picture = header->Picture();
  const int b = picture.height();
  ASSERT_GT(b, 4);
  EXPECT_EQ(At(picture, 30, b - 1), Rgb(127, 157, 185));  // bottom line
  EXPECT_EQ(At(picture, 59, 2), Rgb(127, 157, 185));      // separator of item 0
  EXPECT_EQ(At(picture, 109, 2), Rgb(127, 157, 185));     // separator of item 1
  EXPECT_EQ(At(picture, 150, 2), Rgb(255, 255, 255));     // white beyond the items
  // The long caption stops 6 pixels before the separator.
  for (int y = 0; y < b - 1; ++y)
    for (int x = 54; x < 59; ++x) EXPECT_EQ(At(picture, x, y), Rgb(255, 255, 255)) << x << "," << y;
  list->setHeaderLabels({"", ""});
  EXPECT_TRUE(testing::MatchesGolden(header->Picture(), "flat_header"));
}

TEST_F(ListGridTest, ListBoxOwnerDrawOnlyWhenNotStandard) {
  auto* list = make<TXPListBox>(10, 10, 120, 100);
  list->addItems({"one", "two"});
  settle();
  int calls = 0;
  RECT seen{};
  list->OnDrawItem2 = [&](TObject* sender, HDC dc, int index, const RECT& rect, TOwnerDrawState) {
    EXPECT_EQ(sender, list);
    ++calls;
    seen = rect;
    Fill(dc, rect, index == 0 ? RGB(255, 0, 0) : RGB(0, 0, 255));
  };
  list->Picture();
  EXPECT_EQ(calls, 0);  // standard style: the stock drawing
  list->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  list->SetItemHeight(16);
  const QImage picture = list->Picture();
  EXPECT_GE(calls, 2);
  EXPECT_EQ(seen.bottom - seen.top, 16);
  const QRect first = list->visualItemRect(list->item(0));
  const QPoint at = list->viewport()->mapTo(list, first.center());
  EXPECT_EQ(At(picture, at.x(), at.y()), Rgb(255, 0, 0));
  EXPECT_EQ(At(picture, 0, 50), Rgb(127, 157, 185));  // flat frame
  // The draw record's state bits pass bit for bit; records for other windows are ignored.
  TOwnerDrawState state = 0;
  list->OnDrawItem2 = [&](TObject*, HDC, int, const RECT&, TOwnerDrawState s) { state = s; };
  DRAWITEMSTRUCT record{};
  record.CtlType = ODT_LISTBOX;
  record.itemState = odSelected | odFocused | odNoFocusRect | odComboBoxEdit;
  record.hwndItem = list->Handle();
  EXPECT_EQ(SendMessage(list->Handle(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&record)), 1);
  EXPECT_EQ(state, odSelected | odFocused | odNoFocusRect | odComboBoxEdit);
  state = 0;
  record.hwndItem = formHandle();
  EXPECT_EQ(SendMessage(list->Handle(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&record)), 1);
  EXPECT_EQ(state, 0u);
}

TEST_F(ListGridTest, ListBoxReportsScrollAfterScrolling) {
  auto* list = make<TXPListBox>(10, 10, 120, 60);
  for (int i = 0; i < 50; ++i) list->addItem(QString::number(i));
  settle();
  std::vector<std::pair<unsigned, unsigned>> seen;
  int valueSeen = -1;
  list->OnVScroll = [&](TObject*, unsigned code, unsigned position) {
    seen.emplace_back(code, position);
    valueSeen = list->verticalScrollBar()->value();
  };
  SendMessage(list->Handle(), WM_VSCROLL, MAKELONG(SB_THUMBPOSITION, 9), 0);
  EXPECT_EQ(valueSeen, 9);  // the list has scrolled when the event comes
  list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(unsigned(SB_THUMBPOSITION), 9u));
  EXPECT_EQ(seen[1].first, unsigned(SB_LINEDOWN));
}

TEST_F(ListGridTest, TreeChangeVetoKeepsTheSelection) {
  auto* tree = make<TXPTreeView>(10, 10, 150, 150);
  auto* a = new QTreeWidgetItem(tree, QStringList{"a"});
  auto* b = new QTreeWidgetItem(tree, QStringList{"b"});
  tree->setCurrentItem(a);  // by code: never asked
  settle();
  int asked = 0;
  bool allow = false;
  tree->OnChanging = [&](TObject*, QTreeWidgetItem* node, bool* allowChange) {
    ++asked;
    EXPECT_EQ(node, b);
    *allowChange = allow;
  };
  const QRect rb = tree->visualItemRect(b);
  const QPoint pb = tree->viewport()->mapTo(&form(), rb.center());
  mouse(WM_LBUTTONDOWN, pb.x(), pb.y());
  mouse(WM_LBUTTONUP, pb.x(), pb.y());
  EXPECT_EQ(tree->currentItem(), a);
  SetFocus(tree->Handle());
  driver().Key(0x28, tree->Handle());  // down arrow
  driver().ProcessPending();
  EXPECT_EQ(tree->currentItem(), a);
  allow = true;
  driver().Key(0x28, tree->Handle());
  driver().ProcessPending();
  EXPECT_EQ(tree->currentItem(), b);
  EXPECT_EQ(asked, 3);
}

TEST_F(ListGridTest, DrawGridRawInputVeto) {
  auto* grid = make<TMsgDrawGrid>(10, 10, 300, 200);
  grid->setRowCount(10);
  grid->setColumnCount(4);
  grid->setCurrentCell(0, 0);
  settle();
  std::vector<std::pair<int, int>> downs;
  bool keep = true;
  grid->OnLButtonDown = [&](TObject*, int x, int y, bool* handled) {
    downs.emplace_back(x, y);
    if (!keep) *handled = false;
  };
  WPARAM lastKey = 0;
  grid->OnKeyDown2 = [&](TObject*, WPARAM key, bool* handled) {
    lastKey = key;
    if (!keep) *handled = false;
  };
  const QRect cell = grid->visualRect(grid->model()->index(2, 1));
  const QPoint p = grid->viewport()->mapTo(&form(), cell.center());
  mouse(WM_LBUTTONDOWN, p.x(), p.y());
  mouse(WM_LBUTTONUP, p.x(), p.y());
  EXPECT_EQ(grid->currentRow(), 0);
  SetFocus(grid->Handle());
  driver().Key(0x28, grid->Handle());
  driver().ProcessPending();
  EXPECT_EQ(lastKey, 0x28u);
  EXPECT_EQ(grid->currentRow(), 0);
  keep = false;
  mouse(WM_LBUTTONDOWN, p.x(), p.y());
  mouse(WM_LBUTTONUP, p.x(), p.y());
  EXPECT_EQ(grid->currentRow(), 2);
  EXPECT_EQ(grid->currentColumn(), 1);
  driver().Key(0x28, grid->Handle());
  driver().ProcessPending();
  EXPECT_EQ(grid->currentRow(), 3);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].first, p.x() - 10);
  EXPECT_EQ(downs[0].second, p.y() - 10);
}

StringGridView SmallGrid() {
  StringGridView v;
  v.fixedRows = 1;
  v.fixedCols = 1;
  v.topRow = 1;
  v.leftCol = 1;
  v.rowHeights = {10, 10, 10, 10};
  v.colWidths = {20, 20, 20};
  v.row = 1;
  v.col = 1;
  v.fixedColor = RGB(200, 200, 200);
  v.highlight = RGB(0, 0, 128);
  return v;
}

QImage PaintGrid(const StringGridView& v, int w = 80, int h = 60) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(qRgb(1, 2, 3));
  platform::Dc dc(image);
  PaintStringGrid(&dc, w, h, v, nullptr);
  return image;
}

TEST(StringGridPainter, FixedAreasLinesAndCurrentCell) {
  const QImage picture = PaintGrid(SmallGrid());
  // Rows: fixed 0-9, line at 10, scrolled rows start at 10 (+11 each): lines at 21, 32.
  EXPECT_EQ(At(picture, 5, 5), Rgb(200, 200, 200));    // fixed corner
  EXPECT_EQ(At(picture, 40, 5), Rgb(200, 200, 200));   // fixed row
  EXPECT_EQ(At(picture, 5, 15), Rgb(200, 200, 200));   // fixed column
  EXPECT_EQ(At(picture, 30, 10), Rgb(192, 192, 192));  // line under the fixed row
  EXPECT_EQ(At(picture, 20, 15), Rgb(192, 192, 192));  // line right of the fixed column
  EXPECT_EQ(At(picture, 30, 21), Rgb(192, 192, 192));
  EXPECT_EQ(At(picture, 25, 15), Rgb(0, 0, 128));      // current cell (1, 1)
  EXPECT_EQ(At(picture, 45, 15), Rgb(255, 255, 255));  // next cell: not highlighted
  EXPECT_EQ(At(picture, 70, 50), Rgb(255, 255, 255));  // past the used area: Color
  StringGridView rowSelect = SmallGrid();
  rowSelect.rowSelect = true;
  EXPECT_EQ(At(PaintGrid(rowSelect), 45, 15), Rgb(0, 0, 128));
  EXPECT_EQ(At(PaintGrid(rowSelect), 5, 15), Rgb(200, 200, 200));  // fixed cells never highlighted
  EXPECT_TRUE(testing::MatchesGolden(PaintGrid(SmallGrid()), "string_grid_current_cell"));
}

TEST(StringGridPainter, HugeCountsStopAtTheClientEdge) {
  StringGridView v = SmallGrid();
  v.rowHeights.assign(200000, 10);
  v.colWidths.assign(100000, 20);
  v.topRow = 150000;
  v.leftCol = 99999;
  v.row = 150000;
  v.col = 99999;
  int asked = 0;
  v.cell = [&](int, int) {
    ++asked;
    return QString();
  };
  const QImage picture = PaintGrid(v);
  EXPECT_LT(asked, 100);
  EXPECT_EQ(At(picture, 25, 15), Rgb(0, 0, 128));
}

TEST_F(ListGridTest, StringGridCellColoursAfterTheCurrentCell) {
  auto* grid = make<TXPStringGrid>(10, 10, 200, 120);
  grid->setRowCount(3);
  grid->setColumnCount(3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) grid->SetCell(c, r, "MMMM");
  grid->setCurrentCell(1, 1);
  settle();
  const StringGridView view = grid->View();
  EXPECT_EQ(view.row, 1);
  EXPECT_EQ(view.col, 1);
  const QImage picture = PaintGrid(view, 200, 120);
  // The current cell's text is white on the highlight; the cells after it,
  // and the fixed cell of the next row, write in the font colour (black).
  auto hasPixel = [&](int x0, int y0, int x1, int y1, QRgb colour) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (At(picture, x, y) == colour) return true;
    return false;
  };
  const int w = grid->columnWidth(0), h = grid->rowHeight(0);
  EXPECT_TRUE(hasPixel(w + 4, h + 2, 2 * w, 2 * h, Rgb(255, 255, 255)));
  EXPECT_TRUE(hasPixel(2 * w + 4, h + 2, 3 * w, 2 * h, Rgb(0, 0, 0)));
  EXPECT_TRUE(hasPixel(3, 2 * h + 3, w - 3, 3 * h, Rgb(0, 0, 0)));
}

// The grid pins its fixed row and adds a one-pixel line under every scrolled
// row: clicks and row keys follow that painted geometry, not Qt's own.
TEST_F(ListGridTest, StringGridHitsAndKeysFollowThePaintedRows) {
  auto* grid = make<TXPStringGrid>(10, 10, 200, 260);
  grid->setRowCount(20);
  grid->setColumnCount(3);
  settle();
  grid->verticalScrollBar()->setValue(3);  // painted: the fixed row, then rows 4...
  settle();
  ASSERT_EQ(grid->TopRow(), 4);
  const StringGridView view = grid->View();
  const int w = grid->viewport()->width(), h = grid->viewport()->height();
  int col = -1, row = -1;
  ASSERT_TRUE(StringGridCellAt(view, w, h, 70, 242, &col, &row));
  EXPECT_EQ(row, 12);  // 24 + 8 * 25 = 224 to 249
  EXPECT_EQ(col, 1);
  EXPECT_FALSE(StringGridCellAt(view, w, h, 70, 10, &col, &row));  // the fixed row
  const QPoint origin = grid->viewport()->mapTo(&form(), QPoint(0, 0));
  mouse(WM_LBUTTONDOWN, origin.x() + 70, origin.y() + 242);
  mouse(WM_LBUTTONUP, origin.x() + 70, origin.y() + 242);
  EXPECT_EQ(grid->currentRow(), 12);
  EXPECT_EQ(grid->currentColumn(), 1);
  mouse(WM_LBUTTONDOWN, origin.x() + 70, origin.y() + 10);  // a click on the fixed row selects nothing
  EXPECT_EQ(grid->currentRow(), 12);

  EXPECT_EQ(StringGridWholeRows(view, h), (h - 24 + 1) / 25);
  driver().Key(VK_DOWN, grid->Handle());
  driver().ProcessPending();
  EXPECT_EQ(grid->currentRow(), 13);
  const int whole = StringGridWholeRows(view, h);
  EXPECT_EQ(grid->TopRow(), 13 - whole + 1);  // scrolled just far enough to paint it whole
  driver().Key(VK_PRIOR, grid->Handle());
  driver().ProcessPending();
  EXPECT_EQ(grid->currentRow(), 13 - whole);
}

// A grid whose editor is always shown: once it has the focus the editor
// covers the current cell as painted (inside its grid lines, also once the
// rows have scrolled, and with a column wider than the grid), moves with Up
// and Down typed into it, and the cell reads what is typed before the editor
// closes.
TEST_F(ListGridTest, StringGridEditorStaysOnThePaintedCurrentCell) {
  auto* grid = make<TXPStringGrid>(10, 10, 200, 130);
  grid->FixedRows = 0;
  grid->AlwaysShowEditor = true;
  grid->setRowCount(30);
  grid->setColumnCount(2);
  // The one scrolled column is wider than the grid: nothing to scroll sideways.
  grid->setColumnWidth(0, 60);
  grid->setColumnWidth(1, 280);
  for (int r = 0; r < 30; ++r) grid->SetCell(1, r, QString::number(r));
  settle();
  EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
  const auto editor = [&]() { return qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex())); };
  const auto painted = [&]() {
    return StringGridCellRect(grid->View(), grid->viewport()->width(), grid->viewport()->height(),
                              grid->currentColumn(), grid->currentRow());
  };
  EXPECT_EQ(editor(), nullptr) << "no editor before the grid has the focus";
  form().activateWindow();
  grid->setFocus(Qt::TabFocusReason);
  driver().ProcessPending();
  settle();
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(grid->currentRow(), 0);
  EXPECT_EQ(grid->currentColumn(), 1) << "the first cell right of the fixed column";
  for (int step = 0; step < 8; ++step) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(editor(), &down);
    driver().ProcessPending();
    settle();
  }
  ASSERT_EQ(grid->currentRow(), 8);
  EXPECT_GT(grid->TopRow(), 0) << "the rows scrolled to show the current one";
  EXPECT_EQ(grid->LeftCol(), 1) << "the current column stays painted";
  QLineEdit* open = editor();
  ASSERT_NE(open, nullptr);
  EXPECT_FALSE(painted().isEmpty());
  // Qt's editor ends at the viewport's edge where the cell goes on past it.
  const auto onCell = [&](const QRect& editor) {
    const QRect cell = painted();
    return editor.topLeft() == cell.topLeft() && editor.height() == cell.height() && editor.right() <= cell.right();
  };
  EXPECT_TRUE(onCell(open->geometry())) << "row " << grid->currentRow() << " from top row " << grid->TopRow();
  open->setText("CTRL+Q");
  EXPECT_EQ(grid->Cell(1, 8), QString("CTRL+Q"));
  EXPECT_EQ(grid->Cell(1, 7), QString("7"));
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QCoreApplication::sendEvent(open, &up);
  driver().ProcessPending();
  settle();
  EXPECT_EQ(grid->currentRow(), 7);
  EXPECT_EQ(grid->item(8, 1)->text(), QString("CTRL+Q")) << "the cell left keeps what was typed";
  ASSERT_NE(editor(), nullptr);
  EXPECT_TRUE(onCell(editor()->geometry()));
}

class PanelTest : public ControlsTest {};

// Counts the paint events of the widget it watches.
class PaintCounter final : public QObject {
 public:
  explicit PaintCounter(int* paints) : paints_(paints) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++*paints_;
    return false;
  }

 private:
  int* paints_;
};

TEST_F(PanelTest, PlainColourWithoutOnDrawAndOwnerPaintingWithIt) {
  auto* panel = make<TOwnerDrawPanel>(10, 10, 80, 40);
  panel->SetColor(RGB(10, 20, 30));
  EXPECT_EQ(At(panel->Picture(), 0, 0), Rgb(10, 20, 30));
  EXPECT_EQ(At(panel->Picture(), 79, 39), Rgb(10, 20, 30));
  RECT seen{};
  panel->OnDraw = [&](TObject*, HDC dc, RECT* rect) {
    seen = *rect;
    Fill(dc, *rect, RGB(200, 0, 0));
  };
  panel->Repaint();
  EXPECT_EQ(At(panel->Picture(), 40, 20), Rgb(200, 0, 0));
  EXPECT_EQ(seen.right, 80);
  EXPECT_EQ(seen.bottom, 40);
}

// A shown panel's repaint shows the owner's picture over a form that is not
// repainted beneath it first.
TEST_F(PanelTest, AShownPanelRepaintsOverAnUntouchedForm) {
  auto* panel = make<TOwnerDrawPanel>(10, 10, 80, 40);
  settle();
  panel->OnDraw = [&](TObject*, HDC dc, RECT* rect) { Fill(dc, *rect, RGB(0, 0, 200)); };
  int formPaints = 0;
  PaintCounter counter(&formPaints);
  form().installEventFilter(&counter);
  panel->Repaint();
  panel->repaint();
  form().removeEventFilter(&counter);
  EXPECT_EQ(formPaints, 0);
  const QImage shown = form().grab().toImage();
  EXPECT_EQ(At(shown, 10, 10), Rgb(0, 0, 200));
  EXPECT_EQ(At(shown, 89, 49), Rgb(0, 0, 200));
  EXPECT_EQ(At(shown, 5, 5), At(shown, 95, 55));  // the form around it
}

// Qt shows the picture the owner's repaint made on WM_PAINT: one making per
// repaint. Whatever the owner may have changed since is made afresh at the
// paint: a paint asked of Qt alone, an invalidation not painted yet, the
// panel hidden and shown again, a new size or palette.
TEST_F(PanelTest, ARepaintMakesThePictureOnceAndLaterAsksMakeItAfresh) {
  auto* panel = make<TOwnerDrawPanel>(10, 10, 80, 40);
  settle();
  int makings = 0, paints = 0;
  panel->OnDraw = [&](TObject*, HDC dc, RECT* rect) {
    ++makings;
    Fill(dc, *rect, RGB(0, 0, 200));
  };
  PaintCounter counter(&paints);
  panel->installEventFilter(&counter);
  panel->Repaint();
  settle();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(makings, 1);
  const struct {
    const char* what;
    std::function<void()> ask;
  } asks[] = {
      {"update", [&] { panel->update(); }},
      {"repaint", [&] { panel->repaint(); }},
      {"invalidated, then a paint of Qt's own", [&] {
         InvalidateRect(panel->Handle(), nullptr, FALSE);
         panel->QFrame::update();
       }},
      {"hidden and shown", [&] {
         panel->hide();
         panel->show();
       }},
      {"palette", [&] {
         QPalette p = panel->palette();
         p.setColor(QPalette::Window, Qt::red);
         panel->setPalette(p);
       }},
  };
  for (const auto& a : asks) {
    SCOPED_TRACE(a.what);
    makings = paints = 0;
    panel->Repaint();
    a.ask();
    settle();
    EXPECT_GE(paints, 1);
    EXPECT_EQ(makings, 2);
  }
  // A repaint while hidden is made afresh when shown.
  panel->hide();
  makings = 0;
  panel->Repaint();
  panel->show();
  settle();
  EXPECT_EQ(makings, 2);
  // A new size repaints at once, and that picture is the one shown.
  makings = 0;
  panel->resize(90, 40);
  settle();
  EXPECT_EQ(makings, 1);
  EXPECT_EQ(At(form().grab().toImage(), 99, 49), Rgb(0, 0, 200));
  panel->removeEventFilter(&counter);
}

TEST_F(PanelTest, InputHitTestCursorAndMinimumSize) {
  auto* panel = make<TOwnerDrawPanel>(10, 10, 80, 40);
  POINT down{-1, -1};
  panel->OnLButtonDown = [&](TObject*, int x, int y) { down = POINT{x, y}; };
  mouse(WM_LBUTTONDOWN, 30, 25);
  EXPECT_EQ(down.x, 20);
  EXPECT_EQ(down.y, 15);
  panel->OnNcHittest = [](TObject*, int, int, LRESULT* result) { *result = 17; };
  EXPECT_EQ(SendMessage(panel->Handle(), WM_NCHITTEST, 0, 0), 17);
  int hitSeen = -1;
  panel->OnSetCursor = [&](TObject*, int hit, bool* handled) {
    hitSeen = hit;
    *handled = hit == 17;
  };
  EXPECT_EQ(SendMessage(panel->Handle(), WM_SETCURSOR, panel->Handle(), MAKELONG(17, WM_MOUSEMOVE)), 1);
  EXPECT_EQ(hitSeen, 17);
  EXPECT_EQ(SendMessage(panel->Handle(), WM_SETCURSOR, panel->Handle(), MAKELONG(1, WM_MOUSEMOVE)), 0);

  panel->OnGetMinMaxInfo = [](TObject*, MINMAXINFO* info) {
    info->ptMinTrackSize = POINT{120, 60};
    info->ptMaxTrackSize = POINT{300, 200};
  };
  panel->UpdateSizeLimits();
  panel->resize(10, 10);
  EXPECT_EQ(panel->size(), QSize(120, 60));
  panel->resize(1000, 1000);
  EXPECT_EQ(panel->size(), QSize(300, 200));
}

}  // namespace
}  // namespace controls
