/*
 * Builds the drawing-tool palette and turns clicks on it into the chosen tool held by the host and
 * set on the active chart. Tags tie everything together: one number indexes the hints, the grid
 * cell, the icon and the button array. A tool click goes through BClick, which settles the button
 * states first, then tells the host, then the chart. The time-projection switch and the snap box
 * stand outside that group and have handlers of their own. Closing asks the host for its chosen
 * tool before telling it that the palette has closed.
 */
#include "kline/TLineToolBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <cmath>

#include "controls/XPCheckBox.h"
#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"
#include "platform/shell/DialogHost.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/Window.h"

namespace {

// A plain pointer with no ownership. The palette does not read it; it works with the host passed
// to its constructor.
LineToolHost* installedHost = nullptr;

constexpr int kCaption = 18;  // the caption strip above the buttons
constexpr int kButton = 25;   // a button's side
constexpr int kMargin = 4;    // left and right of the button grid
constexpr const char* kHints[kLineToolCount + 1] = {
    "",       "两点直线", "两点线段",     "平行线",   "正弦线",   "黄金分割线", "百分比线", "圆弧",
    "矩形",   "甘氏线",   "费波拉契周期", "周期线",   "速阻线",   "线形回归带", "回归通道", "文字",
    "上箭头", "下箭头",   "删除画线",     "全部删除", "右下箭头", "左下箭头",   "右上箭头", "左上箭头",
    "水平线", "垂直线",   "上45度",       "下45度",   "螺历",     "复杂百分比"};

std::string DefUi() { return UserFile("defui.ini"); }

// The grid cell of each tag, three to a row; 全部删除 takes two cells.
QRect ButtonRect(int tag) {
  // The wide 全部删除 button fills cells 18 and 19, so later tags move one cell on. Tag 19 sits in
  // column 0 of row 6 at x 4, y 170, 51 wide; tag 20 becomes cell 20, column 2 of the same row, at
  // x 54.
  int cell = tag - 1;
  if (tag > kDeleteAllLinesTool) ++cell;
  const int width = tag == kDeleteAllLinesTool ? 2 * kButton + 1 : kButton;
  return QRect(kMargin + (cell % 3) * kButton, kCaption + 2 + (cell / 3) * kButton, width, kButton);
}

// A small picture of what the tool draws.
QIcon ToolIcon(int tag) {
  QPixmap pixmap(19, 19);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(QColor(0, 0, 128), 1));
  auto levels = [&](std::initializer_list<int> ys) {
    for (int y : ys) p.drawLine(2, y, 16, y);
  };
  // The shape points up and is turned about the middle of the 19-pixel picture. Positive angles
  // turn clockwise, so 135 points down and to the right, -45 up and to the left.
  auto arrow = [&](double angle) {
    p.save();
    p.translate(9.5, 9.5);
    p.rotate(angle);
    QPolygon shape;
    shape << QPoint(0, -8) << QPoint(-5, -3) << QPoint(-2, -3) << QPoint(-2, 7) << QPoint(2, 7) << QPoint(2, -3)
          << QPoint(5, -3);
    p.drawPolygon(shape);
    p.restore();
  };
  switch (tag) {
    case 1:
      p.drawLine(0, 17, 18, 1);
      break;
    case 2:
      p.drawLine(3, 15, 15, 3);
      p.fillRect(2, 14, 3, 3, Qt::red);
      p.fillRect(14, 2, 3, 3, Qt::red);
      break;
    case 3:
      p.drawLine(1, 12, 12, 1);
      p.drawLine(6, 17, 17, 6);
      break;
    case 4: {
      QPainterPath path(QPointF(1, 9));
      // One full sine period over 16 pixels: x 1 gives y 9, x 5 the crest at y 3, x 13 the trough
      // at y 15.
      for (int x = 1; x <= 17; ++x) path.lineTo(x, 9 - 6 * std::sin((x - 1) * 3.14159 / 8));
      p.drawPath(path);
      break;
    }
    case 5:
      levels({2, 6, 9, 12, 16});
      break;
    case 6:
      levels({2, 6, 10, 14});
      break;
    case 7:
      // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the ellipse.
      p.drawArc(2, 4, 14, 20, 0, 180 * 16);
      break;
    case 8:
      p.drawRect(3, 4, 12, 10);
      break;
    case 9:
      for (int y : {1, 6, 11}) p.drawLine(1, 17, 17, y);
      p.drawLine(1, 17, 12, 1);
      break;
    case 10:
      for (int x : {2, 4, 6, 9, 14}) p.drawLine(x, 2, x, 16);
      break;
    case 11:
      for (int x : {2, 7, 12, 17}) p.drawLine(x, 2, x, 16);
      break;
    case 12:
      for (int y : {1, 7, 12}) p.drawLine(1, 17, 17, y);
      break;
    case 13:
      p.drawLine(1, 12, 17, 4);
      p.drawLine(1, 16, 17, 8);
      p.drawLine(1, 8, 17, 0);
      break;
    case 14:
      p.drawLine(1, 13, 12, 7);
      p.drawLine(1, 9, 12, 3);
      p.drawLine(12, 7, 17, 4);
      break;
    case 15:
      p.setFont(QFont("Tahoma", 10, QFont::Bold));
      p.drawText(QRect(0, 0, 19, 19), Qt::AlignCenter, "A");
      break;
    case 16:
      arrow(0);
      break;
    case 17:
      arrow(180);
      break;
    case kDeleteLineTool:
      p.setPen(QPen(Qt::red, 2));
      p.drawLine(4, 4, 14, 14);
      p.drawLine(14, 4, 4, 14);
      break;
    case 20:
      arrow(135);
      break;
    case 21:
      arrow(-135);
      break;
    case 22:
      arrow(45);
      break;
    case 23:
      arrow(-45);
      break;
    case 24:
      p.drawLine(1, 9, 17, 9);
      break;
    case 25:
      p.drawLine(9, 1, 9, 17);
      break;
    case 26:
      p.drawLine(2, 16, 16, 2);
      break;
    case 27:
      p.drawLine(2, 2, 16, 16);
      break;
    case 28:
      p.drawRect(2, 2, 14, 14);
      p.drawLine(2, 6, 16, 6);
      p.drawLine(9, 6, 9, 16);
      break;
    case 29:
      levels({2, 4, 6, 8, 10, 12, 14, 16});
      break;
    default:
      break;
  }
  return QIcon(pixmap);
}

}  // namespace

