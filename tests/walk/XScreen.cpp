/*
 * Drives and observes one X display from outside the programs on it. Window lists, titles and
 * focus are read from properties the window manager publishes, so those queries find nothing until
 * one runs; pictures are copied from the root window's pixels. Mouse and keyboard input goes
 * through libxdo, which borrows the same connection, and input methods end by syncing with the
 * server. Keys go to whatever has the focus, so a window is activated first. The free functions at
 * the end turn grabbed pictures into numbers that checks can compare.
 */
#include "XScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

extern "C" {
#include <xdo.h>
}

namespace walk {

namespace {

// Microseconds, as libxdo takes them: 30 ms between key events.
constexpr useconds_t kKeyDelayUs = 30000;

// Waits (at most 2 s) until the display server shows a pointer button held
// (down) or let go.
void WaitButton(Display* d, int button, bool down) {
  // X numbers buttons from 1 and their state masks are consecutive bits, so button 3 shifts
  // Button1Mask by two and gives Button3Mask. A timeout below returns just as success does.
  const unsigned mask = Button1Mask << (button - 1);
  for (int i = 0; i < 200; ++i) {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned state = 0;
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rootX, &rootY, &x, &y, &state)) return;
    if (((state & mask) != 0) == down) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A property of 32-bit items (windows, cardinals), as longs.
std::vector<unsigned long> LongProperty(Display* d, Window w, const char* name, Atom type) {
  std::vector<unsigned long> out;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 4096, False, type, &actual, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    // Xlib hands over 32-bit items as C longs, 8 bytes each on 64-bit Linux, so they must be read
    // as unsigned long and not as a 32-bit type. A missing property or one of another type leaves
    // the result empty.
    if (format == 32) {
      auto* items = reinterpret_cast<unsigned long*>(data);
      out.assign(items, items + count);
    }
    XFree(data);
  }
  return out;
}

std::string Utf8Title(Display* d, Window w) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The length limit counts 32-bit units, so at most 4096 bytes of title are read; count is in
  // bytes because the text has 8-bit items.
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(d, "UTF8_STRING", False), &actual, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return title;
}

int Quiet(Display*, XErrorEvent*) { return 0; }  // a window may go between listing and asking

}  // namespace

XScreen::XScreen(const std::string& display) {
  display_ = XOpenDisplay(display.c_str());
  if (display_ == nullptr) return;
  // Xlib's default handler ends the process on a protocol error. This one lets the failing call
  // return, so callers must check its result. It applies to the whole process, not just this
  // connection.
  XSetErrorHandler(Quiet);
  xdo_ = xdo_new_with_opened_display(display_, display.c_str(), 0);
}

// The order matters: xdo_ uses the connection, so it goes before the display is closed.
XScreen::~XScreen() {
  if (xdo_ != nullptr) xdo_free(xdo_);  // made not to close the display
  if (display_ != nullptr) XCloseDisplay(display_);
}

bool XScreen::WindowManagerReady() {
  return Connected() &&
         !LongProperty(display_, DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

// Waits until the server has handled the requests sent so far, not until a program has reacted to
// them. False keeps queued events.
void XScreen::Sync() { XSync(display_, False); }

// Lists managed windows from the bottom of the stack to the top; unmapped ones, and those that
// vanished since the list was read, are left out.
std::vector<ShownWindow> XScreen::Windows() {
  std::vector<ShownWindow> out;
  if (!Connected()) return out;
  const Window root = DefaultRootWindow(display_);
  for (unsigned long id : LongProperty(display_, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW)) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, id, &a) || a.map_state != IsViewable) continue;
    ShownWindow w;
    w.id = id;
    w.title = Utf8Title(display_, id);
    const std::vector<unsigned long> pid = LongProperty(display_, id, "_NET_WM_PID", XA_CARDINAL);
    w.pid = pid.empty() ? 0 : static_cast<int>(pid[0]);
    int x = 0, y = 0;
    Window child = 0;
    // A window manager may put the window inside a frame of its own, making its attributes'
    // position relative to that frame. Translating its origin to the root gives screen
    // coordinates, so the rectangle covers the client area without the title bar.
    XTranslateCoordinates(display_, id, root, 0, 0, &x, &y, &child);
    w.frame = QRect(x, y, a.width, a.height);
    out.push_back(w);
  }
  return out;
}

// Searches from the top of the stack, so of several matches the frontmost wins. A pid of 0 accepts
// windows of any program.
std::optional<ShownWindow> XScreen::Find(int pid, const std::string& text) {
  std::vector<ShownWindow> all = Windows();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if ((pid == 0 || it->pid == pid) && it->title.find(text) != std::string::npos) return *it;
  return std::nullopt;
}

// Menus and hints bypass the window manager and are absent from its client list, so they are
// sought among the root's direct children by override_redirect. Windows of 8 pixels or less in
// either direction are passed over.
std::vector<QRect> XScreen::Popups() {
  std::vector<QRect> out;
  if (!Connected()) return out;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return out;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable && a.override_redirect &&
        a.width > 8 && a.height > 8)
      out.emplace_back(a.x, a.y, a.width, a.height);
  }
  if (children != nullptr) XFree(children);
  return out;
}

