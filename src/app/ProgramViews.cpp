/*
 * Connects view kinds to their classes. RegisterProgramViews() installs the market table lookup
 * and the K-line properties page, then hands the table's rows to the factory.
 */
#include "app/ProgramViews.h"

#include "app/options/KLinePropertiesPage.h"
#include "charts/TRendForm.h"
#include "formula/MarketTablesLookup.h"
#include "info/InfoViews.h"
#include "kline/TTechForm.h"
#include "quotes/TInteSort.h"
#include "quotes/TReport.h"

namespace app {

// The builders capture nothing, so they may be stored and called at any later time. Each returns a
// new view as a raw pointer, which the caller takes over.
std::vector<ViewRegistration> ProgramViewTable() {
  return {
      {VIEW_TREND, [](const ViewBuildArgs& a) { return new TRendForm(a); }},
      {VIEW_KLINE, [](const ViewBuildArgs& a) { return new TTechForm(a); }},
      {VIEW_RANKING, [](const ViewBuildArgs& a) { return new TInteSort(a); }},
      {VIEW_REPORT, [](const ViewBuildArgs& a) { return new TReport(a); }},
      {VIEW_NEWS, [](const ViewBuildArgs& a) { return new info::TMsgForm(a); }},
      {VIEW_F10, [](const ViewBuildArgs& a) { return new info::TTextForm(a); }},
      {VIEW_NOTICE, [](const ViewBuildArgs& a) { return new info::TZQNote(a); }},
  };
}

void RegisterProgramViews(ViewFactory& factory) {
  // The charts' formulas look instruments and scheme colours up in the market tables.
  InstallMarketTablesLookup();
  InstallKLinePropertiesPage();
  // The table is a temporary that lives until the loop ends, so its builders can be moved out.
  for (ViewRegistration& row : ProgramViewTable()) factory.Register(row.kind, std::move(row.build));
}

}  // namespace app
