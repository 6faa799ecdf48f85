// A page with one quote list over the test market, headless: the page window
// in a stand-in main window, the quote views' host recording what the list
// asks of the main window, and the fake loop driving keys, mouse and timers.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <vector>

#include "QuoteTestEnv.h"
#include "pages/PageWindowFixture.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/WindowRegistry.h"
#include "platform/windows/WindowState.h"
#include "quotes/ColumnSchemes.h"
#include "quotes/QuoteViewHost.h"
#include "quotes/ReportGrid.h"
#include "quotes/TReport.h"

#include <functional>

namespace quotestest {

class RecordingQuoteHost : public QuoteViewHost {
 public:
  TBlockGroup* Blocks() override { return blocks; }
  HWND MainWindow() override { return main; }
  bool HasMarketRight(int, int) override { return true; }
  void SelectOrderContract(const STKPTR& s) override { contracts.push_back(s); }
  // A copy, as the main window takes one; then what the main window does with it.
  void OpenView(const ViewRequest& request) override {
    charts.push_back(request);
    if (onOpen) onOpen(request);
  }
  std::function<void(const ViewRequest&)> onOpen;
  TBlockGroup* blocks = nullptr;
  HWND main = 0;
  std::vector<STKPTR> contracts;
  std::vector<ViewRequest> charts;
};

class ReportViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(e.ok);
    platform::EnsureQtApplication();
    platform::UseGdiWindowDcs();
    main_ = std::make_unique<pages::testing::MainStandIn>();
    main_->resize(640, 400);
    main_->show();
    pageHost_.main = main_->Handle();
    host_.blocks = e.blocks.get();
    host_.main = main_->Handle();
    SetQuoteHost(&host_);
    factory_.Register(VIEW_REPORT, [](const ViewBuildArgs& a) { return new TReport(a); });
  }
  void TearDown() override {
    page_.reset();
    main_.reset();
    e.env.driver.ProcessPending();
    SetQuoteHost(nullptr);
    FreeColumnTables();
  }

  // A page whose only pane shows a quote list of the block, its tabs the listed blocks.
  TReport& Open(int block, std::vector<std::uint16_t> tabs = {}) {
    page_ = std::make_unique<TMultiViewMain>(&pageHost_, main_.get(), kPageNewEmpty, "", &factory_);
    e.env.driver.ProcessPending();
    TMultiViewChild* blank = page_->Views()[0];
    MVCDATA_12& d = *blank->m_pData;
    if (tabs.empty()) tabs = {static_cast<std::uint16_t>(block)};
    d.blockCount = static_cast<uint32_t>(tabs.size());
    for (std::size_t i = 0; i < tabs.size(); ++i) d.blocks[i] = tabs[i];
    d.currentBlock = static_cast<uint32_t>(block);
    VIEW_ATTR_13 request{};
    InitViewAttributes(VIEW_REPORT, &request, pageHost_.tables);
    request.instrument = STKPTR(255, 255, 0xFFFF);
    page_->SwitchPaneView(blank->node, &request, 1, false);
    e.env.driver.ProcessPending();
    report_ = dynamic_cast<TReport*>(page_->Views()[0]);
    EXPECT_NE(report_, nullptr);
    return *report_;
  }

  HWND Grid() { return report_->Grid(); }
  void Press(int vk) {
    e.env.driver.KeyDown(vk, Grid());
    e.env.driver.KeyUp(vk, Grid());
    e.env.driver.ProcessPending();
  }
  // A mouse message at a point of the grid (which fills the view's top left),
  // routed as real input from the view's window down.
  void Mouse(UINT msg, int x, int y) {
    e.env.driver.Mouse(msg, report_->Handle(), x, y);
    e.env.driver.ProcessPending();
  }
  RECT Cell(int col, int row) { return report_->Model().CellRect(col, row); }
  int ColumnOf(int id) {
    for (uint32_t c = 0; c < report_->m_Attr.columnCount; ++c)
      if (report_->m_Attr.columns[c] == id) return static_cast<int>(c);
    return -1;
  }
  // Pixels of the cell within `tolerance` of the colour.
  int Inked(int col, int row, COLORREF colour, int tolerance = 60) {
    const QImage& image = report_->GridImage();
    const RECT r = Cell(col, row);
    int n = 0;
    for (int y = r.top; y < r.bottom && y < image.height(); ++y) {
      for (int x = r.left; x < r.right && x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        const int d = std::abs(qRed(p) - static_cast<int>(colour & 0xFF)) +
                      std::abs(qGreen(p) - static_cast<int>((colour >> 8) & 0xFF)) +
                      std::abs(qBlue(p) - static_cast<int>((colour >> 16) & 0xFF));
        n += d <= tolerance ? 1 : 0;
      }
    }
    return n;
  }
  STKPTR Selected() { return RowInstrument(report_->RowEntries()[report_->Model().Row() - 1]); }

  QuoteEnv e;
  std::unique_ptr<pages::testing::MainStandIn> main_;
  pages::testing::HostStandIn pageHost_;
  RecordingQuoteHost host_;
  ViewFactory factory_;
  std::unique_ptr<TMultiViewMain> page_;
  TReport* report_ = nullptr;
};

}  // namespace quotestest
