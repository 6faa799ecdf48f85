/*
 * Works out the main window's size limits, paints its border and moves the activation off a
 * disabled window. FrameMinMaxRule only computes: the caller keeps the two flags, passes them in
 * and applies the answer. PaintBorderRings draws into the caller's image, while
 * ReleaseDisabledActiveWindow acts on live windows found through the registry.
 */
#include "app/FrameWindowRules.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include "platform/windows/WindowRegistry.h"

namespace app {

namespace {

constexpr int kOverhang = 2;
constexpr POINT kMinTrackFirst{kFirstPlacementWidth, kFirstPlacementHeight};
constexpr POINT kMinTrackRestored{250, 275};

// Right and bottom edges are excluded, so a point on the seam of two adjoining monitors belongs to
// just one of them.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Integer halves taken downwards, also for negative coordinates.
int FloorHalf(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// A work area of 1920 by 1040 gives a size of 1924 by 1044 at -2,-2.
void Maximised(FrameMinMax& out, const RECT& work) {
  out.answered = true;
  out.maxPosition = POINT{-kOverhang, -kOverhang};
  out.maxSize = POINT{work.right - work.left + 2 * kOverhang, work.bottom - work.top + 2 * kOverhang};
}

// The low byte is red: 0x0000FF gives pure red.
QColor ToQColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

FrameMinMax FrameMinMaxRule(const RECT& window, const std::vector<platform::MonitorArea>& monitors,
                            bool placementCentred, bool restoredOnce) {
  FrameMinMax out;
  // Edges at -101 and 0 give a centre of -51, where plain division would give -50.
  const POINT centre{FloorHalf(window.left + window.right), FloorHalf(window.top + window.bottom)};
  // A secondary monitor's answer carries no minimum size and no centred placement. A centre that
  // lies on no monitor falls through to the primary.
  for (std::size_t i = 1; i < monitors.size(); ++i) {
    if (Contains(monitors[i].monitor, centre) && !Contains(monitors[0].monitor, centre)) {
      Maximised(out, monitors[i].work);
      return out;
    }
  }
  if (monitors.empty()) return out;
  const RECT& work = monitors[0].work;
  const int width = work.right - work.left, height = work.bottom - work.top;
  if (!placementCentred) {
    // In a work area of 1920 by 1040 at 0,0 this gives left 640 and top 290, so the rectangle ends
    // at 1280,750.
    const int left = work.left + (width - kFirstPlacementWidth) / 2;
    const int top = work.top + (height - kFirstPlacementHeight) / 2;
    out.centredPlacement = RECT{left, top, left + kFirstPlacementWidth, top + kFirstPlacementHeight};
  }
  Maximised(out, work);
  out.hasMinTrack = true;
  out.minTrack = restoredOnce ? kMinTrackRestored : kMinTrackFirst;
  return out;
}

void PaintBorderRings(QImage& image, const FrameBorderColours& colours) {
  if (image.isNull()) return;
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  QRect r = image.rect();
  for (COLORREF c : {colours.outer, colours.middle, colours.inner}) {
    // Small images run out of room: at 3 by 3 the second ring is a single pixel and the third is
    // not drawn.
    if (r.width() <= 0 || r.height() <= 0) break;
    // A one-pixel frame: the four edges of r.
    const QColor colour = ToQColor(c);
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
    // QRect's bottom() is the last row inside the rectangle, so no offset is needed.
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), colour);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), colour);
    r.adjust(1, 1, -1, -1);
  }
}

void ReleaseDisabledActiveWindow() {
  const HWND active = GetActiveWindow();
  if (active == 0 || IsWindowEnabled(active)) return;
  auto& registry = platform::WindowRegistry::Instance();
  auto rec = registry.Find(active);
  if (!rec) return;
  if (rec->title == "属性" && rec->className == kPropertyDialogClass) {
    EnableWindow(active, TRUE);
    return;
  }
  // The next window: the newest other shown, enabled top-level window (the
  // newer a window, the higher it stands).
  const std::vector<HWND> handles = registry.LiveHandles();
  for (auto it = handles.rbegin(); it != handles.rend(); ++it) {
    if (*it == active) continue;
    auto other = registry.Find(*it);
    // If no window qualifies, the activation stays where it is.
    if (other && other->parent == 0 && other->visible && !other->disabled) {
      SetActiveWindow(*it);
      return;
    }
  }
}

}  // namespace app
