// Shared set-up of the control tests: the Qt application (offscreen), the
// platform's fake loop, and a form whose background is a known colour, so the
// rim colours the controls derive from it are known too.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPalette>
#include <memory>

#include "platform/painting/GdiWindowDcs.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/TForm.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinApi.h"

namespace controls::testing {

// The parent colour of the tests: the dialog face most forms use.
inline constexpr QRgb kFormFace = qRgb(236, 233, 216);

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    driver_ = std::make_unique<platform::TestDriver>();
    platform::UseGdiWindowDcs();
    form_ = std::make_unique<platform::TForm>();
    QPalette palette = form_->palette();
    palette.setColor(QPalette::Window, QColor(kFormFace));
    palette.setColor(QPalette::Button, QColor(kFormFace));
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::black);
    form_->setPalette(palette);
    form_->resize(400, 300);
    form_->show();  // Qt delivers moves and resizes of children only to shown windows
  }
  void TearDown() override {
    form_.reset();
    driver_->ProcessPending();
    driver_.reset();
  }

  platform::TestDriver& driver() { return *driver_; }
  platform::TForm& form() { return *form_; }
  HWND formHandle() { return form_->Handle(); }
  // Mouse input at a point of the form, handled at once.
  void mouse(UINT msg, int x, int y) {
    driver_->Mouse(msg, formHandle(), x, y);
    driver_->ProcessPending();
  }
  // A control placed on the shown form.
  template <class Control>
  Control* make(int x, int y, int w, int h) {
    auto* control = new Control(form_.get());
    control->setGeometry(x, y, w, h);
    control->show();
    return control;
  }
  // Lets Qt finish the layouts and scroll ranges it computes lazily.
  void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  // A move with the left button held, routed as real input is (the driver's
  // own moves carry no button).
  void drag(int x, int y) {
    platform::MouseState::Instance().Route(formHandle(), WM_MOUSEMOVE, MK_LBUTTON, x, y);
    driver_->ProcessPending();
  }

 private:
  std::unique_ptr<platform::TestDriver> driver_;
  std::unique_ptr<platform::TForm> form_;
};

inline QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
inline QRgb Rgb(int r, int g, int b) { return qRgb(r, g, b) & 0xFFFFFF; }

// Compares a picture with a committed golden image under tests/controls/data;
// with KALO_UPDATE_GOLDEN set it writes the golden image instead.
::testing::AssertionResult MatchesGolden(const QImage& picture, const char* name);

}  // namespace controls::testing
