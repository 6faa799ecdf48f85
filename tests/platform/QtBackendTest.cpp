#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/files/Library.h"
#include "platform/painting/Gdi.h"
#include "platform/qt/KeyRepeat.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtKeyMap.h"
#include "platform/windows/EWnd.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/TForm.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"

namespace {

void ensureApp() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "kalo_platform_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

// Lets the Qt loop run whatever the core has due (timers included after a fake-clock step).
void pumpQt() {
  platform::WakeLoop();
  QCoreApplication::processEvents();
}

struct FakeClockScope {
  platform::FakeClock clock;
  FakeClockScope() { platform::SetClockSource(&clock); }
  ~FakeClockScope() { platform::SetClockSource(nullptr); }
};

constexpr UINT UM_DEMO_COLOUR = WM_USER + 1;

// The demonstration form: a posted number sets its colour and starts a
// timer; every tick draws one more black mark; WM_PAINT fills the image.
class DemoForm : public platform::TForm {
 public:
  DemoForm() {
    setObjectName("TDemoForm");
    resize(64, 32);
  }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case UM_DEMO_COLOUR:
        colour = QColor::fromRgb(static_cast<QRgb>(wParam));
        depthAtColour = platform::ModalLoopDepth();
        SetTimer(Handle(), 1, 500, nullptr);
        InvalidateRect(Handle(), nullptr, FALSE);
        return 0;
      case WM_TIMER:
        ++ticks;
        InvalidateRect(Handle(), nullptr, FALSE);
        return 0;
      case WM_KEYDOWN:
        keys.push_back(static_cast<int>(wParam));
        return 0;
      case WM_PAINT: {
        QPainter painter(&Canvas());
        painter.fillRect(Canvas().rect(), colour);
        for (int i = 0; i < ticks; ++i) painter.fillRect(i * 4, 0, 3, 3, Qt::black);
        ValidateRect(Handle(), nullptr);
        return 0;
      }
      default:
        return TForm::WndProc(msg, wParam, lParam);
    }
  }
  QColor colour = Qt::white;
  int ticks = 0;
  int depthAtColour = -1;
  std::vector<int> keys;
};

TEST(QtBackend, DemoFormGetsAPostedNumberAndATimerAndPaintsItsImage) {
  ensureApp();
  FakeClockScope fake;
  platform::QtBackend backend;
  DemoForm form;
  form.show();
  std::thread([&] { PostMessage(form.Handle(), UM_DEMO_COLOUR, 0x3366CC, 0); }).join();
  QCoreApplication::processEvents();  // the wake-up event drains the core's queue
  EXPECT_EQ(form.Canvas().pixel(10, 10), qRgb(0x33, 0x66, 0xCC));
  EXPECT_EQ(form.ticks, 0);

  fake.clock.advance(1000);
  pumpQt();  // one due round: the 500 ms timer fires once, late, and is re-armed from now
  EXPECT_EQ(form.ticks, 1);
  EXPECT_EQ(form.Canvas().pixel(1, 1), qRgb(0, 0, 0));
  EXPECT_EQ(form.Canvas().pixel(5, 1), qRgb(0x33, 0x66, 0xCC));

  const QImage shown = form.grab().toImage();  // what the widget puts on the screen
  EXPECT_EQ(shown.pixel(10, 10), qRgb(0x33, 0x66, 0xCC));
  EXPECT_EQ(shown.pixel(1, 1), qRgb(0, 0, 0));
}

