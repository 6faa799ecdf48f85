// Printing (to a PDF, rendered back to an image) and sounds.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/printing/PrintJob.h"
#include "platform/shell/ShellHost.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinMessages.h"

namespace {

using platform::testing::TempFolder;

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Appends the low byte first, as RIFF files store numbers: 40 becomes 40, 0, 0, 0.
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}

// Renders the first page of a PDF with the poppler tool, at 30 dots an inch.
QImage RenderPdf(const std::string& pdf, const std::string& stem) {
  // With -singlefile the tool adds no page number, so the picture is found at the stem plus
  // ".png". A tool that cannot start, runs over a minute or fails yields a null image, which the
  // caller must check.
  QProcess tool;
  tool.start("pdftoppm",
             {"-png", "-r", "30", "-singlefile", QString::fromStdString(pdf), QString::fromStdString(stem)});
  if (!tool.waitForFinished(60'000) || tool.exitCode() != 0) return QImage();
  return QImage(QString::fromStdString(stem + ".png"));
}

// Loose limits, because scaling and compression shift the colours slightly.
bool Reddish(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }
bool Whitish(QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; }  // the PDF's picture is compressed

TEST(Printing, APageDrawnOnTheCanvasLandsInThePdf) {
  platform::TestDriver driver;
  TempFolder folder;
  const std::string pdf = folder.path("page.pdf");
  platform::PdfPrintHost host(pdf);
  // The host is a local object registered by pointer, so it is unregistered again once the
  // document has ended.
  platform::SetPrintHost(&host);
  ASSERT_TRUE(platform::ConfirmPrint(0));

  platform::PrintJob job;
  ASSERT_TRUE(job.BeginDoc("报表"));
  const int pw = job.PageWidth(), ph = job.PageHeight();
  ASSERT_GT(pw, 2000);  // A4 at 300 dots an inch
  // The views' layout: margins of a twentieth, a frame, and a red block in
  // the top-left quarter of the printable area.
  const int mx = pw / 20, my = ph / 20;
  HDC canvas = job.Canvas();
  // Right and bottom are excluded, hence the + 2. With a page width of 2480, mx is 124 and the
  // frame's columns run from 123 to 2357, one outside the printable area on either side.
  Rectangle(canvas, mx - 1, my - 1, pw - mx + 2, ph - my + 2);
  RECT block{mx, my, pw / 2, ph / 2};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(canvas, &block, red);
  DeleteObject(red);
  ASSERT_TRUE(job.NewPage());
  // The canvas is asked for again after the page change instead of reusing the earlier handle.
  TextOutA(job.Canvas(), mx, my, "page 2", 6);
  // The document is ended before the external tools read the PDF.
  ASSERT_TRUE(job.EndDoc());
  platform::SetPrintHost(nullptr);

  const QImage page = RenderPdf(pdf, folder.path("page"));
  ASSERT_FALSE(page.isNull()) << "pdftoppm could not render the PDF";
  // Compare regions, not pixels: the quarter is red, the bottom right is white.
  EXPECT_TRUE(Reddish(page.pixel(page.width() / 4, page.height() / 4)));
  // Three quarters across and down is beyond the red block, which ends at half the page, and still
  // inside the frame, so it shows bare paper.
  EXPECT_TRUE(Whitish(page.pixel(page.width() * 3 / 4, page.height() * 3 / 4)));
  QProcess info;
  info.start("pdfinfo", {QString::fromStdString(pdf)});
  ASSERT_TRUE(info.waitForFinished(60'000));
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+2\\n")));
}

TEST(Printing, NothingIsPrintedWithoutConfirmationOrHost) {
  platform::TestDriver driver;
  TempFolder folder;
  platform::PdfPrintHost host(folder.path("none.pdf"));
  // Covers a declined confirmation first; with the host then removed, a job cannot begin and so
  // has neither a canvas nor further pages.
  host.SetConfirm(false);
  platform::SetPrintHost(&host);
  EXPECT_FALSE(platform::ConfirmPrint(0));
  platform::SetPrintHost(nullptr);
  platform::PrintJob job;
  EXPECT_FALSE(job.BeginDoc("x"));
  EXPECT_EQ(job.Canvas(), nullptr);
  EXPECT_FALSE(job.NewPage());
}

TEST(Sound, OnlyWaveFilesArePlayedAndEachCallIsRecorded) {
  platform::TestDriver driver;
  TempFolder folder;
  std::vector<std::uint8_t> wav{'R', 'I', 'F', 'F'};
  // The RIFF size leaves out the first 8 bytes: 4 for WAVE, 24 for the format chunk, 8 for the
  // data header and 4 samples make 40.
  Put32(wav, 36 + 4);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(wav, 16);
  wav.insert(wav.end(), {1, 0, 1, 0});  // PCM, mono
  Put32(wav, 8000);
  // Bytes per second: 8000 samples of one channel at one byte each.
  Put32(wav, 8000);
  wav.insert(wav.end(), {1, 0, 8, 0, 'd', 'a', 't', 'a'});
  Put32(wav, 4);
  // Samples of 8 bits are unsigned, so 128 is silence.
  wav.insert(wav.end(), {128, 128, 128, 128});
  WriteBytes(folder.path("alarm.wav"), wav);
  // The name ends in .wav but the content does not start with RIFF, so the extension alone must
  // not decide.
  WriteBytes(folder.path("fake.wav"), {'M', 'Z', 0, 0});
  // Twenty bytes end right after the format chunk's length, so the header starts correctly but its
  // format data is absent.
  std::vector<std::uint8_t> truncated(wav.begin(), wav.begin() + 20);
  WriteBytes(folder.path("cut.wav"), truncated);

  EXPECT_TRUE(platform::IsWaveFile(folder.path("alarm.wav")));
  EXPECT_FALSE(platform::IsWaveFile(folder.path("fake.wav")));
  EXPECT_FALSE(platform::IsWaveFile(folder.path("cut.wav")));
  EXPECT_FALSE(platform::IsWaveFile(folder.path("missing.wav")));

  EXPECT_TRUE(PlaySoundA(folder.path("alarm.wav").c_str(), nullptr, SND_ASYNC | SND_FILENAME));
  // Exactly one event also shows that the IsWaveFile checks above recorded nothing.
  ASSERT_EQ(driver.Shell().Events().size(), 1u);
  EXPECT_EQ(driver.Shell().Events()[0].target, folder.path("alarm.wav"));
  EXPECT_EQ(driver.Shell().Events()[0].flags, SND_ASYNC | SND_FILENAME);
}

}  // namespace
