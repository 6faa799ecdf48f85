/*
 * Picks a view by kind and passes a request to the linked trend, K-line and F10 views, both in the
 * order of the page's list.
 */
#include "pages/LinkedViews.h"

#include "pages/ViewHistory.h"

PageViewRef* FindView(const std::vector<PageViewRef*>& views, PageViewRef* active, int16_t kind, bool any_view) {
  // The null test comes first because active may be null.
  auto fits = [&](const PageViewRef* v) { return v != nullptr && v->Kind() == kind && (any_view || v->Linked()); };
  if (fits(active)) return active;
  for (PageViewRef* v : views)
    if (fits(v)) return v;
  return nullptr;
}

int ShowInLinkedViews(const std::vector<PageViewRef*>& views, const ViewRequest& request, bool maximise,
                      const PageViewRef* maximised, void (*post_maximise)(PageViewRef*, void*), void* context) {
  int result = 0;
  bool maximised_one = false;
  for (PageViewRef* v : views) {
    const int16_t kind = v->Kind();
    if ((kind != VIEW_TREND && kind != VIEW_KLINE && kind != VIEW_F10) || !v->Linked()) continue;
    v->HandleCommand(1, request.attr.instrument, request.attr.currentBlock, &request);
    // At most one view is posted, however many are served.
    if (maximise && v != maximised && !maximised_one && post_maximise != nullptr) {
      post_maximise(v, context);
      maximised_one = true;
    }
    // Each served view overwrites this: trend followed by F10 gives 0.
    result = kind == VIEW_F10 ? 0 : 1;
  }
  return result;
}
