// Printing the quote list: where the picture goes on the page and when it
// turns, the black-and-white map (both orientations agree up to the turn),
// and a print of a real list to PDF checked by rendering it.
#include <QProcess>
#include <filesystem>

#include "ReportViewFixture.h"
#include "platform/printing/PrintJob.h"
#include "quotes/PrintPicture.h"

namespace quotestest {
namespace {

TEST(PrintPlacementTest, TurnsOnlyWhenThePaperAndTheWindowDifferInOrientation) {
  struct Case {
    int pw, ph, w, h;
    bool rotate;
  };
  const Case cases[] = {
      {2480, 3508, 1000, 600, true},   // wide window, portrait paper
      {3508, 2480, 1000, 600, false},  // wide window, landscape paper
      {2480, 3508, 600, 1000, false},  // tall window, portrait paper
      {2480, 3508, 700, 700, false},   // a square window never turns
      {3000, 3000, 1000, 600, false},  // nor on a square printable area
  };
  for (const Case& c : cases) {
    const PrintPlacement p = PlacePrint(c.pw, c.ph, c.w, c.h);
    EXPECT_EQ(p.rotate, c.rotate) << c.pw << "x" << c.ph << " " << c.w << "x" << c.h;
    EXPECT_EQ(p.mx, c.pw / 20);
    EXPECT_EQ(p.my, c.ph / 20);
    EXPECT_LE(p.w + 1, c.pw - 2 * p.mx);
    EXPECT_LE(p.h + 1, c.ph - 2 * p.my);
    // Proportions kept (the picture's long side follows the window's).
    const double window = double(c.rotate ? c.h : c.w) / (c.rotate ? c.w : c.h);
    EXPECT_NEAR(double(p.w + 1) / (p.h + 1), window, 0.01);
  }
  const PrintPlacement p = PlacePrint(2480, 3508, 1000, 600);
  EXPECT_EQ(p.w, static_cast<int>(600 * (3158.0f / 1000)) - 1);  // s = min(AH / W, AW / H)
}

TEST(PrintMapTest, BackgroundsBecomePaperAndBothOrientationsAgree) {
  // A synthetic list: a header band, two row colours, text strokes, a line.
  const COLORREF header = RGB(48, 48, 96), odd = RGB(0, 0, 0), even = RGB(32, 32, 32);
  QImage w(40, 24, QImage::Format_RGB32);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) {
      const COLORREF c = y < 6 ? header : (y / 6) % 2 ? odd : even;
      w.setPixel(x, y, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    }
  for (int x = 3; x < 12; ++x) w.setPixel(x, 9, qRgb(240, 0, 0));    // red text
  for (int x = 20; x < 30; ++x) w.setPixel(x, 15, qRgb(0, 220, 0));  // green text
  for (int y = 0; y < 24; ++y) w.setPixel(35, y, qRgb(90, 90, 90));  // a grid line
  const std::vector<COLORREF> paper{odd, header, even};
  const QImage flat = PrintMap(w, false, paper);
  const QImage turned = PrintMap(w, true, paper);
  ASSERT_EQ(turned.width(), 24);
  ASSERT_EQ(turned.height(), 40);
  int ink = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool black = (flat.pixel(x, y) & 0xFFFFFF) == 0;
      ink += black;
      EXPECT_EQ(flat.pixel(x, y), turned.pixel(23 - y, x)) << x << "," << y;
    }
  EXPECT_EQ(ink, 9 + 10 + 24) << "texts and the line black, backgrounds white";
  EXPECT_EQ(flat.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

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
