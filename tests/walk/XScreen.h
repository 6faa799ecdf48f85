// The walk's eyes and hands on the display: the managed windows with their
// titles, owners and places as the window manager lists them, pictures of
// screen regions read back from the server, and input that the X server
// itself generates (the XTest extension through libxdo): key presses, typed
// text, pointer moves, clicks and wheel steps. Nothing here reaches into the
// program. Test thread only.
#pragma once

#include <QImage>
#include <QRect>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;
struct xdo;

namespace walk {

struct ShownWindow {
  unsigned long id = 0;
  std::string title;  // UTF-8
  int pid = 0;
  QRect frame;  // the client area on the screen
};

class XScreen {
 public:
  explicit XScreen(const std::string& display);
  ~XScreen();
  XScreen(const XScreen&) = delete;
  XScreen& operator=(const XScreen&) = delete;

  bool Connected() const { return display_ != nullptr && xdo_ != nullptr; }
  // A window manager has announced itself on the root window.
  bool WindowManagerReady();

  // The windows the window manager manages and shows, in stacking order.
  std::vector<ShownWindow> Windows();
  // The first shown window of process pid whose title contains text.
  std::optional<ShownWindow> Find(int pid, const std::string& text);
  // The shown pop-ups (menus, drop-downs: windows the manager does not manage), topmost last.
  std::vector<QRect> Popups();
  // Asks the window manager to close a window, as its close button does.
  void CloseWindow(const ShownWindow& w);
  // The window that has the input focus (its top-level client), if any.
  std::optional<ShownWindow> Active();
  // Gives a window the focus the way a click on its title would.
  void Activate(const ShownWindow& w);

  // A region of the screen as the user sees it.
  QImage Grab(const QRect& r);

  // Keys as xdotool names them ("Return", "F5", "ctrl+p", "Prior"), pressed
  // and released one after the other.
  void Keys(const std::string& sequence);
  // Text typed key by key.
  void Type(const std::string& text);
  void MoveTo(QPoint at);
  void Click(QPoint at, int button = 1);
  void DoubleClick(QPoint at);
  // Wheel steps at a point: positive turns away from the user (up), negative towards.
  void Wheel(QPoint at, int steps);
  // A key (as Keys names it) pressed and left down, and let go: in between
  // the display server repeats it after its delay, as a held key repeats.
  void KeyDown(const std::string& key);
  void KeyUp(const std::string& key);
  // Presses the left button at `from`, moves to `to` in steps and lets go there.
  void Drag(QPoint from, QPoint to);
  // A button pressed at a point and held (the display server has it down),
  // and let go wherever the pointer then is.
  void ButtonDown(QPoint at, int button = 1);
  void ButtonUp(int button = 1);

 private:
  void Sync();

  _XDisplay* display_ = nullptr;
  xdo* xdo_ = nullptr;
};

// Counts the pixels of an image region whose colour is close to the given one.
int CountColour(const QImage& image, QRgb colour, int tolerance = 24);
// The number of pixel rows of the image that hold anything but the background colour.
int InkRows(const QImage& image, QRgb background);
// The share of pixels that differ between two equal-sized pictures.
double Difference(const QImage& a, const QImage& b);

}  // namespace walk
