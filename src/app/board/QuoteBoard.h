// The quote board (报价排): a grid of cards at the right edge of the main
// window, one card per member of one chosen block, each showing the name, the
// time of the last quote, the last price (leading digits small, the last two
// large in the up/down colour) and the low and high. It is measured from the
// colour scheme's fonts, follows live quotes card by card and opens a chart
// with the whole block as hand-over list on a double-click. A 2-px splitter
// on its left sets its width. GUI thread only.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/FrameNeighbours.h"

struct BlockRecord;
class QMenu;
namespace platform {
class Dc;
}

namespace app {

class TMFrame;
struct BoardFonts;

// A band is round(text height x 1.4) pixels tall, halves rounded up.
constexpr int BoardBand(int textHeight) { return (textHeight * 14 + 5) / 10; }

// The last price as the card shows it: the leading part small, the trailing
// part (the last 2 characters, 3 with one decimal, all of a text shorter
// than 3) large.
struct BoardPrice {
  std::string lead, tail;
};
BoardPrice SplitBoardPrice(const std::string& text, int decimals);
std::string BoardPriceText(std::uint32_t price, std::uint32_t divisor, int decimals);

// The grid's shape. members: the block's member count, -1 without a block.
struct BoardGrid {
  int columns = 1;
  int rows = 1;
  int width = 0;
};
// Rows: what the members need, no more than the height holds, at least one.
int BoardRows(int columns, int height, int rowHeight, int members);
// Fixed: the column count stays and the width follows it; fitted: the
// columns follow the width (at most 3; none fitting: 1 column, one column
// wide).
BoardGrid LayOutBoard(bool fixed, int columns, int width, int height, int columnWidth, int rowHeight, int members);
// The column-count items take effect only when the columns fit the window
// with 30 pixels to spare.
constexpr bool BoardColumnsFit(int columns, int columnWidth, int windowWidth) {
  return columns * columnWidth < windowWidth - 30;
}
// The window became narrower: the columns that leave the page 150 pixels.
int BoardColumnsForWindow(int columns, int columnWidth, int windowWidth);

class QuoteBoard : public QWidget, public QuoteBoardSide {
 public:
  static constexpr int kSplitterWidth = 2;

  explicit QuoteBoard(TMFrame& frame);
  ~QuoteBoard() override;

  // ---- what the main window asks
  std::vector<STKMS> VisibleMembers() override;
  bool Visible() override;
  void RedrawCell(const STKPTR& instrument) override;
  void Relayout() override;
  void ApplyScheme() override;
  int TakeRoom(int left, int top, int width, int height) override;

  // ---- measuring and laying out
  void MeasureQuoteBoard();
  void LayoutQuoteBoard(bool fixed);

  // ---- the grid's and the menu's handlers
  void DrawGrid1Click(int x, int y);
  void DrawGrid1DblClick(int x, int y);
  void DrawGrid1MouseDown(QPoint screen);
  void PopupMenu3Popup();
  void N34Click();
  void N110Click(int tag);
  void N41Click();
  // The splitter left the board this wide.
  void Splitter1Moved(int boardWidth);

  int Columns() const { return grid_.columns; }
  int Rows() const { return grid_.rows; }
  int RowHeight() const { return rowHeight_; }
  // The cell at a point of the board (false outside the cells).
  bool CellAt(QPoint p, int* column, int* row) const;
  QRect CellRect(int column, int row) const;
  // Cards painted since the board was made (the live path paints one).
  int CardsPainted() const { return cardsPainted_; }
  const QImage& Image() const { return image_; }
  QMenu* Menu() const { return menu_.get(); }
  QWidget* Splitter() const { return splitter_; }

  // Picks a user block (its id, -1 for none): the quote side's chooser.
  using BlockChooser = std::function<int(HWND owner, const char* caption)>;
  // Shows the pop-up menu at a screen point; replaceable for scripted runs.
  using MenuTracker = std::function<void(QMenu& menu, QPoint screen)>;
  void SetMenuTracker(MenuTracker tracker) { tracker_ = std::move(tracker); }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  BlockRecord* Block() const;
  int MemberCount() const;
  // Paints the card of the cell into the image (and the hint of an empty board).
  void DrawGrid1DrawCell(int column, int row, const QRect& rect);
  void PaintAll();
  // The device context over the image, kept between cards (its painter stays open).
  HDC CanvasDc();
  // After a change of block, size or visibility.
  void Changed(bool fixed);
  void BuildMenu();
  void FocusActiveView();

  TMFrame& frame_;
  QWidget* splitter_ = nullptr;  // a child of the frame
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<BoardFonts> fonts_;
  BoardGrid grid_;
  int columnWidth_ = 60, rowHeight_ = 60;
  int cardsPainted_ = 0;
  int currentIndex_ = -1;  // the card last clicked
  QImage image_;
  std::unique_ptr<platform::Dc> canvasDc_;
  const uchar* canvasBits_ = nullptr;     // the pixels canvasDc_ draws on
  std::unique_ptr<ViewRequest> request_;  // the double-click's request, the board's own
  BlockChooser chooser_;
  MenuTracker tracker_;
};

}  // namespace app
