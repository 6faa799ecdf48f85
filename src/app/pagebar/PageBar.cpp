/*
 * Draws the page buttons from the state held by PageCommands and turns clicks into calls on it;
 * the bar itself keeps only layout, skin and mouse position. Painting and hit testing both take
 * their geometry from ButtonRects, so they cannot disagree. A left press goes through ClickAt to
 * SysPageClick, whose result decides whether ShowDropDown runs, and the chosen entry returns
 * through RunDropDownEntry. The commands object is held by reference and must outlive the bar.
 */
#include "app/pagebar/PageBar.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "controls/MenuItem.h"
#include "platform/text/GbkQt.h"

namespace app {

namespace {

// Each channel moves from top to bottom by the share y / (rows - 1), with the step truncated. From
// 200 to 100 over 26 rows, row 5 has t = 0.2 and gives 180; row 25 gives exactly 100.
QColor Blend(COLORREF top, COLORREF bottom, int y, int rows) {
  const QColor a = ToQColor(top), b = ToQColor(bottom);
  // One row (or none) takes the top colour instead of dividing by zero.
  const double t = rows > 1 ? static_cast<double>(y) / (rows - 1) : 0.0;
  auto ch = [t](int x, int z) { return x - static_cast<int>((x - z) * t); };
  return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()));
}

}  // namespace

PageBar::PageBar(QWidget* parent, PageCommands& commands) : QWidget(parent), commands_(commands) {
  // Without tracking, moves arrive only while a mouse button is held, and the hover colours would
  // not follow the pointer.
  setMouseTracking(true);
  QFont f("Tahoma");
  f.setPixelSize(12);
  setFont(f);
}

void PageBar::SetLayout(int layout, const FrameSkin& skin) {
  skin_ = skin;
  vertical_ = layout == 1;
  buttonW_ = vertical_ ? 26 : 80;
  buttonH_ = vertical_ ? 82 : 26;
  // A positive skin size replaces the default in either orientation; zero keeps it.
  if (skin.pageBarWidth > 0) buttonW_ = skin.pageBarWidth;
  if (skin.pageBarHeight > 0) buttonH_ = skin.pageBarHeight;
  update();
}

std::vector<std::pair<int, QRect>> PageBar::ButtonRects() const {
  std::vector<std::pair<int, QRect>> out;
  int at = 0;
  auto place = [&](int index) {
    const QRect r = vertical_ ? QRect(0, at, buttonW_, buttonH_) : QRect(at, 0, buttonW_, buttonH_);
    at += vertical_ ? buttonH_ : buttonW_;
    out.emplace_back(index, r);
  };
  const PageBarState& bar = commands_.Bar();
  for (int i = 0; i < PageBarState::kButtons; ++i)
    if (bar.pages[i].visible) place(i);
  // Hidden pages leave no gap. With only pages 0 and 2 visible at width 80, they start at 0 and
  // 80, and this last button at 160.
  place(-1);
  return out;
}

// QRect's right and bottom are the last pixels inside, hence the odd offsets. A button 82 high at
// 0 has bottom 81, so the part covers rows 58 to 81; one 80 wide covers columns 62 to 79.
QRect PageBar::DropDownRect(const QRect& r) const {
  if (r.height() > r.width()) return QRect(r.left(), r.bottom() - 23, r.width(), 24);
  return QRect(r.right() - 17, r.top(), 18, r.height());
}

