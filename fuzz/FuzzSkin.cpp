// A skin folder: skin.ini (colours and sizes) and its pictures, read for the
// main window (LoadFrameSkin) and the menu bar (LoadMenuBarSkin), then the
// tool bar laid out and painted in both layouts with every button hot and
// pressed, and the status bar's background built. Input: [picture] then
// parts [length u16][bytes]: skin.ini, then the picture the first byte
// names (toolbar, leftbottom, rightbottom, or the menu bar's pictures).
#include <QApplication>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzParts.h"
#include "app/bars/ToolBar.h"
#include "app/skin/FrameSkin.h"
#include "controls/EMenuBar.h"
#include "platform/files/SaveFile.h"
#include "platform/qt/QtApplication.h"

namespace {

const char* const kPictures[] = {"toolbar.bmp",   "leftbottom.bmp",    "rightbottom.bmp",
                                 "lefttop.bmp",   "righttop.bmp",      "minnormal.bmp",
                                 "maxnormal.bmp", "restorenormal.bmp", "closenormal.bmp"};

const std::string& Folder() {
  static const std::string folder = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::EnsureQtApplication();
    return fuzzing::MakeFolder("skin");
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string& folder = Folder();
  for (const char* name : kPictures) std::remove((folder + "/" + name).c_str());
  std::size_t at = 1;
  platform::SaveFileContents(folder + "/skin.ini", std::string(fuzzing::TakePart(data, size, at)));
  while (at < size) {
    const std::string picture = kPictures[data[at++] % std::size(kPictures)];
    platform::SaveFileContents(folder + "/" + picture, std::string(fuzzing::TakePart(data, size, at)));
  }

  const app::FrameSkin skin = app::LoadFrameSkin(folder);
  controls::MenuBarSkin menu = controls::LoadMenuBarSkin(folder);
  controls::FreeMenuBarSkin(menu);
  for (int layout : {0, 1}) {
    app::ToolBarState state;
    state.layout = layout;
    state.lineTool = state.chartTools = true;
    const std::vector<QRect> rects = app::LayOutToolButtons(state, skin);
    const int thickness = std::clamp(app::ToolBarThickness(layout, skin), 1, 200);
    QImage bar(layout == 0 ? thickness : 1200, layout == 0 ? 900 : thickness, QImage::Format_RGB32);
    for (int button = -1; button < static_cast<int>(rects.size()); button += 7) {
      state.hot = button;
      state.pressed = button + 1;
      app::PaintToolBar(bar, state, skin, rects);
    }
  }
  app::BuildStatusBackground(skin.leftBottom, skin.rightBottom, 1000,
                             skin.statusBarHeight > 0 && skin.statusBarHeight < 200 ? skin.statusBarHeight : 24,
                             app::ToQColor(skin.statusCol));
  return 0;
}
