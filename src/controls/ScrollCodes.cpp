/*
 * Converts between Qt slider actions and scroll-bar codes with two switches that mirror each other
 * except at the thumb. A slider move is reported as SB_THUMBTRACK, while applying either thumb
 * code sets the value directly.
 */
#include "controls/ScrollCodes.h"

namespace controls {

int ScrollCodeOf(int sliderAction) {
  switch (sliderAction) {
    case QAbstractSlider::SliderSingleStepSub:
      return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd:
      return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub:
      return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd:
      return SB_PAGEDOWN;
    case QAbstractSlider::SliderMove:
      return SB_THUMBTRACK;
    case QAbstractSlider::SliderToMinimum:
      return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
      return SB_BOTTOM;
    // SliderNoAction and unknown actions end here; ApplyScrollCode does nothing for SB_ENDSCROLL,
    // so such a code is harmless to send back.
    default:
      return SB_ENDSCROLL;
  }
}

// Line and page codes move by the slider's own single and page steps, and Qt keeps the result
// inside its range.
void ApplyScrollCode(QAbstractSlider* slider, int code, int position) {
  switch (code) {
    case SB_LINEUP:
      slider->triggerAction(QAbstractSlider::SliderSingleStepSub);
      break;
    case SB_LINEDOWN:
      slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      break;
    case SB_PAGEUP:
      slider->triggerAction(QAbstractSlider::SliderPageStepSub);
      break;
    case SB_PAGEDOWN:
      slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // Only the thumb codes read `position`; setValue bounds it to the slider's minimum and
      // maximum.
      slider->setValue(position);
      break;
    case SB_TOP:
      slider->triggerAction(QAbstractSlider::SliderToMinimum);
      break;
    case SB_BOTTOM:
      slider->triggerAction(QAbstractSlider::SliderToMaximum);
      break;
    default:
      break;
  }
}

}  // namespace controls