LineToolHost* CurrentLineToolHost() { return installedHost; }
void SetLineToolHost(LineToolHost* host) { installedHost = host; }

// Tags outside the range give an empty string, so callers need no null check.
const char* LineToolHint(int tag) { return tag >= 1 && tag <= kLineToolCount ? kHints[tag] : ""; }

// The buttons and the check box are children of this widget, so Qt deletes them with it and the
// destructor has nothing to do. The host is kept by reference and must outlive the palette.
TLineToolBox::TLineToolBox(QWidget* mainWindow, LineToolHost& host) : QWidget(mainWindow), host_(host) {
  setObjectName("TLineToolBox");
  QFont font(QString::fromUtf8("Tahoma"));
  font.setPixelSize(11);
  setFont(font);
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
  resize(kWidth, kHeight);
  for (int tag = 1; tag <= kLineToolCount; ++tag) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString("B%1").arg(tag));
    b->setToolTip(QString::fromUtf8(kHints[tag]));
    b->setAutoRaise(true);  // flat
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(ButtonRect(tag));
    b->setIconSize(QSize(19, 19));
    if (tag == kDeleteAllLinesTool) {
      b->setText(QString::fromUtf8("全部删除"));
      b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else {
      b->setIcon(ToolIcon(tag));
      b->setCheckable(true);
    }
    // The time-projection button gets its own handler because it toggles a table and must not
    // replace the chosen drawing tool.
    if (tag == kTimeProjectionTool)
      QObject::connect(b, &QToolButton::clicked, this, [this] { B28Click(); });
    else
      QObject::connect(b, &QToolButton::clicked, this, [this, tag] { BClick(tag); });
    buttons_[tag] = b;
  }
  XPCheckBox1 = new controls::TXPCheckBox(this);
  XPCheckBox1->setText(QString::fromUtf8("自动吸附"));
  XPCheckBox1->setObjectName("XPCheckBox1");
  XPCheckBox1->setFocusPolicy(Qt::NoFocus);
  XPCheckBox1->setGeometry(kMargin, kHeight - 22, kWidth - 2 * kMargin, 18);
  // Without a LineSnap entry snapping is on. Writing hangs on clicked, which setChecked does not
  // emit, so loading the state does not write the file back.
  XPCheckBox1->setChecked(mkt::ProfileInt(DefUi(), "UI", "LineSnap", 1) != 0);
  QObject::connect(XPCheckBox1, &QCheckBox::clicked, this, [this] { XPCheckBox1Click(); });
}

TLineToolBox::~TLineToolBox() = default;