void PageBar::DrawButton(QPainter& p, const QRect& r, const PageButton& b, bool other, bool hot) {
  const bool horizontal = r.width() >= r.height();
  if (horizontal) {
    // A horizontal button that is not hot gets no fill, so the gradient painted by Render shows
    // through.
    if (hot)
      for (int y = 0; y < r.height(); ++y) {
        p.setPen(Blend(skin_.pageBarSelectedTop, skin_.pageBarSelectedBottom, y, r.height()));
        p.drawLine(r.left(), r.top() + y, r.right(), r.top() + y);
      }
  } else {
    // A tab: straight top and left, the lower right cut on a diagonal.
    QPainterPath tab;
    tab.moveTo(r.left() + 4, r.top());
    tab.lineTo(r.right(), r.top());
    tab.lineTo(r.right() + 1, r.bottom());
    tab.lineTo(r.left() + 2, r.bottom() - 11);
    tab.lineTo(r.left() + 2, r.top() + 2);
    tab.closeSubpath();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(tab, ToQColor(hot ? skin_.pageBarSelectedBottom : skin_.pageBarNormalTop));
    p.setPen(ToQColor(skin_.ctrlBorder));
    p.drawPath(tab);
    p.setRenderHint(QPainter::Antialiasing, false);
  }
  p.setPen(ToQColor(hot ? skin_.pageBarHotText : skin_.pageBarText));
  QString caption = platform::QStringFromGbk(b.caption).left(61);
  if (horizontal) {
    if (other) caption += ' ';
    QRect text = r;
    // Keeps the caption, elided if need be, clear of the arrow at the right end.
    if (other) text.setRight(r.right() - 16);
    p.drawText(text, Qt::AlignCenter, p.fontMetrics().elidedText(caption, Qt::ElideRight, text.width()));
    if (other) {
      const int cx = r.right() + 1 - 10, top = r.top() + r.height() / 2 - 1;
      // Half widths 3, 2, 1, 0 give lines of 7, 5, 3 and 1 pixels: a triangle pointing down.
      for (int row = 0; row < 4; ++row) {
        const int half = 3 - row;
        p.drawLine(cx - half, top + row, cx + half, top + row);
      }
    }
  } else {
    const int column = p.fontMetrics().horizontalAdvance(QString::fromUtf8("沪"));
    const int left = r.left() + (r.width() - column - 2) / 2 + 3;
    const int top = r.top() + (other ? 10 : 14), bottom = r.bottom() - (other ? 19 : 11);
    int y = top;
    const int line = p.fontMetrics().height();
    for (QChar c : caption) {
      // A character that does not fit whole is dropped. For a page button 82 high at 0, with a
      // 14-pixel line, y runs 14, 28, 42, 56 and the fifth character would end past the limit of
      // 71.
      if (y + line > bottom + 1) break;
      p.drawText(QRect(left, y, column, line), Qt::AlignCenter, QString(c));
      y += line;
    }
    if (other) {
      const int cx = left + column / 2 - 1, cy = r.bottom() - 12;
      // The same triangle turned to point right, the side on which the menu opens.
      for (int col = 0; col < 4; ++col) {
        const int half = 3 - col;
        p.drawLine(cx + col, cy - half, cx + col, cy + half);
      }
    }
  }
}

QImage PageBar::Render() {
  QImage image(size(), QImage::Format_RGB32);
  QPainter p(&image);
  p.setFont(font());
  const int rows = height();
  for (int y = 0; y < rows; ++y) {
    p.setPen(Blend(skin_.pageBarTop, skin_.pageBarBottom, y, rows));
    p.drawLine(0, y, width() - 1, y);
  }
  const PageBarState& bar = commands_.Bar();
  for (const auto& [index, r] : ButtonRects()) {
    const PageButton& b = index >= 0 ? bar.pages[index] : bar.other;
    DrawButton(p, r, b, index < 0, b.pressed || r.contains(cursor_));
  }
  return image;
}

void PageBar::ShowDropDown(QPoint screen) {
  // The entries become a menu tree so that the pop-up is built, numbered and
  // run like every other menu of the window.
  controls::TMenuItem menu;
  const std::vector<PageMenuEntry> entries = commands_.Bar().dropDown;
  // Each handler captures its own copy of the entry, since running one can clear and refill
  // Bar().dropDown.
  for (const PageMenuEntry& e : entries) {
    controls::TMenuItem* item = menu.Add(e.caption == "-" ? QStringLiteral("-") : platform::QStringFromGbk(e.caption),
                                         [this, e](controls::TMenuItem*) { commands_.RunDropDownEntry(e); });
    item->Checked = e.checked;
  }
  QMenu popup(this);
  controls::BuildPopupMenu(&popup, &menu, 1);
  int chosen = 0;
  if (PopupTracker& track = Tracker()) {
    chosen = track(popup, screen);
  } else if (QAction* action = popup.exec(screen)) {
    chosen = action->data().toInt();
  }
  // Ids were numbered from 1 when the pop-up was built, so the same base is passed here; 0 means
  // the menu was dismissed. The handler runs while the menu tree is still alive.
  if (chosen > 0) controls::ClickMenuItemById(&menu, chosen, 1);
}

// One tracker is shared by all bars; while it is empty, QMenu::exec runs the pop-up.
PageBar::PopupTracker& PageBar::Tracker() {
  static PopupTracker tracker;
  return tracker;
}

void PageBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Render());
}

void PageBar::ClickAt(QPoint at) {
  for (const auto& [index, r] : ButtonRects()) {
    if (!r.contains(at)) continue;
    if (index >= 0) {
      commands_.SysPageClick(index, false);
    } else if (commands_.SysPageClick(-1, DropDownRect(r).contains(at))) {
      // A vertical bar opens the menu beside itself, level with the button; a horizontal one opens
      // it a pixel below the button's last row.
      ShowDropDown(vertical_ ? mapToGlobal(QPoint(width(), r.top())) : mapToGlobal(r.bottomLeft() + QPoint(0, 1)));
    }
    update();
    return;
  }
}

void PageBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) ClickAt(e->position().toPoint());
}

void PageBar::mouseMoveEvent(QMouseEvent* e) {
  cursor_ = e->position().toPoint();
  update();
}

void PageBar::leaveEvent(QEvent*) {
  // Rectangles start at 0, so this point lies in no button and the hover ends.
  cursor_ = {-1, -1};
  update();
}

}  // namespace app
