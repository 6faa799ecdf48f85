#pragma once
// The frame-less main window's own window rules: its size limits and
// maximised rectangle by the monitor it is on, the three rings of its border,
// and what the heartbeat does with a disabled active window.

#include <optional>
#include <vector>

#include "platform/windows/WinTypes.h"
#include "platform/windows/WindowState.h"

class QImage;

namespace app {

inline constexpr int kFirstPlacementWidth = 640;
inline constexpr int kFirstPlacementHeight = 460;

// The size limits of the window (the MINMAXINFO answer).
struct FrameMinMax {
  bool answered = false;  // false: no work area known, nothing is changed
  POINT maxPosition{};
  POINT maxSize{};
  bool hasMinTrack = false;  // set on the primary monitor (or on none)
  POINT minTrack{};
  // The first time on the primary monitor: the normal placement, centred.
  std::optional<RECT> centredPlacement;
};

// The limits for a window rectangle: the monitor under its centre decides
// (monitors: the primary first; empty: no work area can be had). The
// maximised window overhangs its work area by two pixels on every side, so
// its border stays out of sight.
FrameMinMax FrameMinMaxRule(const RECT& window, const std::vector<platform::MonitorArea>& monitors,
                            bool placementCentred, bool restoredOnce);

// The border's ring colours (0x00BBGGRR), outer to inner. The skin sets
// them; until then these are the defaults.
struct FrameBorderColours {
  COLORREF outer = 0x000000;
  COLORREF middle = 0xFFFFFF;
  COLORREF inner = 0xFFFFFF;
};

// Three one-pixel rings at the image's edges, outer to inner.
void PaintBorderRings(QImage& image, const FrameBorderColours& colours);

// A window captioned "属性" of this class is one of the property dialogs,
// which a disabled state must not lock up.
inline constexpr const char* kPropertyDialogClass = "#32770";

// The active window is disabled: a property dialog is enabled again, any
// other window hands the activation on to the next top-level window. Nothing
// happens while the active window is enabled or there is none.
void ReleaseDisabledActiveWindow();

}  // namespace app