void XScreen::CloseWindow(const ShownWindow& w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w.id;
  e.xclient.message_type = XInternAtom(display_, "_NET_CLOSE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = 2;  // a pager's request, as a user's
  // Sent to the root with these masks, the request reaches the window manager. Nothing here waits
  // for the window to go.
  XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  Sync();
}

std::optional<ShownWindow> XScreen::Active() {
  if (!Connected()) return std::nullopt;
  const std::vector<unsigned long> active =
      LongProperty(display_, DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  if (active.empty() || active[0] == 0) return std::nullopt;
  for (const ShownWindow& w : Windows())
    if (w.id == active[0]) return w;
  return std::nullopt;
}

void XScreen::Activate(const ShownWindow& w) {
  // As a task bar asks the window manager to.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w.id;
  e.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  // The source comes first and the time second, the reverse of the close request.
  e.xclient.data.l[0] = 2;
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  Sync();
  // Polls for up to 2.5 s and returns either way; a caller that depends on the focus must check
  // Active() itself.
  for (int i = 0; i < 50; ++i) {
    const std::optional<ShownWindow> active = Active();
    if (active && active->id == w.id) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Copies what is visible on screen, including windows lying over the wanted one. A failed read,
// such as a rectangle reaching past the screen edge, gives a black picture of the requested size.
QImage XScreen::Grab(const QRect& r) {
  QImage out(r.size(), QImage::Format_RGB32);
  out.fill(Qt::black);
  if (!Connected() || r.isEmpty()) return out;
  XImage* image =
      XGetImage(display_, DefaultRootWindow(display_), r.x(), r.y(), r.width(), r.height(), AllPlanes, ZPixmap);
  if (image == nullptr) return out;
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x) out.setPixel(x, y, 0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFFu));
  XDestroyImage(image);
  return out;
}

// Splits at spaces: "alt+n" is one chord, "Tab Return" two keys in turn.
void XScreen::Keys(const std::string& sequence) {
  std::istringstream words(sequence);
  for (std::string key; words >> key;) {
    xdo_send_keysequence_window(xdo_, CURRENTWINDOW, key.c_str(), kKeyDelayUs);
    Sync();
  }
}

void XScreen::Type(const std::string& text) {
  xdo_enter_text_window(xdo_, CURRENTWINDOW, text.c_str(), kKeyDelayUs);
  Sync();
}

void XScreen::MoveTo(QPoint at) {
  xdo_move_mouse(xdo_, at.x(), at.y(), 0);
  xdo_wait_for_mouse_move_to(xdo_, at.x(), at.y());
  Sync();
}

void XScreen::Click(QPoint at, int button) {
  MoveTo(at);
  // Each half seen done by the display server before the next input: a
  // release still queued when the pointer moves on lands at the next place.
  xdo_mouse_down(xdo_, CURRENTWINDOW, button);
  Sync();
  WaitButton(display_, button, true);
  xdo_mouse_up(xdo_, CURRENTWINDOW, button);
  Sync();
  WaitButton(display_, button, false);
}

void XScreen::DoubleClick(QPoint at) {
  MoveTo(at);
  // Two clicks 80 ms apart, sent in one call so that they count as a double click.
  xdo_click_window_multiple(xdo_, CURRENTWINDOW, 1, 2, 80000);
  Sync();
  WaitButton(display_, 1, false);
}

void XScreen::Wheel(QPoint at, int steps) {
  MoveTo(at);
  // X reports the wheel as buttons 4 (up) and 5 (down): steps of -3 clicks button 5 three times,
  // and 0 only moves the pointer.
  const int button = steps > 0 ? 4 : 5;
  for (int i = 0; i < std::abs(steps); ++i) {
    xdo_click_window(xdo_, CURRENTWINDOW, button);
    Sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
}

// The key stays down until KeyUp is called with the same name.
void XScreen::KeyDown(const std::string& key) {
  xdo_send_keysequence_window_down(xdo_, CURRENTWINDOW, key.c_str(), 0);
  Sync();
}

void XScreen::KeyUp(const std::string& key) {
  xdo_send_keysequence_window_up(xdo_, CURRENTWINDOW, key.c_str(), 0);
  Sync();
}

void XScreen::Drag(QPoint from, QPoint to) {
  MoveTo(from);
  xdo_mouse_down(xdo_, CURRENTWINDOW, 1);
  Sync();
  constexpr int kSteps = 6;
  for (int i = 1; i <= kSteps; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    // Multiplying before dividing keeps rounding from adding up: a 60-pixel drag moves by 10 each
    // step, and the last step lands exactly on the target.
    MoveTo(from + (to - from) * i / kSteps);
  }
  xdo_mouse_up(xdo_, CURRENTWINDOW, 1);
  Sync();
  WaitButton(display_, 1, false);
}

void XScreen::ButtonDown(QPoint at, int button) {
  MoveTo(at);
  xdo_mouse_down(xdo_, CURRENTWINDOW, button);
  Sync();
  WaitButton(display_, button, true);
}

// Releases wherever the pointer is now, so MoveTo may come between press and release.
void XScreen::ButtonUp(int button) {
  xdo_mouse_up(xdo_, CURRENTWINDOW, button);
  Sync();
  WaitButton(display_, button, false);
}

// The tolerance is inclusive and per channel: with 8 against black, (8,8,8) counts and (9,0,0)
// does not.
int CountColour(const QImage& image, QRgb colour, int tolerance) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
          std::abs(qBlue(p) - qBlue(colour)) <= tolerance)
        ++n;
    }
  return n;
}

// Any deviation from the background, however slight, makes a row count; alpha is ignored.
int InkRows(const QImage& image, QRgb background) {
  int rows = 0;
  for (int y = 0; y < image.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < image.width() && !ink; ++x) ink = (image.pixel(x, y) & 0xFFFFFFu) != (background & 0xFFFFFFu);
    rows += ink ? 1 : 0;
  }
  return rows;
}

// Gives the share of differing pixels: 250 in a 100x50 picture is 0.05. Null or unequally sized
// pictures count as wholly different, which also avoids dividing by zero.
double Difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 1.0;
  long differ = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differ += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return static_cast<double>(differ) / (static_cast<double>(a.width()) * a.height());
}

}  // namespace walk