QToolButton* TLineToolBox::Button(int tag) const { return tag >= 1 && tag <= kLineToolCount ? buttons_[tag] : nullptr; }

bool TLineToolBox::ButtonDown(int tag) const {
  QToolButton* b = Button(tag);
  return b != nullptr && b->isChecked();
}

// Tags without a button and the uncheckable 全部删除 are ignored. setChecked does not emit clicked, so
// changing states here cannot re-enter BClick.
void TLineToolBox::SetButtonDown(int tag, bool down) {
  QToolButton* b = Button(tag);
  if (b == nullptr || !b->isCheckable()) return;
  b->setChecked(down);
  // One tool at a time: the drawing tools form a group that may be all up.
  if (down && tag != kTimeProjectionTool)
    for (int other = 1; other <= kLineToolCount; ++other)
      if (other != tag && other != kTimeProjectionTool && buttons_[other]->isCheckable())
        buttons_[other]->setChecked(false);
}

bool TLineToolBox::Snap() const { return XPCheckBox1->isChecked(); }

// Changes only the button; the host's chosen tool is left as it is.
void TLineToolBox::ReleaseToolButton() {
  const int tool = host_.ChosenTool();
  if (tool != kNoDrawTool) SetButtonDown(tool, false);
}

void TLineToolBox::BClick(int tag) {
  if (tag == kDeleteAllLinesTool) {
    // Acts on the active K-line chart only; the chosen tool stays.
    DrawToolTarget* chart = host_.ActiveChart();
    if (chart == nullptr) return;
    auto* owner = dynamic_cast<platform::Window*>(parentWidget());
    if (::MessageBox(owner != nullptr ? owner->Handle() : 0, "删除所有的自画线吗？  ", "确认",
                     MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES)
      chart->DeleteAllLines();
    return;
  }
  // Qt has already flipped the checkable button when clicked arrives, so this reads the new state.
  // Clicking the tool that is down therefore yields kNoDrawTool.
  const bool down = ButtonDown(tag);
  // The tag's own state is already right; the call is made for its other effect, raising the rest
  // of the group.
  SetButtonDown(tag, down);
  const int tool = down ? tag : kNoDrawTool;
  // The host learns the tool even when no chart is active.
  host_.SetChosenTool(tool);
  if (DrawToolTarget* chart = host_.ActiveChart()) chart->SetDrawTool(tool);
}

void TLineToolBox::B28Click() {
  if (DrawToolTarget* chart = host_.ActiveChart()) chart->SetTimeProjection(ButtonDown(kTimeProjectionTool));
}

void TLineToolBox::XPCheckBox1Click() {
  mkt::WriteProfileString(DefUi(), "UI", "LineSnap", XPCheckBox1->isChecked() ? "1" : "0");
}

void TLineToolBox::FormClose() {
  hide();
  ReleaseToolButton();
  host_.PaletteClosed();
  host_.ForEachChart([](DrawToolTarget& chart) { chart.SetLineToolsChecked(false); });
}

// A 12-pixel square in the caption's right end, at x 67, y 3 for the palette's own width. Painting
// and hit testing both use it, so the cross and its click area move together.
QRect TLineToolBox::CloseBox() const { return QRect(width() - kCaption + 2, 3, kCaption - 6, kCaption - 6); }

void TLineToolBox::paintEvent(QPaintEvent* e) {
  QWidget::paintEvent(e);
  QPainter p(this);
  p.setPen(palette().color(QPalette::Dark));
  // An outline drawn with a one-pixel pen reaches one pixel past the given width and height, hence
  // the minus one.
  p.drawRect(0, 0, width() - 1, height() - 1);
  p.fillRect(1, 1, width() - 2, kCaption - 1, QColor(0x0A, 0x24, 0x6A));
  p.setPen(Qt::white);
  p.drawText(QRect(4, 1, width() - kCaption - 4, kCaption - 1), Qt::AlignVCenter | Qt::AlignLeft,
             QString::fromUtf8("画线"));
  const QRect box = CloseBox();
  p.drawLine(box.topLeft(), box.bottomRight());
  p.drawLine(box.topRight(), box.bottomLeft());
}

void TLineToolBox::mousePressEvent(QMouseEvent* e) {
  // Closes on the press, not the release, with two pixels of slack around the cross. The base
  // handler is not called, so the press stays accepted and is not passed on to the main window.
  if (e->button() == Qt::LeftButton && CloseBox().adjusted(-2, -2, 2, 2).contains(e->position().toPoint())) FormClose();
}
