#pragma once
// The pane type of a known indicator (0 sub chart, 1 main-chart overlay, 2
// main chart), -1 when the indicator manager does not know it. Kept apart
// from the page headers, whose record types share names with the formula's.

#include <string>

namespace app {

int IndicatorPaneType(const std::string& name);

}  // namespace app