// A form's pixels: white where nothing was drawn, at the size it is shown
// (however often it was resized before), and what was drawn stays where it
// was when the form grows or shrinks.
TEST(QtBackend, AFormKeepsWhatWasDrawnThroughResizesAndIsWhiteElsewhere) {
  ensureApp();
  platform::QtBackend backend;
  platform::TForm form;
  for (int w = 50; w <= 300; w += 50) form.resize(w, w / 2);
  form.show();
  const QImage shown = form.grab().toImage();
  ASSERT_EQ(shown.size(), QSize(300, 150));
  EXPECT_EQ(shown.pixel(0, 0), qRgb(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(shown.pixel(299, 149), qRgb(0xFF, 0xFF, 0xFF));

  HDC dc = GetDC(form.Handle());
  HBRUSH brush = CreateSolidBrush(RGB(0x33, 0x66, 0xCC));
  const RECT mark{10, 20, 290, 140};
  FillRect(dc, &mark, brush);
  DeleteObject(brush);
  ReleaseDC(form.Handle(), dc);
  struct Case {
    QSize size;
    QPoint drawn, white;
  };
  for (const Case& c : {Case{{400, 200}, {289, 139}, {350, 100}}, Case{{400, 300}, {289, 139}, {100, 250}},
                        Case{{120, 60}, {119, 59}, {5, 5}}, Case{{500, 250}, {119, 59}, {200, 100}}}) {
    form.resize(c.size);
    const QImage& canvas = form.Canvas();
    ASSERT_EQ(canvas.size(), c.size);
    EXPECT_EQ(canvas.pixel(c.drawn), qRgb(0x33, 0x66, 0xCC)) << c.size.width() << "x" << c.size.height();
    EXPECT_EQ(canvas.pixel(c.white), qRgb(0xFF, 0xFF, 0xFF)) << c.size.width() << "x" << c.size.height();
  }
  EXPECT_EQ(form.grab().toImage().pixel(100, 50), qRgb(0x33, 0x66, 0xCC));
}

// A form inside another covers its own area with its picture (white where a
// picture set smaller does not reach): a repaint of it paints it alone, not
// the form beneath first, and the window shows each form's own pixels.
TEST(QtBackend, AFormInsideAnotherRepaintsAloneAndShowsItsOwnPixels) {
  ensureApp();
  platform::QtBackend backend;
  platform::TForm outer;
  outer.resize(200, 100);
  platform::TForm inner(&outer);
  inner.setWindowFlags(Qt::Widget);
  inner.setGeometry(50, 20, 80, 40);
  outer.show();
  inner.show();
  QCoreApplication::processEvents();
  auto fill = [](platform::TForm& form, COLORREF colour) {
    HDC dc = GetDC(form.Handle());
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT all{0, 0, form.width(), form.height()};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(form.Handle(), dc);
  };
  fill(outer, RGB(0xCC, 0x33, 0x33));
  fill(inner, RGB(0x33, 0x66, 0xCC));
  outer.repaint();

  struct PaintCounter final : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  outer.installEventFilter(&counter);
  inner.repaint();
  outer.removeEventFilter(&counter);
  EXPECT_EQ(counter.paints, 0);

  QImage shown = outer.grab().toImage();
  EXPECT_EQ(shown.pixel(10, 10), qRgb(0xCC, 0x33, 0x33));
  EXPECT_EQ(shown.pixel(50, 20), qRgb(0x33, 0x66, 0xCC));
  EXPECT_EQ(shown.pixel(129, 59), qRgb(0x33, 0x66, 0xCC));
  EXPECT_EQ(shown.pixel(130, 60), qRgb(0xCC, 0x33, 0x33));

  QImage small(30, 10, QImage::Format_RGB32);
  small.fill(qRgb(0x11, 0x88, 0x11));
  inner.Canvas() = small;
  inner.repaint();
  shown = outer.grab().toImage();
  EXPECT_EQ(shown.pixel(50 + 29, 20 + 9), qRgb(0x11, 0x88, 0x11));
  EXPECT_EQ(shown.pixel(50 + 30, 20 + 5), qRgb(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(shown.pixel(50 + 5, 20 + 10), qRgb(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(shown.pixel(129, 59), qRgb(0xFF, 0xFF, 0xFF));
}

TEST(QtBackend, RealMessageBoxServesAWorkersSendAndReturnsTheButton) {
  ensureApp();
  platform::QtBackend backend;
  DemoForm form;
  QMessageBox* seen = nullptr;
  QString seenTitle, seenText;
  QWidget* seenParent = nullptr;
  int attempts = 0;
  QTimer clicker;
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (++attempts > 100000) {  // never hang the suite: give up and let the asserts below fail
      clicker.stop();
      if (QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
      return;
    }
    if (box == nullptr || form.depthAtColour < 0) return;  // wait for the box and for the posted message
    seen = box;
    seenTitle = box->windowTitle();
    seenText = box->text();
    seenParent = box->parentWidget();
    for (QAbstractButton* b : box->buttons())
      if (b->text() == QString::fromUtf8("否(&N)")) b->click();
    clicker.stop();
  });
  clicker.start(0);
  // A worker sends while the GUI thread sits in the box's modal loop: it is
  // served there, not after the box.
  std::thread worker([&] { SendMessage(form.Handle(), UM_DEMO_COLOUR, 0x00FF00, 0); });
  const int answer = MessageBox(form.Handle(), "预警功能已禁用。要启用吗?  ", "确认", MB_YESNO | MB_ICONQUESTION);
  worker.join();
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(form.depthAtColour, 1);
  EXPECT_EQ(seenTitle, QString::fromUtf8("确认"));
  EXPECT_EQ(seenText, QString::fromUtf8("预警功能已禁用。要启用吗?  "));
  EXPECT_EQ(seenParent, &form);
}

TEST(QtBackend, KeysReachTheFormAsVirtualKeysThroughTheHook) {
  ensureApp();
  platform::QtBackend backend;
  DemoForm form;
  bool swallowedF5 = false;
  platform::SetMessageHook([&](MSG& m, bool& handled) {
    if (m.message == WM_KEYDOWN && m.wParam == VK_F5) handled = swallowedF5 = true;
  });
  const auto press = [&](int key, Qt::KeyboardModifiers mods) {
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(&form, &e);
  };
  press(Qt::Key_F5, Qt::NoModifier);
  press(Qt::Key_5, Qt::KeypadModifier);
  EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 1);  // a keypad digit means NumLock is on
  press(Qt::Key_Home, Qt::KeypadModifier);
  EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 0);
  press(Qt::Key_S, Qt::ControlModifier);
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  platform::SetMessageHook(nullptr);
  EXPECT_TRUE(swallowedF5);
  EXPECT_EQ(form.keys, (std::vector<int>{VK_NUMPAD5, VK_HOME, 'S'}));
}

// A plain child window that keeps what one kind of message brings it.
struct ChildRecorder : EWnd {
  explicit ChildRecorder(UINT watched) : watched(watched) {}
  LRESULT WndProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == watched) {
      wParams.push_back(w);
      lParams.push_back(l);
    }
    return EWnd::WndProc(msg, w, l);
  }
  UINT watched;
  std::vector<WPARAM> wParams;
  std::vector<LPARAM> lParams;
};

// A plain child window the form draws itself (a grid, a chart) takes the
// keys while it has the focus, Return and Escape as well, and in a modal form
// too: Qt's focus stays on the form.
TEST(QtBackend, KeysReachTheFocusedPlainChildWindowOfAForm) {
  ensureApp();
  platform::QtBackend backend;
  DemoForm form;
  ChildRecorder grid(WM_KEYDOWN);
  ASSERT_TRUE(grid.Create(0, WS_CHILD | WS_VISIBLE, 20, 4, 30, 14, form.Handle()));
  for (const bool modal : {false, true}) {
    SCOPED_TRACE(modal);
    grid.wParams.clear();
    form.setModal(modal);
    form.show();
    form.setFocus();
    SetFocus(grid.m_hWnd);
    for (const int key : {Qt::Key_F12, Qt::Key_Return, Qt::Key_Escape, Qt::Key_Down}) {
      QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
      QCoreApplication::sendEvent(&form, &e);
    }
    EXPECT_EQ(grid.wParams, (std::vector<WPARAM>{VK_F12, VK_RETURN, VK_ESCAPE, VK_DOWN}));
    EXPECT_TRUE(form.isVisible()) << "Escape went to the grid, not to the dialog";
    // A stock field focused in Qt leaves its keys to the grid, which keeps the
    // window focus (the hot keys are read from there).
    grid.wParams.clear();
    auto* field = new QLineEdit(&form);
    field->show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    field->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), field);
    SetFocus(grid.m_hWnd);
    QKeyEvent f12(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &f12);
    EXPECT_EQ(grid.wParams, (std::vector<WPARAM>{VK_F12}));
    delete field;
    form.hide();
  }
}

