// Scroll-bar codes of WM_HSCROLL/WM_VSCROLL and their Qt slider actions, so
// lists report and apply scrolling in the codes their owners expect.
// GUI thread only.
#pragma once

#include <QAbstractSlider>

#include "platform/windows/WinTypes.h"

namespace controls {

inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_ENDSCROLL = 8;

// The code of a Qt slider action (SB_ENDSCROLL for none).
int ScrollCodeOf(int sliderAction);
// Moves the slider as the code asks (position for the thumb codes).
void ApplyScrollCode(QAbstractSlider* slider, int code, int position);

}  // namespace controls
