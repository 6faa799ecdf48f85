// Finding views on a page and passing an instrument to the linked chart views.
#pragma once

#include <cstdint>
#include <vector>

#include "pages/PageRecords.h"
#include "pages/ViewRequest.h"

// What the page asks of a view here.
class PageViewRef {
 public:
  virtual ~PageViewRef() = default;
  virtual int16_t Kind() const = 0;
  virtual bool Linked() const = 0;
  // Command 1: show the instrument; the request (record and hand-over list) may be null.
  virtual void HandleCommand(int code, const STKPTR& instrument, uint32_t block, const ViewRequest* request) = 0;
};

// The active view when it has the kind and qualifies (any view, or linked),
// else the first such view in page order; null when none.
PageViewRef* FindView(const std::vector<PageViewRef*>& views, PageViewRef* active, int16_t kind, bool any_view);

// Shows the request in every linked trend, K-line and F10 view in page order.
// `maximise` is called for the first served view that is not `maximised`
// when asked to. Returns 1 when the last view served is a chart view, 0
// when it is an F10 view or when none is linked (the caller then opens the
// request in the active pane).
int ShowInLinkedViews(const std::vector<PageViewRef*>& views, const ViewRequest& request, bool maximise,
                      const PageViewRef* maximised, void (*post_maximise)(PageViewRef*, void*), void* context);
