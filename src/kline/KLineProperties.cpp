/*
 * Holds one process-wide properties-page callback; until a caller installs one, the getter returns
 * an empty function.
 */
#include "kline/KLineProperties.h"

namespace {

KLinePropertiesDialog& Installed() {
  static KLinePropertiesDialog dialog;
  return dialog;
}

}  // namespace

void SetKLinePropertiesDialog(KLinePropertiesDialog dialog) { Installed() = std::move(dialog); }
const KLinePropertiesDialog& CurrentKLinePropertiesDialog() { return Installed(); }
