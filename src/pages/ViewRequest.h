// What travels with a view request: the record and, beside it, the list of
// instruments handed over. Kept here, below the views and the main window,
// so that both sides name the same things.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "market/STKPTR.h"
#include "pages/PageRecords.h"
#include "pages/ViewCalls.h"

// The instruments a chart or F10 view can page through, and its place in them.
// Shared by every view that took the list; freed with the last of them.
struct InstrumentList {
  std::shared_ptr<const std::vector<STKPTR>> items;
  int position = -1;
};

// A view request: the record that builds or re-targets a view, with the
// instrument list that travels beside it (never inside the stored record).
struct ViewRequest {
  VIEW_ATTR_13 attr{};
  InstrumentList list;
};