TEST(QtBackend, MouseOnAFormReachesThePlainChildWindowUnderThePointer) {
  ensureApp();
  platform::QtBackend backend;
  DemoForm form;
  ChildRecorder strip(WM_LBUTTONDOWN);
  ASSERT_TRUE(strip.Create(0, WS_CHILD | WS_VISIBLE, 20, 4, 30, 14, form.Handle()));
  const auto click = [&](int x, int y) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(x, y), QPointF(x, y), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &e);
  };
  click(25, 10);  // inside the strip
  click(5, 5);    // on the form itself
  EXPECT_EQ(strip.lParams, (std::vector<LPARAM>{static_cast<LPARAM>(MAKELONG(5, 6))}));
}

// A form embedded in another form's widgets (a pane in its page, the page in
// the main window's client area) is that form's child window where Qt shows
// it: mouse input routed from the top-level window, as the test driver's is,
// reaches it at its own coordinates, its screen rectangle is right, and it
// follows the widget it sits in as well as the program's moves.
TEST(QtBackend, AnEmbeddedFormIsAChildWindowWhereQtShowsIt) {
  ensureApp();
  platform::QtBackend backend;
  struct Top : DemoForm {
    std::vector<LPARAM> downs;
    LRESULT WndProc(UINT msg, WPARAM w, LPARAM l) override {
      if (msg == WM_LBUTTONDOWN) downs.push_back(l);
      return DemoForm::WndProc(msg, w, l);
    }
  } top;
  top.resize(300, 200);
  top.move(40, 50);
  top.show();
  QWidget area(&top);  // a plain widget between the two forms
  area.setGeometry(10, 30, 250, 150);
  area.show();
  struct Pane : platform::TForm {
    explicit Pane(QWidget* parent) : TForm(parent) { setWindowFlags(Qt::Widget); }
    std::vector<LPARAM> downs;
    LRESULT WndProc(UINT msg, WPARAM w, LPARAM l) override {
      if (msg == WM_LBUTTONDOWN) downs.push_back(l);
      return TForm::WndProc(msg, w, l);
    }
  } pane(&area);
  pane.setGeometry(5, 6, 100, 80);
  ShowWindow(pane.Handle(), SW_SHOW);
  EXPECT_EQ(GetParent(pane.Handle()), top.Handle());
  RECT screen{}, outer{};
  GetWindowRect(top.Handle(), &outer);
  GetWindowRect(pane.Handle(), &screen);
  EXPECT_EQ(screen.left - outer.left, 15);
  EXPECT_EQ(screen.top - outer.top, 36);
  EXPECT_EQ(screen.right - screen.left, 100);
  const auto click = [&](int x, int y) {
    platform::MouseState::Instance().Route(top.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    platform::MouseState::Instance().Route(top.Handle(), WM_LBUTTONUP, 0, x, y);
  };
  click(15 + 7, 36 + 8);
  area.move(20, 40);  // the client area moves (the frame's bars changed)
  click(25 + 7, 46 + 8);
  click(12, 12);  // on the top-level form
  EXPECT_EQ(pane.downs,
            (std::vector<LPARAM>{static_cast<LPARAM>(MAKELONG(7, 8)), static_cast<LPARAM>(MAKELONG(7, 8))}));
  // The program places the pane in the top-level form's client coordinates.
  MoveWindow(pane.Handle(), 30, 50, 60, 40, FALSE);
  EXPECT_EQ(pane.geometry(), QRect(10, 10, 60, 40));
  POINT p{2, 3};
  ClientToScreen(pane.Handle(), &p);
  EXPECT_EQ(p.x - outer.left, 32);
  EXPECT_EQ(p.y - outer.top, 53);
  ScreenToClient(top.Handle(), &p);
  EXPECT_EQ(p.x, 32);

  // A capturing window hears the mouse in its own coordinates wherever it
  // is: outside the pane, and from the pane Qt found under the pointer.
  SetCapture(pane.Handle());
  click(5, 45);
  ReleaseCapture();
  EXPECT_EQ(pane.downs.back(), static_cast<LPARAM>(MAKELONG(-25 & 0xFFFF, -5 & 0xFFFF)));
  SetCapture(top.Handle());
  platform::MouseState::Instance().Route(pane.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, 1, 2);
  ReleaseCapture();
  EXPECT_EQ(top.downs.back(), static_cast<LPARAM>(MAKELONG(31, 52)));
}

// Shown and hidden as a child window: with the plain widget it sits in, and
// with its window, while the program's own hiding outlives both.
TEST(QtBackend, AnEmbeddedFormShowsOnlyWhileItsParentsDo) {
  ensureApp();
  platform::QtBackend backend;
  DemoForm top;
  top.resize(300, 200);
  top.show();
  QWidget area(&top);
  area.setGeometry(0, 0, 300, 200);
  area.show();
  struct Pane : platform::TForm {
    explicit Pane(QWidget* parent) : TForm(parent) { setWindowFlags(Qt::Widget); }
  } pane(&area);
  pane.setGeometry(10, 10, 100, 80);
  ShowWindow(pane.Handle(), SW_SHOW);
  const auto hit = [&] { return platform::ChildWindowFromPointDeep(top.Handle(), POINT{20, 20}, nullptr); };
  ASSERT_TRUE(IsWindowVisible(pane.Handle()));
  EXPECT_EQ(hit(), pane.Handle());

  area.hide();
  EXPECT_FALSE(IsWindowVisible(pane.Handle()));
  EXPECT_EQ(hit(), top.Handle()) << "the mouse falls through a hidden pane";
  area.show();
  EXPECT_TRUE(IsWindowVisible(pane.Handle()));
  EXPECT_EQ(hit(), pane.Handle());

  top.hide();
  EXPECT_FALSE(IsWindowVisible(pane.Handle()));
  ShowWindow(pane.Handle(), SW_HIDE);  // hidden by the program while its window is away
  top.show();
  EXPECT_FALSE(pane.isVisible());
  EXPECT_FALSE(IsWindowVisible(pane.Handle()));
  ShowWindow(pane.Handle(), SW_SHOW);
  EXPECT_TRUE(pane.isVisible());
  EXPECT_TRUE(IsWindowVisible(pane.Handle()));
}

// A plain popup (as the tooltip is) gets an on-screen widget when shown; it
// paints into that widget's image and hears the clicks made on it.
TEST(QtBackend, PlainPopupWindowIsShownPaintedAndClickable) {
  ensureApp();
  platform::QtBackend backend;
  struct Tip : EWnd {
    std::vector<LPARAM> downs;
    LRESULT WndProc(UINT msg, WPARAM w, LPARAM l) override {
      if (msg == WM_LBUTTONDOWN) downs.push_back(l);
      if (msg == WM_PAINT) {
        POINT origin{};
        auto* image = static_cast<QImage*>(platform::WindowRegistry::Instance().CanvasOf(m_hWnd, &origin));
        if (image) QPainter(image).fillRect(origin.x, origin.y, m_nWidth, m_nHeight, QColor(0xFF, 0xFF, 0xE1));
      }
      return EWnd::WndProc(msg, w, l);
    }
  } tip;
  ASSERT_TRUE(tip.Create(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WS_POPUP, 0, 0, 10, 10, 0));
  auto rec = platform::WindowRegistry::Instance().Find(tip.m_hWnd);
  EXPECT_EQ(rec->peer, nullptr);  // hidden: nothing on screen yet
  MoveWindow(tip.m_hWnd, 100, 120, 80, 20, FALSE);
  ShowWindow(tip.m_hWnd, SW_SHOWNA);
  ASSERT_NE(rec->peer, nullptr);
  auto* widget = static_cast<QWidget*>(rec->peer->PeerNativeWidget());
  EXPECT_TRUE(widget->isVisible());
  EXPECT_EQ(widget->geometry(), QRect(100, 120, 80, 20));
  EXPECT_TRUE(widget->windowFlags() & Qt::WindowStaysOnTopHint);

  tip.Refresh();
  EXPECT_EQ(widget->grab().toImage().pixel(40, 10), qRgb(0xFF, 0xFF, 0xE1));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(7, 3), QPointF(107, 123), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  EXPECT_EQ(tip.downs, (std::vector<LPARAM>{static_cast<LPARAM>(MAKELONG(7, 3))}));
  ShowWindow(tip.m_hWnd, SW_HIDE);
  EXPECT_FALSE(widget->isVisible());
}

// The window system's activation is the program's: a window the user brings
// to the front (a click, the window manager) is the active window, and hears
// WM_ACTIVATE as it goes and comes. The wheel and the idle focus rules ask
// for it.
TEST(QtBackend, AWindowTheWindowSystemActivatesIsTheActiveWindow) {
  ensureApp();
  platform::QtBackend backend;
  struct Activated : DemoForm {
    std::vector<WPARAM> activations;
    LRESULT WndProc(UINT msg, WPARAM w, LPARAM l) override {
      if (msg == WM_ACTIVATE) activations.push_back(w);
      return DemoForm::WndProc(msg, w, l);
    }
  } first, second;
  first.show();
  second.show();
  const auto activate = [](QWidget& w) {
    w.activateWindow();
    for (int i = 0; i < 50 && QApplication::activeWindow() != &w; ++i) pumpQt();
  };
  activate(first);
  EXPECT_EQ(GetActiveWindow(), first.Handle());
  first.activations.clear();
  second.activations.clear();
  activate(second);
  EXPECT_EQ(GetActiveWindow(), second.Handle());
  EXPECT_EQ(first.activations, (std::vector<WPARAM>{0}));
  EXPECT_EQ(second.activations, (std::vector<WPARAM>{1}));
}

// X repeats a held key as a release and a press at one moment, unmarked when
// the toolkit's look-ahead misses them. A modal dialog's default button
// under a held Enter in a field, and a focused button under a held Space or
// Enter, are pressed once per physical press.
TEST(KeyRepeat, AHeldKeyPressesADialogsButtonOnce) {
  ensureApp();
  platform::InstallKeyRepeatGuard();
  QDialog dialog;
  auto* field = new QLineEdit(&dialog);
  auto* ok = new QPushButton("OK", &dialog);
  ok->move(0, 30);
  ok->setDefault(true);
  int clicks = 0;
  QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
  dialog.setModal(true);
  dialog.show();
  const auto hold = [](QWidget* target, int key, const QString& text, unsigned long at) {
    const auto send = [&](QEvent::Type type, unsigned long when) {
      QKeyEvent e(type, key, Qt::NoModifier, text);
      e.setTimestamp(when);
      QApplication::sendEvent(target, &e);
    };
    send(QEvent::KeyPress, at);
    for (unsigned long t = at + 500; t < at + 700; t += 40) {
      send(QEvent::KeyRelease, t);
      send(QEvent::KeyPress, t);
    }
    send(QEvent::KeyRelease, at + 730);
  };
  hold(field, Qt::Key_Return, "\r", 1000);
  EXPECT_EQ(clicks, 1) << "Enter in the field";
  hold(ok, Qt::Key_Space, " ", 3000);
  EXPECT_EQ(clicks, 2) << "Space on the button";
  hold(ok, Qt::Key_Return, "\r", 5000);
  EXPECT_EQ(clicks, 3) << "Enter on the button";
  // Presses of the trader's own, a moment apart, each press the button.
  for (unsigned long at : {7000ul, 7100ul}) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    down.setTimestamp(at);
    QApplication::sendEvent(field, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
    up.setTimestamp(at + 50);
    QApplication::sendEvent(field, &up);
  }
  EXPECT_EQ(clicks, 5);
}

// A held key reaches a form as repeated key-downs and one key-up at the real
// release, however X delivers the repeats: releases marked as repeats, or a
// release and a press at one moment that the toolkit left unmarked. The
// forms act on the key-up (a chart follows the instrument once PgDn is let go).
TEST(KeyRepeat, AHeldKeyReachesAFormAsKeyDownsAndOneKeyUp) {
  ensureApp();
  platform::QtBackend backend;
  struct KeyForm : DemoForm {
    std::vector<std::string> seen;
    LRESULT WndProc(UINT msg, WPARAM w, LPARAM l) override {
      if (msg == WM_KEYDOWN) seen.push_back((l & (1 << 30)) ? "repeat" : "down");
      if (msg == WM_KEYUP) seen.push_back("up");
      return DemoForm::WndProc(msg, w, l);
    }
  } form;
  form.show();
  const auto send = [&](QEvent::Type type, unsigned long at, bool marked) {
    QKeyEvent e(type, Qt::Key_PageDown, Qt::NoModifier, QString(), marked);
    e.setTimestamp(at);
    QApplication::sendEvent(&form, &e);
  };
  // Lets every queued event and a due held release through.
  const auto settle = [] {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 100) pumpQt();
  };
  const std::vector<std::string> held{"down", "repeat", "repeat", "repeat", "repeat", "up"};
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "repeats marked" : "repeats unmarked");
    form.seen.clear();
    const unsigned long at = marked ? 10000 : 20000;
    send(QEvent::KeyPress, at, false);
    for (unsigned long t = at + 500; t < at + 600; t += 33) {
      send(QEvent::KeyRelease, t, marked);
      send(QEvent::KeyPress, t, marked);
      settle();
    }
    EXPECT_EQ(std::count(form.seen.begin(), form.seen.end(), "up"), 0) << "no key-up while the key is held";
    send(QEvent::KeyRelease, at + 640, false);
    settle();
    EXPECT_EQ(form.seen, held);
  }
  // Two presses of the trader's own, quickly after each other: each is a
  // press and a release, in their order.
  form.seen.clear();
  send(QEvent::KeyPress, 30000, false);
  send(QEvent::KeyRelease, 30040, false);
  send(QEvent::KeyPress, 30060, false);
  send(QEvent::KeyRelease, 30100, false);
  settle();
  EXPECT_EQ(form.seen, (std::vector<std::string>{"down", "up", "down", "up"}));
}

