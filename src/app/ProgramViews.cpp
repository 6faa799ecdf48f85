#include "app/ProgramViews.h"

#include "app/StandInViews.h"
#include "quotes/TReport.h"

namespace app {

std::vector<ViewRegistration> ProgramViewTable() {
  // A view class takes its kind's row in place of its stand-in.
  return {
      {VIEW_TREND, StandInBuilder(VIEW_TREND)},      //
      {VIEW_KLINE, StandInBuilder(VIEW_KLINE)},      //
      {VIEW_RANKING, StandInBuilder(VIEW_RANKING)},  //
      {VIEW_REPORT, [](const ViewBuildArgs& a) { return new TReport(a); }},
      {VIEW_NEWS, StandInBuilder(VIEW_NEWS)},      //
      {VIEW_F10, StandInBuilder(VIEW_F10)},        //
      {VIEW_NOTICE, StandInBuilder(VIEW_NOTICE)},  //
  };
}

void RegisterProgramViews(ViewFactory& factory) {
  for (ViewRegistration& row : ProgramViewTable()) factory.Register(row.kind, std::move(row.build));
}

}  // namespace app
