/*
 * Looks an indicator up by name and returns its pane kind as a number.
 */
#include "app/IndicatorPaneType.h"

#include "formula/VxIndexManager.h"

namespace app {

int IndicatorPaneType(const std::string& name) {
  const CVxIndex* indicator = IndexManager().FindIndex(name.c_str());
  return indicator != nullptr ? static_cast<int>(indicator->PaneKind()) : -1;
}

}  // namespace app
