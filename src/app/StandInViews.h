#pragma once
// Stand-ins for the page's views until their own parts exist: a pane of each
// view kind that keeps the view record and pane data it was built from (so a
// page read and saved again keeps its content) and shows its kind's name.

class ViewFactory;

namespace app {

// Registers a stand-in for every view kind that has no class of its own yet.
void RegisterStandInViews(ViewFactory& factory);

// The name a stand-in shows for a view kind (UTF-8; empty for an unknown kind).
const char* StandInViewName(int kind, bool tickMode);

}  // namespace app
