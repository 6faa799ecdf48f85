// A chart view benchmark's scene: the settings every view benchmark starts
// from, and a window holding a page whose one pane shows the view, sized to
// the window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MarketFixtures.h"
#include "OffscreenQt.h"
#include "TempInstallTree.h"
#include "market/TDataIO.h"
#include "PageHostStandIn.h"
#include "market/UtilSettings.h"
#include "pages/TMultiViewChild.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewHistory.h"
#include "platform/painting/GdiWindowDcs.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/TForm.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"

namespace benchpages {

// Offscreen Qt with window DCs, fresh settings over the user folder, and a
// colour scheme whose slots all differ (slot 0, the background, black).
inline void StartViewBench(const std::string& userFolder) {
  StartOffscreenQt();
  platform::UseGdiWindowDcs();
  Settings() = UtilSettings{};
  Settings().userFolder = userFolder;
  for (int i = 0; i < kColorSlots; ++i) Settings().colors[i] = RGB((i * 37) % 256, (i * 91) % 256, (i * 53) % 256);
  Settings().colors[0] = RGB(0, 0, 0);
}

// One futures market trading round the clock (folder f) with these contracts,
// written into the tree and loaded; false when the market does not load.
inline bool OpenAllDayMarket(fixtures::TempInstallTree& tree, const std::vector<fixtures::NameDesc>& names) {
  fixtures::MarketDesc own;
  own.type = 2;
  own.folder = "f";
  own.ext = "x";
  own.classes = {fixtures::ClassDesc{"A", false, {{0, 1440}}, 0, 1440}};
  fixtures::WriteMkinfo(tree.path("cfg/mkinfo.cfg"), {own});
  fixtures::WriteNameTable(tree.path("data/f/nametbl.x"), names);
  return TDataIO::InitMarkets(true, 0) == 1;
}

class OneViewPage {
 public:
  OneViewPage(std::int16_t kind, ViewFactory::Builder build, int width, int height, const STKPTR& instrument,
              bool sidePanel = false) {
    window = std::make_unique<platform::TForm>();
    window->resize(width, height);
    window->show();
    host.main = window->Handle();
    factory.Register(kind, std::move(build));
    page = std::make_unique<TMultiViewMain>(&host, window.get(), kPageNewEmpty, "", &factory);
    platform::ProcessPending();
    TMultiViewChild* blank = page->Views()[0];
    blank->m_pData->sidePanel = sidePanel ? 1 : 0;
    VIEW_ATTR_13 request{};
    InitViewAttributes(kind, &request, host.tables);
    request.instrument = instrument;
    page->SwitchPaneView(blank->node, &request, 1, false);
    platform::ProcessPending();
    if (TMultiViewChild* view = page->Views()[0]) {
      SetWindowPos(view->Handle(), 0, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      platform::ProcessPending();
    }
  }
  ~OneViewPage() {
    page.reset();
    window.reset();
  }
  OneViewPage(const OneViewPage&) = delete;
  OneViewPage& operator=(const OneViewPage&) = delete;

  // The pane's view as the kind the builder made (null when it made another).
  template <class View>
  View* As() const {
    return dynamic_cast<View*>(page->Views()[0]);
  }

  PageHostStandIn host;
  std::unique_ptr<platform::TForm> window;
  ViewFactory factory;
  std::unique_ptr<TMultiViewMain> page;
};

}  // namespace benchpages