TEST(QtKeyMap, TableRows) {
  struct Row {
    int qtKey;
    bool keypad;
    int vk;
  };
  const Row rows[] = {
      {Qt::Key_A, false, 'A'},
      {Qt::Key_Z, false, 'Z'},
      {Qt::Key_0, false, '0'},
      {Qt::Key_0, true, VK_NUMPAD0},
      {Qt::Key_9, true, VK_NUMPAD9},
      {Qt::Key_F1, false, VK_F1},
      {Qt::Key_F12, false, VK_F12},
      {Qt::Key_Return, false, VK_RETURN},
      {Qt::Key_Enter, true, VK_RETURN},
      {Qt::Key_Escape, false, VK_ESCAPE},
      {Qt::Key_PageUp, false, VK_PRIOR},
      {Qt::Key_PageDown, false, VK_NEXT},
      {Qt::Key_Insert, true, VK_INSERT},
      {Qt::Key_Asterisk, true, VK_MULTIPLY},
      {Qt::Key_Asterisk, false, '8'},
      {Qt::Key_Plus, true, VK_ADD},
      {Qt::Key_Plus, false, VK_OEM_PLUS},
      {Qt::Key_Minus, true, VK_SUBTRACT},
      {Qt::Key_Minus, false, VK_OEM_MINUS},
      {Qt::Key_Period, true, VK_DECIMAL},
      {Qt::Key_Slash, true, VK_DIVIDE},
      {Qt::Key_Question, false, VK_OEM_2},
      {Qt::Key_Semicolon, false, VK_OEM_1},
      {Qt::Key_QuoteLeft, false, VK_OEM_3},
      {Qt::Key_BracketLeft, false, VK_OEM_4},
      {Qt::Key_Backslash, false, VK_OEM_5},
      {Qt::Key_BracketRight, false, VK_OEM_6},
      {Qt::Key_Apostrophe, false, VK_OEM_7},
      {Qt::Key_Exclam, false, '1'},
      {Qt::Key_Control, false, VK_CONTROL},
      {Qt::Key_Alt, false, VK_MENU},
      {Qt::Key_NumLock, false, VK_NUMLOCK},
      {Qt::Key_Backtab, false, VK_TAB},
      {Qt::Key_VolumeUp, false, 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(platform::VirtualKeyFromQt(row.qtKey, row.keypad), row.vk) << std::hex << row.qtKey << " " << row.keypad;
}

TEST(Library, WindowsNamesMapToLinuxFilesInTheProgramFolder) {
  EXPECT_EQ(platform::LinuxLibraryName("TradeBridge.dll"), "libTradeBridge.so");
  EXPECT_EQ(platform::LinuxLibraryName("WzKernel.DLL"), "libWzKernel.so");
  EXPECT_EQ(platform::LinuxLibraryName("..\\plugins\\vxlogger.dll"), "../plugins/libvxlogger.so");
  EXPECT_EQ(platform::LinuxLibraryName("libgxwrap.dll"), "libgxwrap.so");
  // A GBK character whose trail byte is 0x5C is not a separator.
  EXPECT_EQ(platform::LinuxLibraryName("plug\\\x81\x5C.dll"), "plug/lib\x81\x5C.so");

  EXPECT_EQ(LoadLibraryA("NoSuchBridge.dll"), nullptr);
  EXPECT_FALSE(platform::LastLibraryError().empty());
  // The platform library itself sits in the program folder of the test program.
  HMODULE self = LoadLibraryA("kalo_platform.dll");
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(GetProcAddress(self, "NoSuchEntryPoint"), nullptr);
  EXPECT_TRUE(FreeLibrary(self));
}

// Views fetch the image blits from "Msimg32.dll" at run time; without them
// icons and gradients would silently not be drawn.
TEST(Library, TheWindowsImageLibraryAnswersWithOurBlits) {
  HMODULE imaging = LoadLibraryA("MSIMG32.DLL");
  ASSERT_NE(imaging, nullptr);
  EXPECT_EQ(GetProcAddress(imaging, "TransparentBlt"), reinterpret_cast<void*>(&TransparentBlt));
  EXPECT_NE(GetProcAddress(imaging, "GradientFill"), nullptr);
  EXPECT_NE(GetProcAddress(imaging, "AlphaBlend"), nullptr);
  EXPECT_EQ(GetProcAddress(imaging, "NoSuchEntryPoint"), nullptr);
  EXPECT_TRUE(FreeLibrary(imaging));
}

}  // namespace
