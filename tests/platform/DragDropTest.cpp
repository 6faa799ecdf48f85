/*
 * Drives DoDragDrop with scripted cursor positions and checks which calls reach the registered
 * target and which effect comes back. Small panes supply the window handles, the target logs what
 * it hears, and the test driver moves the cursor through the points. A script has to be queued
 * before the DoDragDrop that should use it; a drag without one is expected to end with
 * DROPEFFECT_NONE.
 */
#include "platform/dragdrop/DragDrop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/TestDriver.h"
#include "platform/windows/WinApi.h"

namespace {

class Pane : public platform::Window {
 public:
  Pane(HWND parent, RECT r) {
    platform::WindowParams params;
    params.parent = parent;
    params.x = r.left;
    params.y = r.top;
    params.width = r.right - r.left;
    params.height = r.bottom - r.top;
    params.style = WS_VISIBLE;
    CreateHandle(params);
  }
  ~Pane() override { DestroyHandle(); }
};

// A quote list that takes instruments as "folder,code" text.
class InstrumentTarget : public platform::DropTarget {
 public:
  DWORD DragEnter(const platform::DragData& data, POINT, DWORD, DWORD allowed) override {
    log.push_back("enter");
    // DragOver is not given the data, so the decision made here is kept in accepts_ for the rest
    // of the hover.
    accepts_ = data.Find("CF_TEXT") != nullptr;
    // Masking with the source's effects makes the refusal fall out of the arithmetic: a move-only
    // source gives COPY & MOVE = 1 & 2 = 0, which is DROPEFFECT_NONE.
    return accepts_ ? DROPEFFECT_COPY & allowed : DROPEFFECT_NONE;
  }
  DWORD DragOver(POINT, DWORD, DWORD allowed) override { return accepts_ ? DROPEFFECT_COPY & allowed : 0; }
  void DragLeave() override { log.push_back("leave"); }
  DWORD Drop(const platform::DragData& data, POINT point, DWORD, DWORD) override {
    // Find is dereferenced unchecked, so Drop may only follow a DragEnter that accepted the data.
    log.push_back("drop " + *data.Find("CF_TEXT"));
    dropPoint = point;
    return DROPEFFECT_COPY;
  }
  std::vector<std::string> log;
  POINT dropPoint{};

 private:
  bool accepts_ = false;
};

TEST(DragDrop, AnInstrumentIsDraggedFromOneWindowAndDroppedOnAnother) {
  platform::TestDriver driver;
  Pane quotes(0, RECT{0, 0, 200, 100});   // the source list
  Pane chart(0, RECT{300, 0, 500, 100});  // a chart window beside it
  // Placed relative to the chart, so it covers screen x 310 to 360 and y 10 to 40, and the
  // scripted point (320, 20) falls on it.
  Pane inner(chart.Handle(), RECT{10, 10, 60, 40});
  InstrumentTarget target;
  ASSERT_TRUE(RegisterDragDrop(chart.Handle(), &target));
  EXPECT_FALSE(RegisterDragDrop(chart.Handle(), &target));

  platform::DragData data;
  data.formats["CF_TEXT"] = "SHFE,cu2501";
  // Over the list, into the chart's child (its parent's target answers), then dropped.
  driver.Drags().Script({POINT{50, 50}, POINT{320, 20}, POINT{400, 60}});
  // 99 is not an effect this drag can return, so the check below proves that the call wrote its
  // result.
  DWORD effect = 99;
  ASSERT_TRUE(DoDragDrop(data, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect));
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(target.log, (std::vector<std::string>{"enter", "drop SHFE,cu2501"}));
  // The point arrives in screen coordinates; relative to the chart it would be x = 100.
  EXPECT_EQ(target.dropPoint.x, 400);
  ASSERT_EQ(driver.Drags().Drags().size(), 1u);
  EXPECT_EQ(driver.Drags().Drags()[0].effects, (std::vector<DWORD>{DROPEFFECT_NONE, DROPEFFECT_COPY, DROPEFFECT_COPY}));

  // Cancelled over the chart: it hears the leave, nothing is dropped.
  target.log.clear();
  driver.Drags().Script({POINT{400, 60}}, /*drop=*/false);
  ASSERT_TRUE(DoDragDrop(data, DROPEFFECT_COPY, &effect));
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(target.log, (std::vector<std::string>{"enter", "leave"}));

  // Data the target does not take, and a move it does not allow: refused.
  target.log.clear();
  platform::DragData other;
  other.formats["CF_HDROP"] = "x";
  driver.Drags().Script({POINT{400, 60}});
  DoDragDrop(other, DROPEFFECT_COPY, &effect);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(target.log, (std::vector<std::string>{"enter", "leave"}));
  driver.Drags().Script({POINT{400, 60}});
  DoDragDrop(data, DROPEFFECT_MOVE, &effect);
  EXPECT_EQ(effect, DROPEFFECT_NONE);

  // A revoked or destroyed window takes nothing; unscripted drags cancel.
  EXPECT_TRUE(RevokeDragDrop(chart.Handle()));
  driver.Drags().Script({POINT{400, 60}});
  DoDragDrop(data, DROPEFFECT_COPY, &effect);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  DoDragDrop(data, DROPEFFECT_COPY, &effect);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
}

TEST(DragDrop, TargetsOfDestroyedWindowsAreNeverCalled) {
  platform::TestDriver driver;
  InstrumentTarget target;
  HWND gone = 0;
  {
    // The pane's destructor destroys the window while the target is still registered, as nothing
    // here calls RevokeDragDrop.
    Pane chart(0, RECT{0, 0, 100, 100});
    gone = chart.Handle();
    ASSERT_TRUE(RegisterDragDrop(gone, &target));
  }
  platform::DragData data;
  data.formats["CF_TEXT"] = "a,b";
  driver.Drags().Script({POINT{50, 50}});
  DWORD effect = 0;
  DoDragDrop(data, DROPEFFECT_COPY, &effect);
  EXPECT_TRUE(target.log.empty());
  EXPECT_FALSE(RegisterDragDrop(gone, &target));
}

}  // namespace
