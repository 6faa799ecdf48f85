#pragma once
// The program's view registration table: one row per view kind, naming the
// constructor the page's view factory calls for it. A new view kind gets its
// row in this one place (see src/pages/README.md).

#include <cstdint>
#include <vector>

#include "pages/ViewHistory.h"

namespace app {

struct ViewRegistration {
  int16_t kind;
  ViewFactory::Builder build;
};

// The rows, in kind order.
std::vector<ViewRegistration> ProgramViewTable();

// Registers every row with the factory (what the running program does before
// its start page opens).
void RegisterProgramViews(ViewFactory& factory);

}  // namespace app
