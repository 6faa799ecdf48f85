/*
 * Runs a full-screen window in which the user marks out part of a frozen screen picture and saves
 * it. The constructor builds the hint panel and calls FormCreate, which fills screen_; from then
 * on WndProc turns window messages into calls of the Form handlers. The first drag runs from
 * start_ to corner_ under dragging_, and its release stores the four edges and sets exists_, after
 * which mouse moves adjust edges instead. Painting and saving both start from screen_, which is
 * not altered after FormCreate, so the outline never reaches the saved file.
 */
#include "kline/TCaptureDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QImageWriter>

#include "controls/XPButton.h"
#include "kline/CapturePicture.h"
#include "platform/files/FileApi.h"
#include "platform/painting/ScreenGrab.h"
#include "platform/shell/CommonDialogs.h"
#include "platform/shell/DialogHost.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/WindowRegistry.h"

namespace {

constexpr int kEdgeReach = 4;  // pixels from an edge that still grab it

// The coordinates are packed as 16-bit halves; going through short keeps the sign, so 0xFFFF reads
// as -1 and not 65535.
int PointX(LPARAM p) { return static_cast<short>(LOWORD(static_cast<std::uintptr_t>(p))); }
int PointY(LPARAM p) { return static_cast<short>(HIWORD(static_cast<std::uintptr_t>(p))); }

// The filter and pattern go to the file dialog and the extension to the save; writer serves here
// just to test whether Qt can write the format.
struct PictureFormat {
  const char* filter;
  const char* pattern;
  const char* extension;
  const char* writer;  // Qt's format name, null for our own bitmap writer
};

constexpr PictureFormat kFormats[] = {
    {"PNG(*.PNG) 推荐选用的格式", "*.png", ".png", "png"},
    {"JPG(*.JPG)", "*.jpg", ".jpg", "jpg"},
    {"位图(*.BMP)", "*.bmp", ".bmp", nullptr},
    {"GIF(*.GIF)", "*.gif", ".gif", "gif"},
};

// The formats this build can write, in the dialog's order.
std::vector<PictureFormat> WritableFormats() {
  const QList<QByteArray> writers = QImageWriter::supportedImageFormats();
  std::vector<PictureFormat> out;
  // The bitmap entry has no Qt writer to look for and is kept regardless, so the list is never
  // empty. FormDblClick relies on that when it clamps the chosen index to size - 1.
  for (const PictureFormat& f : kFormats)
    if (f.writer == nullptr || writers.contains(QByteArray(f.writer))) out.push_back(f);
  return out;
}

// Points outside the image are skipped, so an outline may run past its border. The image must have
// 32-bit pixels, as the row is addressed as QRgb; the XOR flips the three colour bytes and leaves
// the top byte, turning 0x102030 into 0xEFDFCF.
void InvertPixel(QImage& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
  auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
  row[x] ^= 0x00FFFFFF;
}

// The outline of the rectangle with both corners included, inverted so that
// it shows on any picture.
void InvertOutline(QImage& image, int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  for (int x = l; x <= r; ++x) {
    InvertPixel(image, x, t);
    // A pixel inverted twice would get its old colour back and vanish from the outline. Hence this
    // test for a flat rectangle, the side loop that leaves out the corner rows, and the same test
    // there for a rectangle one pixel wide.
    if (b != t) InvertPixel(image, x, b);
  }
  for (int y = t + 1; y < b; ++y) {
    InvertPixel(image, l, y);
    if (r != l) InvertPixel(image, r, y);
  }
}

}  // namespace

