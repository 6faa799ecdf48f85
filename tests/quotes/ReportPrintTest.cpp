// Printing the quote list: a print of a real list to PDF, checked by
// rendering it, and a cancelled print dialog.
#include <QProcess>
#include <filesystem>

#include "ReportViewFixture.h"
#include "platform/printing/PrintJob.h"
#include "quotes/ViewPrintout.h"

namespace quotestest {
namespace {

// Renders the first page of a PDF with the poppler tool.
QImage RenderPdf(const std::string& pdf, const std::string& stem) {
  QProcess tool;
  tool.start("pdftoppm",
             {"-png", "-r", "40", "-singlefile", QString::fromStdString(pdf), QString::fromStdString(stem)});
  if (!tool.waitForFinished(60'000) || tool.exitCode() != 0) return QImage();
  return QImage(QString::fromStdString(stem + ".png"));
}

TEST_F(ReportViewTest, PrintsTheListInBlackAndWhiteToPdfAndCancelPrintsNothing) {
  const std::string pdf = e.env.tree.path("list.pdf");
  platform::PdfPrintHost host(pdf);
  platform::SetPrintHost(&host);
  TReport& r = Open(kFutures);
  host.SetConfirm(false);
  r.Print();
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_TRUE(e.env.Boxes().empty());
  host.SetConfirm(true);
  r.Print();
  platform::SetPrintHost(nullptr);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_TRUE(e.env.Boxes().empty());
  const QImage page = RenderPdf(pdf, e.env.tree.path("list"));
  ASSERT_FALSE(page.isNull()) << "pdftoppm could not render the PDF";
  // Inside the frame: mostly paper, some ink (texts), no colour at all.
  const int mx = page.width() / 20, my = page.height() / 20;
  int white = 0, black = 0, coloured = 0, n = 0;
  for (int y = my + 4; y < page.height() / 3; ++y)
    for (int x = mx + 4; x < page.width() - mx - 4; ++x) {
      const QRgb p = page.pixel(x, y);
      const int spread = std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)});
      coloured += spread > 60;
      white += qGray(p) > 200;
      black += qGray(p) < 100;
      ++n;
    }
  EXPECT_GT(white, n / 2) << "backgrounds print as paper";
  EXPECT_GT(black, 50) << "texts print as ink";
  EXPECT_EQ(coloured, 0);
  // The header line above the picture, in the top margin's band.
  int header = 0;
  for (int y = 0; y < my + 2; ++y)
    for (int x = 0; x < page.width() / 2; ++x) header += qGray(page.pixel(x, y)) < 128;
  EXPECT_GT(header, 10);
}

// The block-tab strip at the list's foot prints its tabs' names on paper,
// not as a band of ink (its skin colours are none of the scheme's).
TEST_F(ReportViewTest, TheBlockTabsPrintTheirNames) {
  const std::string pdf = e.env.tree.path("tabs.pdf");
  platform::PdfPrintHost host(pdf);
  platform::SetPrintHost(&host);
  TReport& r = Open(kFutures, {kFutures, kStocks});
  host.SetConfirm(true);
  r.Print();
  platform::SetPrintHost(nullptr);
  const QImage page = RenderPdf(pdf, e.env.tree.path("tabs"));
  ASSERT_FALSE(page.isNull()) << "pdftoppm could not render the PDF";
  const PrintoutLayout l = LayOutPrintout(page.width(), page.height(), r.width(), r.height());
  ASSERT_GT(l.width, 0);
  // The strip: the window's lowest 22 rows, minus the scroll bar's panel at
  // the right (60 pixels); turned, the window's foot lies at the left.
  const double s = l.turned ? static_cast<double>(l.width) / r.height() : static_cast<double>(l.height) / r.height();
  const int strip = static_cast<int>(20 * s), along = static_cast<int>((r.width() - 70) * s);
  int ink = 0, n = 0;
  for (int a = 2; a < along; ++a)
    for (int b = 1; b < strip; ++b) {
      const int x = l.turned ? l.marginX + b : l.marginX + a;
      const int y = l.turned ? l.marginY + a : l.marginY + l.height - b;
      ink += qGray(page.pixel(x, y)) < 128;
      ++n;
    }
  ASSERT_GT(n, 100);
  EXPECT_LT(ink, n / 2) << "the strip is paper";
  EXPECT_GT(ink, 5) << "with the tabs' names in ink";
}

}  // namespace
}  // namespace quotestest
