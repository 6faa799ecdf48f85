#include "platform/painting/GdiWindowDcs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/painting/Gdi.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/EWnd.h"
#include "platform/windows/TForm.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinApi.h"

namespace {

TEST(GdiWindowDcs, ChildWindowsPaintTheirOwnAreaOfTheFormsImage) {
  platform::EnsureQtApplication();
  platform::TestDriver driver;
  platform::UseGdiWindowDcs();
  platform::TForm form;
  form.resize(100, 80);
  form.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(form.Canvas().width(), 100);
  EWnd child;
  ASSERT_TRUE(child.Create(0, WS_CHILD | WS_VISIBLE, 10, 20, 30, 15, form.Handle()));

  HDC dc = child.GetDC();
  ASSERT_NE(dc, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT everything{-50, -50, 500, 500};
  FillRect(dc, &everything, red);
  SetPixel(dc, 0, 0, RGB(0, 0, 255));
  child.ReleaseDC(dc);
  DeleteObject(red);

  const QImage& canvas = form.Canvas();
  EXPECT_EQ(canvas.pixel(10, 20), qRgb(0, 0, 255)) << "the child's origin";
  EXPECT_EQ(canvas.pixel(39, 34), qRgb(255, 0, 0));
  for (QPoint outside : {QPoint(9, 20), QPoint(40, 20), QPoint(10, 19), QPoint(10, 35)}) {
    EXPECT_EQ(canvas.pixel(outside), qRgb(255, 255, 255)) << outside.x() << "," << outside.y();
  }

  // Measuring needs no window at all.
  const SIZE extent = child.TextExtent("88", nullptr, nullptr);
  EXPECT_GT(extent.cx, 0);
  EXPECT_GT(extent.cy, 0);
}

}  // namespace