TCaptureDlg::TCaptureDlg(HWND owner) : TForm(nullptr, owner) {
  setObjectName("TCaptureDlg");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  QFont font(QString::fromUtf8("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);

  btnOK_ = new controls::TXPButton(this);
  btnOK_->setText("OK");
  btnOK_->setObjectName("btnOK");
  btnOK_->hide();
  QObject::connect(btnOK_, &QPushButton::clicked, this, [this] { btnOKClick(); });
  btnCancel_ = new controls::TXPButton(this);
  btnCancel_->setText("Cancel");
  btnCancel_->setObjectName("btnCancel");
  btnCancel_->hide();
  QObject::connect(btnCancel_, &QPushButton::clicked, this, [this] { btnCancelClick(); });

  statPanel_ = new QWidget(this);
  statPanel_->setObjectName("statPanel");
  statPanel_->setAutoFillBackground(true);
  QPalette palette = statPanel_->palette();
  palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Highlight));
  palette.setColor(QPalette::WindowText, Qt::white);
  statPanel_->setPalette(palette);
  QFont panelFont(QString::fromUtf8("宋体"));
  panelFont.setPixelSize(12);
  statPanel_->setFont(panelFont);
  auto* lines = new QVBoxLayout(statPanel_);
  lines->setContentsMargins(6, 4, 6, 4);
  lines->setSpacing(2);
  lines->addWidget(new QLabel(QString::fromUtf8("按下鼠标左键并移动，可选择截图范围。"), statPanel_));
  lines->addWidget(new QLabel(
      QString::fromUtf8("截图框出现后，拖动边框可调整其大小。双击鼠标左键保存图片，按下 “ESC”键或鼠标右键放弃。"),
      statPanel_));
  auto* position = new QHBoxLayout;
  position->setSpacing(0);
  position->addWidget(new QLabel(QString::fromUtf8("当前鼠标位置：X="), statPanel_));
  pX_ = new QLabel("0", statPanel_);
  pX_->setObjectName("pX");
  pX_->setMinimumWidth(40);
  position->addWidget(pX_);
  position->addWidget(new QLabel("Y=", statPanel_));
  pY_ = new QLabel("0", statPanel_);
  pY_->setObjectName("pY");
  pY_->setMinimumWidth(40);
  position->addWidget(pY_);
  position->addStretch();
  lines->addLayout(position);
  // Fixes the panel's size once its labels are in place; MovePanelFor uses that size to put it
  // flush in the bottom-right corner.
  statPanel_->adjustSize();
  // The panel only shows; the window keeps the mouse and the keys.
  statPanel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Must come last, because FormCreate moves and shows statPanel_.
  FormCreate();
}

TCaptureDlg::~TCaptureDlg() = default;

void TCaptureDlg::FormCreate() {
  // The screen is read once, here. Later changes on the real screen show neither in the window nor
  // in the saved file.
  const platform::ScreenPicture grab = platform::GrabScreen();
  if (grab.width > 0 && grab.height > 0) {
    screen_ = QImage(grab.width, grab.height, QImage::Format_RGB32);
    // Copied row by row: the grabbed pixels lie packed at width per row, while QImage decides
    // where its own rows start.
    for (int y = 0; y < grab.height; ++y)
      std::copy_n(&grab.pixels[static_cast<std::size_t>(y) * grab.width], grab.width,
                  reinterpret_cast<QRgb*>(screen_.scanLine(y)));
  } else {
    // A failed grab still leaves a valid picture of one black pixel, so the sizes taken from
    // screen_ are never zero.
    screen_ = QImage(1, 1, QImage::Format_RGB32);
    screen_.fill(Qt::black);
  }
  setGeometry(0, 0, screen_.width(), screen_.height());
  setCursor(Qt::CrossCursor);
  statPanel_->move(0, 0);
  statPanel_->show();
  panelCorner_ = 0;
  InvalidateRect(Handle(), nullptr, FALSE);
}

// Copies the whole picture before drawing the outline, which wipes the previous outline without
// having to invert it back. The inner block ends the painter before InvertOutline writes to the
// canvas pixels directly.
void TCaptureDlg::FormPaint() {
  QImage& canvas = Canvas();
  {
    QPainter painter(&canvas);
    painter.drawImage(0, 0, screen_);
  }
  if (exists_)
    InvertOutline(canvas, left_, top_, right_, bottom_);
  else if (dragging_)
    InvertOutline(canvas, start_.x, start_.y, corner_.x, corner_.y);
}

// Keeps the result in closed_ as well, so that Closed() can report it after the modal result is
// set.
void TCaptureDlg::Finish(int result) {
  closed_ = result;
  SetModalResult(result);
}

