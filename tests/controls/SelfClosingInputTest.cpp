// Input whose handler closes the control's own window (Enter on a list that
// a chart replaces) arrives as the window system delivers it: as a Qt key
// event of the widget, which becomes several messages (the key, then the
// typed character). Once the control is gone, none of the rest may reach it;
// a control that lives on gets them all.
#include <QCoreApplication>
#include <QKeyEvent>
#include <functional>
#include <utility>
#include <vector>

#include "ControlsFixture.h"
#include "controls/MsgDrawGrid.h"

namespace controls::testing {
namespace {

// A grid that records its key messages and destroys itself on one of them.
class ClosingGrid : public TMsgDrawGrid {
 public:
  using TMsgDrawGrid::TMsgDrawGrid;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_KEYDOWN || msg == WM_CHAR) {
      seen->push_back({msg, wParam});
      if (msg == closeOn.first && wParam == closeOn.second) {
        delete this;
        return 0;
      }
    }
    return TMsgDrawGrid::WndProc(msg, wParam, lParam);
  }
  std::pair<UINT, WPARAM> closeOn{0, 0};
  std::vector<std::pair<UINT, WPARAM>>* seen = nullptr;
};

class SelfClosingInputTest : public ControlsTest {};

TEST_F(SelfClosingInputTest, MessagesOfAKeyStopWhenTheControlIsGone) {
  using Seen = std::vector<std::pair<UINT, WPARAM>>;
  struct Case {
    Qt::Key key;
    const char* text;
    std::pair<UINT, WPARAM> closeOn;
    Seen expected;
  };
  const Case cases[] = {
      {Qt::Key_Return, "\r", {WM_KEYDOWN, VK_RETURN}, {{WM_KEYDOWN, VK_RETURN}}},
      {Qt::Key_A, "a", {WM_KEYDOWN, 'A'}, {{WM_KEYDOWN, 'A'}}},
      {Qt::Key_Return, "\r", {0, 0}, {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, '\r'}}},
      {Qt::Key_A, "a", {WM_CHAR, 'a'}, {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.closeOn.first == 0 ? " (lives on)" : ""));
    Seen seen;
    auto* grid = make<ClosingGrid>(10, 10, 200, 100);
    grid->closeOn = c.closeOn;
    grid->seen = &seen;
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, QString::fromLatin1(c.text));
    QCoreApplication::sendEvent(grid, &press);
    driver().ProcessPending();
    EXPECT_EQ(seen, c.expected);
    if (c.closeOn.first == 0) delete grid;
  }
}

}  // namespace
}  // namespace controls::testing
