/*
 * Adds scroll events that can veto the scroll, a double-click event with coordinates, and a header
 * drawn through a device context. A scroll from a bar or from a message goes through FireScroll,
 * whose result decides whether the list moves; applyingMessage_ stops the bar from asking again
 * while a message is applied. The header painters are static, so they work on a header view passed
 * in; TXPFlatHeader calls them on a picture, erase before paint, and copies the result to its
 * viewport.
 */
#include "controls/XPListView.h"

#include <QScrollBar>

#include "controls/PaintKit.h"
#include "controls/ScrollCodes.h"
#include "controls/XPColours.h"
#include "platform/text/GbkQt.h"

namespace controls {
namespace {
// The header text buffer holds 259 characters; longer texts are cut there.
constexpr int kHeaderTextChars = 259;
}  // namespace

TXPListView::TXPListView(QWidget* owner) : XPControl<QTreeWidget>(owner) {
  setFrameShape(QFrame::Box);
  setLineWidth(1);
  setRootIsDecorated(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
  header()->setSectionsMovable(true);  // header drag and drop
  // Scrolling from the bars themselves: the owner may swallow it.
  for (bool horizontal : {false, true}) {
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, horizontal](int action) {
      if (applyingMessage_) return;
      // At this signal Qt has moved the slider position but not yet the value. Putting the slider
      // back to the value when the handler took the scroll therefore leaves the list where it was.
      if (FireScroll(horizontal, static_cast<unsigned>(ScrollCodeOf(action)),
                     static_cast<unsigned>(bar->sliderPosition()), 0))
        bar->setSliderPosition(bar->value());
    });
  }
}

bool TXPListView::FireScroll(bool horizontal, unsigned code, unsigned position, HWND scrollBar) {
  const TListViewScrollEvent& handler = horizontal ? OnHScroll : OnVScroll;
  // Without a handler nothing is swallowed and the scroll goes ahead.
  if (!handler) return false;
  bool handled = false;
  Fire(handler, code, position, scrollBar, &handled);
  return handled;
}

LRESULT TXPListView::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_HSCROLL || msg == WM_VSCROLL) {
    const bool horizontal = msg == WM_HSCROLL;
    // Asked before anything moves; a handled scroll reaches neither the bar nor the inherited
    // procedure.
    if (FireScroll(horizontal, LOWORD(wParam), HIWORD(wParam), static_cast<HWND>(lParam))) return 0;
    applyingMessage_ = true;
    ApplyScrollCode(horizontal ? static_cast<QAbstractSlider*>(horizontalScrollBar()) : verticalScrollBar(),
                    LOWORD(wParam), HIWORD(wParam));
    applyingMessage_ = false;
    return Inherited(msg, wParam, lParam);
  }
  const LRESULT result = Inherited(msg, wParam, lParam);
  if (msg == WM_LBUTTONDBLCLK && OnLButtonDblClk) {
    const auto point = static_cast<std::uintptr_t>(lParam);
    // The low word is x and the high word y: 0x00140032 reports (50, 20).
    Fire(OnLButtonDblClk, static_cast<int>(LOWORD(point)), static_cast<int>(HIWORD(point)));
    return 0;
  }
  return result;
}

void TXPListView::UseFlatHeader() {
  auto* flat = new TXPFlatHeader(this);
  // Qt deletes the list's former header here, so pointers to it become invalid and settings made
  // on it, such as movable sections, have to be made again.
  setHeader(flat);
  flat->setSectionsMovable(true);
  flat->show();
  updateGeometries();
}

void TXPListView::OnHeaderEraseBkgnd(QHeaderView* header, HDC dc) {
  const int r = header->viewport()->width(), b = header->viewport()->height();
  Fill(dc, 0, 0, r, b, RGB(255, 255, 255));
  Line(dc, 0, b - 1, r, b - 1, kFrameColour);
}

void TXPListView::OnHeaderPaint(QHeaderView* header, HDC dc) {
  const int count = header->count();
  if (count <= 0) return;
  const QColor text = header->palette().color(QPalette::ButtonText);
  const QFont font = header->font();
  // A font sized in points has a pixel size of -1; QFontInfo then supplies the resolved pixel
  // size.
  const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  const std::string face = platform::GbkFromQString(font.family());
  // A negative height asks GDI for the character height rather than the cell height, which matches
  // a pixel size.
  HFONT gdiFont = CreateFontA(-pixels, 0, 0, 0, font.bold() ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                              face.c_str());
  HGDIOBJ oldFont = SelectObject(dc, gdiFont);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(static_cast<BYTE>(text.red()), static_cast<BYTE>(text.green()), static_cast<BYTE>(text.blue())));
  const int bottom = header->viewport()->height();
  for (int visual = 0; visual < count; ++visual) {
    // The user can reorder columns, so screen order has to be mapped to the model's column number
    // before asking for its text.
    const int logical = header->logicalIndex(visual);
    if (header->isSectionHidden(logical)) continue;
    const QString caption =
        header->model() ? header->model()->headerData(logical, header->orientation()).toString().left(kHeaderTextChars)
                        : QString();
    const int alignment =
        header->model() ? header->model()->headerData(logical, header->orientation(), Qt::TextAlignmentRole).toInt()
                        : 0;
    // Includes the horizontal scroll offset, so it is negative for a section partly scrolled off
    // on the left.
    const int left = header->sectionViewportPosition(logical);
    const int right = left + header->sectionSize(logical);
    RECT textRect{left + 6, 0, right - 6, bottom};
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    if (alignment & Qt::AlignHCenter)
      format |= DT_CENTER;
    else if (alignment & Qt::AlignRight)
      format |= DT_RIGHT;
    const std::string gbk = platform::GbkFromQString(caption);
    // A section 12 pixels wide or less has no room between its 6-pixel margins: it gets no text
    // but still its separator.
    if (textRect.right > textRect.left) DrawTextA(dc, gbk.data(), static_cast<int>(gbk.size()), &textRect, format);
    Line(dc, right - 1, -1, right - 1, bottom, kFrameColour);
  }
  // GDI must not delete a font that is still selected, so the old one goes back first.
  SelectObject(dc, oldFont);
  DeleteObject(gdiFont);
}

QImage TXPFlatHeader::Picture() {
  QImage picture(viewport()->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  platform::Dc dc(picture);
  // Erase fills the whole picture and would wipe out the captions if it came second.
  TXPListView::OnHeaderEraseBkgnd(this, &dc);
  TXPListView::OnHeaderPaint(this, &dc);
  return picture;
}

void TXPFlatHeader::paintEvent(QPaintEvent*) {
  const QImage picture = Picture();
  QPainter painter(viewport());
  painter.drawImage(0, 0, picture);
}

}  // namespace controls