void TCaptureDlg::FormKeyDown(int key) {
  if (key == VK_ESCAPE) Finish(IDCANCEL);
}

// Puts the edges in order after a drag up or to the left; ChooseEdge and SelectedPicture need
// left_ <= right_ and top_ <= bottom_.
void TCaptureDlg::Normalise() {
  if (left_ > right_) std::swap(left_, right_);
  if (top_ > bottom_) std::swap(top_, bottom_);
}

void TCaptureDlg::FormMouseDown(bool leftButton, int x, int y) {
  if (!leftButton) return Finish(IDCANCEL);
  // Once a selection exists a press starts no new one; the moves that follow shift the edge that
  // ChooseEdge picked.
  if (exists_) return;
  start_ = corner_ = POINT{x, y};
  dragging_ = true;
}

// Keeps the panel away from the pointer by moving it to the opposite corner when the pointer
// enters its quarter of the screen. The other two quarters change nothing, which prevents flicker
// near the middle: at 1920 x 1080 a pointer at (100, 100) sends the panel bottom-right, and it
// returns once x >= 960 and y >= 540.
void TCaptureDlg::MovePanelFor(int x, int y) {
  const int w = screen_.width();
  const int h = screen_.height();
  if (panelCorner_ == 0 && x < w / 2 && y < h / 2) {
    statPanel_->move(w - statPanel_->width(), h - statPanel_->height());
    panelCorner_ = 1;
  } else if (panelCorner_ == 1 && x >= w / 2 && y >= h / 2) {
    statPanel_->move(0, 0);
    panelCorner_ = 0;
  }
  pX_->setText(QString::number(x));
  pY_->setText(QString::number(y));
}

// An edge is grabbed within kEdgeReach on either side of it, but only strictly between its two
// ends: with top_ at 100, y from 96 to 104 takes the top edge. Top and bottom are tested first, so
// they win over the sides near a corner, and top wins over bottom in a very low selection.
void TCaptureDlg::ChooseEdge(int x, int y) {
  const bool acrossX = left_ < x && x < right_;
  const bool acrossY = top_ < y && y < bottom_;
  if (acrossX && std::abs(y - top_) <= kEdgeReach) {
    edge_ = 0;
    setCursor(Qt::SizeVerCursor);
  } else if (acrossX && std::abs(y - bottom_) <= kEdgeReach) {
    edge_ = 1;
    setCursor(Qt::SizeVerCursor);
  } else if (acrossY && std::abs(x - left_) <= kEdgeReach) {
    edge_ = 2;
    setCursor(Qt::SizeHorCursor);
  } else if (acrossY && std::abs(x - right_) <= kEdgeReach) {
    edge_ = 3;
    setCursor(Qt::SizeHorCursor);
  } else {
    setCursor(acrossX && acrossY ? Qt::SizeAllCursor : Qt::CrossCursor);
  }
}

void TCaptureDlg::FormMouseMove(bool leftDown, int x, int y) {
  MovePanelFor(x, y);
  if (!exists_) {
    if (leftDown && dragging_) {
      corner_ = POINT{x, y};
      InvalidateRect(Handle(), nullptr, FALSE);
    }
    return;
  }
  // The edge is picked while the button is up, so it is already settled when the press comes and
  // stays the same throughout the drag.
  if (!leftDown) return ChooseEdge(x, y);
  Normalise();
  switch (edge_) {
    case 0:
      top_ = y;
      break;
    case 1:
      bottom_ = y;
      break;
    case 2:
      left_ = x;
      break;
    default:
      right_ = x;
      break;
  }
  InvalidateRect(Handle(), nullptr, FALSE);
}

void TCaptureDlg::FormMouseUp(bool leftButton, int x, int y) {
  if (!leftButton) return;
  if (exists_) {
    Normalise();
    InvalidateRect(Handle(), nullptr, FALSE);
    return;
  }
  if (!dragging_) return;
  // A click without movement makes no selection. dragging_ stays set, which does no harm: moves
  // count only with the button down, and the next press sets a new start_.
  if (x == start_.x && y == start_.y) return;
  dragging_ = false;
  left_ = start_.x;
  top_ = start_.y;
  right_ = x;
  bottom_ = y;
  exists_ = true;
  Normalise();
  InvalidateRect(Handle(), nullptr, FALSE);
}

