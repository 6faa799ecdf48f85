// Printing the quote list: a print of a real list to PDF, checked by
// rendering it, and a cancelled print dialog.
#include <QProcess>
#include <filesystem>

#include "ReportViewFixture.h"
#include "platform/printing/PrintJob.h"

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

}  // namespace
}  // namespace quotestest
