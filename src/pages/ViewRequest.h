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
#include "platform/windows/WinTypes.h"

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

// The open-view message carries the address of a 504-byte view record, and
// any sender may pass just that. A sender that hands over an instrument list
// as well sends its whole request through SendViewRequest, which vouches for
// the address while the call lasts; the receiver reads past the record only
// at a vouched address.
LRESULT SendViewRequest(HWND window, UINT message, const ViewRequest& request);
// The request at lParam (not null): whole when vouched for, else the view
// record alone with no list.
ViewRequest ReceivedViewRequest(LPARAM lParam);
