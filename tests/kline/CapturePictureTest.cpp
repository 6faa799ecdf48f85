// Saving a captured picture: the bitmap writer's bytes, the extension rule,
// and that an existing file keeps its content until the new picture is whole.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kline/CapturePicture.h"
#include "platform/files/FileFaultHook.h"
#include "platform/qt/QtApplication.h"

namespace {

namespace fs = std::filesystem;

// Reads four bytes as a little-endian number, starting from the highest at at + 3, so 36 00 00 00
// (hex) gives 54. The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended
// over the bytes already gathered. The caller must make sure that at + 3 lies inside the string.
std::uint32_t U32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}
std::uint16_t U16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Red follows the column, green the row and blue both, so swapped channels or flipped rows change
// the picture. Pixel (0, 1) is red 1, green 22, blue 6. qRgb keeps the low eight bits, so in wider
// pictures red wraps: column 29 gives 291, stored as 35.
QImage Pattern(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(10 * x + 1, 20 * y + 2, 3 * (x + y) + 3));
  return image;
}

TEST(CapturePicture, BitmapHeaderRowsAndPadding) {
  struct Case {
    int width;
    // Bytes in one stored row: three per pixel, rounded up to a multiple of four. Width 3 needs 9
    // and takes 12; width 4 needs exactly 12 and has no padding.
    std::uint32_t stride;
  } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}};
  for (const Case& c : cases) {
    const QImage picture = Pattern(c.width, 2);
    const std::string b = BmpFileBytes(picture);
    // Has to stop the test on a mismatch, because the checks below index into the bytes without
    // testing the length.
    ASSERT_EQ(b.size(), 54 + 2 * c.stride) << c.width;
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(U32(b, 2), b.size());
    EXPECT_EQ(U32(b, 6), 0u);
    EXPECT_EQ(U32(b, 10), 54u);
    EXPECT_EQ(U32(b, 14), 40u);
    EXPECT_EQ(U32(b, 18), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(U32(b, 22), 2u);  // positive: the bottom row comes first
    EXPECT_EQ(U16(b, 26), 1);
    EXPECT_EQ(U16(b, 28), 24);
    for (std::size_t at : {30, 34, 38, 42, 46, 50}) EXPECT_EQ(U32(b, at), 0u) << at;
    // The first stored row is the picture's bottom row, blue-green-red.
    const QRgb bottomLeft = picture.pixel(0, 1);
    EXPECT_EQ(static_cast<unsigned char>(b[54]), qBlue(bottomLeft));
    EXPECT_EQ(static_cast<unsigned char>(b[55]), qGreen(bottomLeft));
    EXPECT_EQ(static_cast<unsigned char>(b[56]), qRed(bottomLeft));
    // Covers the padding of the first stored row: bytes 60 and 61 for width 2, none for width 4.
    for (std::uint32_t pad = 3 * c.width; pad < c.stride; ++pad) EXPECT_EQ(b[54 + pad], 0) << c.width;
    // Another reader sees the same picture.
    QImage back;
    ASSERT_TRUE(back.loadFromData(reinterpret_cast<const uchar*>(b.data()), static_cast<int>(b.size()), "BMP"));
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), picture);
  }
  // A null picture gives no bytes at all, not a header with zero sizes.
  EXPECT_TRUE(BmpFileBytes(QImage()).empty());
}

TEST(CapturePicture, ExtensionOfTheChosenFilter) {
  struct Case {
    // An extension already there is matched without regard to case and keeps its spelling. A
    // different one stays and the filter's is appended, and a bare "bmp" without a dot does not
    // count as an extension.
    const char* chosen;
    const char* extension;
    const char* saved;
  } cases[] = {{"chart", ".bmp", "chart.bmp"},
               {"chart.BMP", ".bmp", "chart.BMP"},
               {"/tmp/x/chart.bmp", ".bmp", "/tmp/x/chart.bmp"},
               {"chart.png", ".bmp", "chart.png.bmp"},
               {"shot.Png", ".png", "shot.Png"},
               {"bmp", ".bmp", "bmp.bmp"}};
  for (const Case& c : cases) EXPECT_EQ(PictureFileName(c.chosen, c.extension), c.saved) << c.chosen;
}

class PictureSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    // Must be worked out before TMPDIR is changed, since temp_directory_path reads that variable.
    // The process id and test name keep parallel runs apart.
    root_ = fs::temp_directory_path() / ("kalo-picture-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "tmp");
    fs::create_directories(root_ / "out");
    const char* old = getenv("TMPDIR");
    // Copied into a string because the setenv below may invalidate the pointer from getenv.
    oldTmp_ = old != nullptr ? old : "";
    // Tells an unset TMPDIR from an empty one, so that TearDown restores the right state.
    hadTmp_ = old != nullptr;
    setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
  }
  void TearDown() override {
    if (hadTmp_)
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    fs::remove_all(root_);
  }
  bool TempFolderEmpty() const { return fs::is_empty(root_ / "tmp"); }
  fs::path root_;
  std::string oldTmp_;
  bool hadTmp_ = false;
};

TEST_F(PictureSaveTest, EachFormatReadsBackAndLeavesNoTemporaryFile) {
  const QImage picture = Pattern(30, 20);
  for (const char* extension : {".bmp", ".png", ".jpg"}) {
    const fs::path target = root_ / "out" / (std::string("chart") + extension);
    ASSERT_EQ(SavePicture(picture, target.string(), extension), PictureSaveResult::kSaved) << extension;
    QImage back(QString::fromStdString(target.string()));
    ASSERT_FALSE(back.isNull()) << extension;
    EXPECT_EQ(back.size(), picture.size());
    // JPEG is lossy, so only its size is compared.
    if (std::string(extension) != ".jpg") EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_TRUE(TempFolderEmpty()) << extension;
  }
}

// A PNG named "chart" once wrote and removed "chart.bmp" beside it: a
// bitmap of that name is left alone now.
TEST_F(PictureSaveTest, ABitmapBesideTheTargetIsNotTouched) {
  const fs::path beside = root_ / "out" / "chart.bmp";
  std::ofstream(beside, std::ios::binary) << "old bitmap";
  ASSERT_EQ(SavePicture(Pattern(8, 8), (root_ / "out" / "chart").string(), ".png"), PictureSaveResult::kSaved);
  EXPECT_EQ(ReadFile(beside), "old bitmap");
}

TEST_F(PictureSaveTest, AnExistingFileStaysWholeWhenTheNewOneFails) {
  const QImage picture = Pattern(16, 16);
  for (const char* extension : {".bmp", ".png"}) {
    const fs::path target = root_ / "out" / (std::string("old") + extension);
    for (int nth = 1; nth <= 3; ++nth) {
      // Written anew each round, since a round whose save succeeds replaces it. The temporary
      // stream closes at the end of the statement, before the save starts.
      std::ofstream(target, std::ios::binary | std::ios::trunc) << "the old picture";
      {
        platform::ScopedFileFault fault(platform::FileFaultOp::kWrite, nth);
        const PictureSaveResult r = SavePicture(picture, target.string(), extension);
        // Fewer writes than nth means the fault never struck, so the save must have succeeded.
        // With two writes in a save, round 3 ends here and skips the old-content checks.
        if (platform::FileFaultOpsSeen(platform::FileFaultOp::kWrite) < nth) {
          EXPECT_EQ(r, PictureSaveResult::kSaved);
          continue;
        }
        EXPECT_NE(r, PictureSaveResult::kSaved) << extension << " write " << nth;
      }
      EXPECT_EQ(ReadFile(target), "the old picture") << extension << " write " << nth;
      EXPECT_TRUE(TempFolderEmpty()) << extension << " write " << nth;
    }
    // The rename that puts the new picture in place.
    std::ofstream(target, std::ios::binary | std::ios::trunc) << "the old picture";
    {
      platform::ScopedFileFault fault(platform::FileFaultOp::kRename, 1);
      EXPECT_NE(SavePicture(picture, target.string(), extension), PictureSaveResult::kSaved);
    }
    EXPECT_EQ(ReadFile(target), "the old picture") << extension;
  }
}

TEST_F(PictureSaveTest, AFormatThatCannotBeWrittenFailsCleanly) {
  const fs::path target = root_ / "out" / "chart.xyz";
  EXPECT_EQ(SavePicture(Pattern(4, 4), target.string(), ".xyz"), PictureSaveResult::kConvertFailed);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(TempFolderEmpty());
}

}  // namespace
