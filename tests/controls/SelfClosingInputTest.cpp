// Input whose handler closes the control's own window (Enter on a list that
// a chart replaces) arrives as the window system delivers it: as a Qt key
// event of the widget, which becomes several messages (the key, then the
// typed character). Once the control is gone, none of the rest may reach it;
// a control that lives on gets them all.
#include <QCoreApplication>
#include <QElapsedTimer>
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

// A grid that records its key-downs and key-ups.
class KeyGrid : public TMsgDrawGrid {
 public:
  using TMsgDrawGrid::TMsgDrawGrid;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_KEYDOWN || msg == WM_KEYUP) seen.push_back(msg);
    return TMsgDrawGrid::WndProc(msg, wParam, lParam);
  }
  std::vector<UINT> seen;
};

// A key held on a control, its repeats delivered as X does (marked, or as an
// unmarked release and press at one moment), gives key-downs and one key-up
// at the real release. A control closed while its release waits gets nothing.
TEST_F(SelfClosingInputTest, AHeldKeyIsKeyDownsAndOneKeyUp) {
  const auto send = [](QObject* to, QEvent::Type type, unsigned long at, bool marked) {
    QKeyEvent e(type, Qt::Key_PageDown, Qt::NoModifier, QString(), marked);
    e.setTimestamp(at);
    QCoreApplication::sendEvent(to, &e);
  };
  const auto settle = [this] {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 100) {
      QCoreApplication::processEvents();
      driver().ProcessPending();
    }
  };
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "repeats marked" : "repeats unmarked");
    auto* grid = make<KeyGrid>(10, 10, 200, 100);
    const unsigned long at = marked ? 10000 : 20000;
    send(grid, QEvent::KeyPress, at, false);
    for (unsigned long t = at + 500; t < at + 600; t += 33) {
      send(grid, QEvent::KeyRelease, t, marked);
      send(grid, QEvent::KeyPress, t, marked);
      settle();
    }
    send(grid, QEvent::KeyRelease, at + 640, false);
    settle();
    EXPECT_EQ(grid->seen, (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_KEYDOWN, WM_KEYDOWN, WM_KEYDOWN, WM_KEYUP}));
    delete grid;
  }
  auto* grid = make<KeyGrid>(10, 10, 200, 100);
  send(grid, QEvent::KeyPress, 30000, false);
  send(grid, QEvent::KeyRelease, 30040, false);
  delete grid;
  settle();
}

}  // namespace
}  // namespace controls::testing
