// The control gallery: one window with every control of the set, and every
// look and state of the self-painted ones, written to controls_gallery.png
// in the test's working folder so a reviewer can see the set at a glance.
#include <QDir>
#include <QHeaderView>

#include "ControlsFixture.h"
#include "controls/ButtonPainter.h"
#include "controls/CheckPainter.h"
#include "controls/EToolTip.h"
#include "controls/KaloScrollBar.h"
#include "controls/MsgDrawGrid.h"
#include "controls/OwnerDrawPanel.h"
#include "controls/PaintKit.h"
#include "controls/SpinPainter.h"
#include "controls/XPButton.h"
#include "controls/XPCheckBox.h"
#include "controls/XPColours.h"
#include "controls/XPComboBox.h"
#include "controls/XPDateTimePicker.h"
#include "controls/XPEdit.h"
#include "controls/XPListBox.h"
#include "controls/XPListView.h"
#include "controls/XPPushRadioButton.h"
#include "controls/XPRadioButton.h"
#include "controls/XPStringGrid.h"
#include "controls/XPTreeView.h"
#include "controls/XPUpDown.h"
#include "platform/text/GbkQt.h"

namespace controls {
namespace {

using testing::ControlsTest;

// Every look of the self-painted members, side by side, painted by their painters.
void PaintLooks(HDC dc, int w, int h) {
  Fill(dc, 0, 0, w, h, RGB(236, 233, 216));
  const ButtonLook looks[] = {ButtonLook::kNormal, ButtonLook::kDefault, ButtonLook::kHot, ButtonLook::kPressed,
                              ButtonLook::kDisabled};
  // Each look takes a 90-pixel column. The wider button is 84 pixels, so 6 stay free, and the five
  // columns end at 4 + 5 * 90 = 454.
  int x = 4;
  for (ButtonLook look : looks) {
    for (QSize size : {QSize(65, 22), QSize(84, 34)}) {
      QImage image(size, QImage::Format_RGB32);
      {
        // The inner block closes the painting context before another is opened on the same image
        // to copy from.
        platform::Dc inner(image);
        PaintButtonBody(&inner, size.width(), size.height(), look, RGB(236, 233, 216));
        PaintButtonCorners(&inner, size.width(), size.height(), look, RGB(236, 233, 216));
      }
      platform::Dc source(image);
      // The height picks the row: 22-pixel buttons go at y 4 and 34-pixel ones at y 30. The lower
      // row ends at 64, clear of the marks at 72.
      BitBlt(dc, x, size.height() == 22 ? 4 : 30, size.width(), size.height(), &source, 0, 0, SRCCOPY);
    }
    x += 90;
  }
  const MarkLook marks[] = {MarkLook::kNormal, MarkLook::kHot, MarkLook::kPressed, MarkLook::kDisabled};
  x = 4;
  for (MarkLook look : marks) {
    for (bool checked : {false, true}) {
      QImage image(18, 17, QImage::Format_RGB32);
      // A new QImage holds undefined pixels, so whatever the mark leaves unpainted needs this
      // background.
      image.fill(qRgb(236, 233, 216));
      {
        platform::Dc inner(image);
        PaintCheckBoxMark(&inner, 17, look);
        // The tick goes on after its box, which would otherwise cover it. Its last argument is
        // false just for the disabled look.
        if (checked) PaintCheckMark(&inner, 17, look != MarkLook::kDisabled);
      }
      platform::Dc source(image);
      BitBlt(dc, x, 72, 18, 17, &source, 0, 0, SRCCOPY);
      // The image is used twice: this wipes the check box before the radio mark is painted. The
      // copy below goes through the context opened above, so it relies on that context reading the
      // image's present pixels.
      image.fill(qRgb(236, 233, 216));
      {
        platform::Dc inner(image);
        PaintRadioMark(&inner, 17, look);
        if (checked) PaintRadioDot(&inner, 17, look != MarkLook::kDisabled);
      }
      BitBlt(dc, x, 94, 18, 17, &source, 0, 0, SRCCOPY);
      // Four looks, unchecked and checked, make eight cells. The last starts at 4 + 7 * 24 = 172
      // and ends at 190, before the drop buttons at 210.
      x += 24;
    }
  }
  x = 210;
  for (DropState state : {DropState::kNormal, DropState::kHot, DropState::kPressed}) {
    QImage image(40, 21, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    {
      platform::Dc inner(image);
      // The button is 15 by 15 inside the 40 by 21 image, leaving 3 pixels above and below and 2
      // at the right.
      PaintComboDropButton(&inner, RECT{23, 3, 38, 18}, 21, state, RGB(255, 255, 255));
    }
    platform::Dc source(image);
    BitBlt(dc, x, 72, 40, 21, &source, 0, 0, SRCCOPY);
    x += 46;
  }
  x = 360;
  for (int state = 0; state <= 4; ++state) {
    QImage image(15, 21, QImage::Format_RGB32);
    {
      platform::Dc inner(image);
      PaintUpDown(&inner, 15, 21, state);
    }
    platform::Dc source(image);
    BitBlt(dc, x, 72, 15, 21, &source, 0, 0, SRCCOPY);
    x += 20;
  }
}

TEST_F(ControlsTest, GalleryWritesOnePictureOfTheWholeSet) {
  form().resize(760, 560);
  // The lowest marks end at 94 + 17 = 111, so a height of 118 holds every row of looks. The
  // controls below start at 126.
  auto* looks = make<TOwnerDrawPanel>(0, 0, 760, 118);
  looks->OnDraw = [](TObject*, HDC dc, RECT* rect) { PaintLooks(dc, rect->right, rect->bottom); };
  looks->Repaint();

  auto* ok = make<TXPButton>(8, 126, 75, 23);
  ok->setText("确定");
  ok->setDefault(true);
  make<TXPButton>(90, 126, 75, 23)->setText("取消");
  auto* off = make<TXPButton>(172, 126, 75, 23);
  off->setText("禁用");
  off->setEnabled(false);
  auto* page1 = make<TXPPushRadioButton>(254, 126, 75, 23);
  page1->setText("持仓");
  page1->setChecked(true);
  make<TXPPushRadioButton>(336, 126, 75, 23)->setText("套利");
  auto* check = make<TXPCheckBox>(8, 158, 120, 17);
  check->setText("价格上限");
  check->setChecked(true);
  make<TXPCheckBox>(130, 158, 120, 17)->setText("价格下限");
  auto* radio = make<TXPRadioButton>(260, 158, 100, 17);
  radio->setText("上海信息");
  radio->setChecked(true);
  make<TXPRadioButton>(370, 158, 100, 17)->setText("深圳信息");

  make<TXPEdit>(8, 186, 120, 21)->setText("edit");
  auto* price = make<TXPPriceEdit>(136, 186, 90, 21);
  price->setText(QString::fromUtf8("对手价"));
  // It starts at 136 + 90 = 226, flush with the price edit's right edge.
  make<TXPUpDown>(226, 186, 15, 21);
  auto* combo = make<TXPComboBox>(250, 186, 120, 21);
  combo->addItems({"IF2412", "IC2412"});
  make<TXPMemo>(380, 186, 180, 60)->setPlainText("memo\nline 2");
  make<TXPRichEdit>(570, 186, 180, 60)->setPlainText("rich edit");

  auto* listBox = make<TXPListBox>(8, 256, 120, 100);
  listBox->addItems({"one", "two", "three"});
  auto* checks = make<TXPCheckListBox>(136, 256, 120, 100);
  checks->AddItem("日线", 1, true);
  checks->AddItem("周线", 2);
  auto* view = make<TXPListView>(264, 256, 240, 100);
  view->UseFlatHeader();
  view->setHeaderLabels({"合约", "买卖", "数量"});
  // The item belongs to the view given as its parent, which deletes it.
  new QTreeWidgetItem(view, QStringList{"IF2412", "买", "1"});
  auto* tree = make<TXPTreeView>(512, 256, 240, 100);
  auto* root = new QTreeWidgetItem(tree, QStringList{"指标"});
  new QTreeWidgetItem(root, QStringList{"MACD"});
  // This expands the items present now, so it has to follow the child's creation.
  tree->expandAll();

  auto* grid = make<TXPStringGrid>(8, 366, 300, 120);
  grid->setRowCount(4);
  grid->setColumnCount(4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) grid->SetCell(c, r, QString("%1,%2").arg(c).arg(r));
  // Here the row comes first, while SetCell above takes the column first.
  grid->setCurrentCell(2, 2);
  auto* quotes = make<TMsgDrawGrid>(316, 366, 240, 120);
  quotes->setRowCount(5);
  quotes->setColumnCount(3);
  auto* plain = make<TOwnerDrawPanel>(564, 366, 188, 120);
  // With no OnDraw set, the panel shows this plain colour.
  plain->SetColor(RGB(0, 0, 0));

  make<TXPDateTimePicker>(8, 496, 120, 21)->SetText("2024-12-18");
  auto* stockBar = make<TKaloScrollBar>(136, 498, 200, 17);
  stockBar->setRange(0, 100);
  stockBar->setPageStep(20);
  stockBar->setValue(30);
  auto* drawnBar = make<TKaloScrollBar>(344, 498, 200, 17);
  drawnBar->setRange(0, 100);
  drawnBar->setValue(60);
  // An owner's own look: a flat track with a thumb at the position.
  drawnBar->OnDraw = [drawnBar](TObject*, HDC dc, RECT* rect) {
    Fill(dc, *rect, kFaceNormal);
    Frame(dc, rect->left, rect->top, rect->right, rect->bottom, kFrameColour);
    // The thumb is 40 wide, so its left edge travels over the rest: 200 - 40 = 160.
    const int span = rect->right - 40;
    // Multiplying before dividing keeps the integer result exact enough: 160 * 60 / 100 = 96, a
    // thumb from 96 to 136. An empty range would divide by zero, so it puts the thumb at 0.
    const int x = drawnBar->maximum() > 0 ? span * drawnBar->value() / drawnBar->maximum() : 0;
    Box(dc, x, 0, x + 40, rect->bottom, kEdgePressed, kFacePressed);
  };
  drawnBar->Repaint();

  EToolTip tip(formHandle());
  settle();
  driver().ProcessPending();
  // The named string keeps the GBK bytes alive while ShowAt reads them through c_str().
  const std::string tipText = platform::GbkFromQString(QString::fromUtf8("提示\r\n第二行"));
  tip.ShowAt(POINT{600, 500}, tipText.c_str(), 0);
  // The tooltip has to be painted before its pixels are read from the canvas below.
  driver().ProcessPending();

  QImage picture = form().grab().toImage();
  // The tooltip is a plain child window: it paints into the form's canvas.
  {
    RECT r{};
    GetClientRect(tip.m_hWnd, &r);
    const QImage& canvas = form().Canvas();
    // The offset 600, 500 must match the point given to ShowAt. From there the picture has room
    // for a tooltip of up to 160 by 60 pixels.
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x) picture.setPixel(600 + x, 500 + y, canvas.pixel(600 + x, 500 + y));
  }
  ASSERT_FALSE(picture.isNull());
  // The size is in device pixels, so a display scale other than 1 fails here too.
  EXPECT_EQ(picture.size(), QSize(760, 560));
  const QString path = QDir::current().filePath("controls_gallery.png");
  // No pixels are compared with a stored picture: the test checks the size and that the file could
  // be written. The format follows from the .png ending.
  EXPECT_TRUE(picture.save(path)) << path.toStdString();
}

}  // namespace
}  // namespace controls
