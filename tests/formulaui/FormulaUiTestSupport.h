// Shared set-up of the formula dialog tests: an install tree whose bin/ is
// the working folder, Qt, the platform's fake loop (which answers every box
// and modal dialog from a script), a small indicator manager, and a window
// standing in for the main window that records UM_INDICATOR_CHANGED.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../formula/IndexStoreTestSupport.h"
#include "TempInstallTree.h"
#include "formula/FormulaCompiler.h"
#include "formula/VxIndexManager.h"
#include "platform/qt/QtApplication.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/TForm.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/Window.h"

namespace formulaui_test {

using platform::GBK;

inline QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// A definition compiled as the stores compile it, named and described in UTF-8.
inline std::unique_ptr<CVxIndex> MakeDefinition(const char* nameUtf8, const char* formula, std::uint32_t flags = 0,
                                                const char* descriptionUtf8 = "") {
  auto d = index_test::Def(GBK(nameUtf8).c_str(), formula, flags);
  std::strncpy(d->description, GBK(descriptionUtf8).c_str(), sizeof d->description - 1);
  return d;
}

inline void AddParam(CVxIndex& d, const char* name, double min, double max, double def) {
  d.AddParam(index_test::Param(name, min, max, def));
}

// The main window as the dialogs see it: records each UM_INDICATOR_CHANGED
// with the name it carries and whether the manager still held that name.
class FrameStandIn : public platform::Window {
 public:
  explicit FrameStandIn(const CVxIndexManager& manager) : manager_(manager) { CreateHandle(platform::WindowParams{}); }
  ~FrameStandIn() override { DestroyHandle(); }
  struct Notice {
    std::string name;
    bool stillDefined;
  };
  std::vector<Notice> notices;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == 2125) {
      const char* name = reinterpret_cast<const char*>(wParam);
      notices.push_back({std::string(name, strnlen(name, 16)), manager_.FindIndex(name) != nullptr});
    }
    return platform::Window::WndProc(msg, wParam, lParam);
  }

 private:
  const CVxIndexManager& manager_;
};

class FormulaUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    driver_ = std::make_unique<platform::TestDriver>();
  }
  void TearDown() override {
    driver_->ProcessPending();
    driver_.reset();
  }
  platform::TestDriver& driver() { return *driver_; }
  platform::ScriptedDialogs& dialogs() { return driver_->Dialogs(); }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& b : driver_->Dialogs().Boxes()) texts.push_back(b.text);
    return texts;
  }
  // Answers the next modal dialog of that form with `result`, running `act`
  // on the form while it is "open".
  template <class Form, class Act>
  void Answer(const char* name, int result, Act act) {
    dialogs().AnswerDialog(name, result, [act](const platform::ModalDialogCall& call) {
      auto* form = dynamic_cast<Form*>(static_cast<platform::TForm*>(call.dialog));
      ASSERT_NE(form, nullptr);
      act(*form);
    });
  }

  fixtures::TempInstallTree tree_;
  std::unique_ptr<platform::TestDriver> driver_;
};

// Pixels of a region that differ from its background.
inline int Ink(const QImage& image, const QRect& region, QRgb background) {
  int ink = 0;
  for (int y = std::max(region.top(), 0); y <= std::min(region.bottom(), image.height() - 1); ++y)
    for (int x = std::max(region.left(), 0); x <= std::min(region.right(), image.width() - 1); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) ++ink;
  return ink;
}

}  // namespace formulaui_test