QImage TCaptureDlg::SelectedPicture() const {
  if (!exists_) return {};
  // Leaves out the outline's own pixels: edges at 10 and 20 give columns 11 to 19, a width of 9.
  // Edges next to each other enclose nothing and give a null image.
  const QRect inside(left_ + 1, top_ + 1, right_ - left_ - 1, bottom_ - top_ - 1);
  if (inside.width() <= 0 || inside.height() <= 0) return {};
  return screen_.copy(inside);
}

void TCaptureDlg::FormDblClick() {
  statPanel_->hide();
  InvalidateRect(Handle(), nullptr, FALSE);
  // Repaints at once, without the panel, before the dialogs below open.
  UpdateWindow(Handle());
  if (!exists_) return;
  const QImage picture = SelectedPicture();
  if (picture.isNull()) {
    ::MessageBox(Handle(), "内存不足，无法保存图片。  ", "错误", MB_ICONERROR | MB_TOPMOST);
    return;
  }
  const std::vector<PictureFormat> formats = WritableFormats();
  std::string target;
  std::string extension;
  // Asks again until the name is free or the user agrees to overwrite. Cancelling the dialog
  // returns without Finish, so the window and its selection stay.
  for (;;) {
    int chosen = 0;
    platform::FileDialogRequest request;
    request.owner = Handle();
    request.save = true;
    request.title = "保存图片";
    request.folder = ".";
    for (const PictureFormat& f : formats) request.filters.emplace_back(f.filter, f.pattern);
    request.chosenFilter = &chosen;
    const std::optional<std::string> name = platform::ShowFileDialog(request);
    if (!name || name->empty()) return;
    extension = formats[std::clamp<int>(chosen, 0, static_cast<int>(formats.size()) - 1)].extension;
    target = PictureFileName(*name, extension);
    // The test is on the name PictureFileName returned, the one that will be written, not on the
    // text the user typed.
    if (!platform::FileExists(target)) break;
    char question[600];
    std::snprintf(question, sizeof question, "文件 %s 已存在，覆盖吗？  ", target.c_str());
    // The old file stays until the new picture is whole.
    if (::MessageBox(Handle(), question, "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES) break;
  }
  // Either failure closes the window as cancelled after its message; IDOK is given only when the
  // picture was saved.
  switch (SavePicture(picture, target, extension)) {
    case PictureSaveResult::kSaved:
      return Finish(IDOK);
    case PictureSaveResult::kCannotWrite:
      ::MessageBox(Handle(), "无法写入文件，保存图片失败。  ", "提示", MB_ICONERROR | MB_TOPMOST);
      return Finish(IDCANCEL);
    case PictureSaveResult::kConvertFailed:
      ::MessageBox(Handle(), "保存图片失败。  ", "提示", MB_ICONERROR | MB_TOPMOST);
      return Finish(IDCANCEL);
  }
}

LRESULT TCaptureDlg::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // the picture covers every pixel
    case WM_PAINT:
      FormPaint();
      // FormPaint does not clear the update region; without this call WM_PAINT would keep coming.
      ValidateRect(Handle(), nullptr);
      return 0;
    case WM_KEYDOWN:
      FormKeyDown(static_cast<int>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      FormMouseDown(msg == WM_LBUTTONDOWN, PointX(lParam), PointY(lParam));
      return 0;
    case WM_MOUSEMOVE:
      FormMouseMove((wParam & MK_LBUTTON) != 0, PointX(lParam), PointY(lParam));
      return 0;
    case WM_LBUTTONUP:
      FormMouseUp(true, PointX(lParam), PointY(lParam));
      return 0;
    // The second press of a double click arrives as this message in place of WM_LBUTTONDOWN, so
    // FormMouseDown sees only the first.
    case WM_LBUTTONDBLCLK:
      FormDblClick();
      return 0;
    default:
      return TForm::WndProc(msg, wParam, lParam);
  }
}
