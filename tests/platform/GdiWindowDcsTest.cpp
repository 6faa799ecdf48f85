#include "platform/painting/GdiWindowDcs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/painting/Gdi.h"
#include "platform/painting/GdiExtended.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/EWnd.h"
#include "platform/windows/TForm.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"

namespace {

// A shown 100 x 80 form painted through window DCs, with a 30 x 15 child at (10, 20).
class GdiWindowDcs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::EnsureQtApplication(); }
  void SetUp() override {
    platform::UseGdiWindowDcs();
    form.resize(100, 80);
    form.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(form.Canvas().width(), 100);
    ASSERT_TRUE(child.Create(0, WS_CHILD | WS_VISIBLE, 10, 20, 30, 15, form.Handle()));
  }

  platform::TestDriver driver;
  platform::TForm form;  // made after the suite's Qt application
  EWnd child;
};

TEST_F(GdiWindowDcs, ChildWindowsPaintTheirOwnAreaOfTheFormsImage) {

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

// A memory DC painting through a bitmap over a window's pixels draws into the
// window's image in place, within the bitmap's size; a bitmap larger than the
// window's area, or over a memory DC's pixels, is refused.
TEST_F(GdiWindowDcs, ABitmapOverAWindowsPixelsPaintsTheWindowInPlace) {
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  const RECT everything{-50, -50, 500, 500};
  struct Case {
    HWND window;
    POINT origin;
    SIZE area;  // the window's
    int width, height;
  };
  for (const Case& c :
       {Case{form.Handle(), {0, 0}, {100, 80}, 60, 50}, Case{child.m_hWnd, {10, 20}, {30, 15}, 30, 15}}) {
    HDC window = GetDC(c.window);
    EXPECT_EQ(CreateBitmapOverDcPixels(window, c.area.cx + 1, c.height), nullptr) << "wider than the window";
    EXPECT_EQ(CreateBitmapOverDcPixels(window, c.width, c.area.cy + 1), nullptr) << "taller than the window";
    HBITMAP over = CreateBitmapOverDcPixels(window, c.width, c.height);
    ASSERT_NE(over, nullptr);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, over);
    EXPECT_EQ(CreateBitmapOverDcPixels(memory, 1, 1), nullptr) << "a memory DC's pixels are its bitmap's";
    FillRect(memory, &everything, blue);
    SetPixel(memory, 0, 0, RGB(255, 0, 0));
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(over);
    ReleaseDC(c.window, window);
    const QImage& canvas = form.Canvas();
    const int x = c.origin.x, y = c.origin.y;
    EXPECT_EQ(canvas.pixel(x, y), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(x + c.width - 1, y + c.height - 1), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.pixel(x + c.width, y), qRgb(255, 255, 255)) << "nothing right of the bitmap";
    EXPECT_EQ(canvas.pixel(x, y + c.height), qRgb(255, 255, 255)) << "nothing below it";
    // The next case starts from a white form again.
    HDC whole = GetDC(form.Handle());
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(whole, &everything, white);
    DeleteObject(white);
    ReleaseDC(form.Handle(), whole);
  }
  DeleteObject(blue);
}

}  // namespace
