/*
 * Encodes a picture as an uncompressed bitmap in memory and brings it to the target path. BMP
 * bytes go straight to the file saver. Other formats pass through two temporary files, the bitmap
 * and its conversion, and only a successful conversion is copied over the target. SavePicture
 * deletes the temporary files it made on success and on failure.
 */
#include "kline/CapturePicture.h"

#include <unistd.h>

#include <strings.h>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "controls/SmoothLine.h"
#include "platform/files/FileApi.h"
#include "platform/files/SaveFile.h"

namespace {

void Put16(std::string& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8);
}

void Put32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A new, empty file in the temporary folder whose name no other file has;
// its path, or "" when none could be made.
std::string ExclusiveTempFile(const char* extension) {
  static std::atomic<unsigned> serial{0};
  const std::string folder = platform::GetTempFolder();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Process id and serial keep names apart between processes and calls. A name left over from an
    // earlier run makes kCreateNew fail, and the next attempt takes the next serial.
    const std::string path =
        folder + "kalo-capture-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1)) + extension;
    const platform::FileHandle fd =
        platform::OpenFile(path, platform::kFileWrite, platform::OpenDisposition::kCreateNew);
    if (fd != platform::kNoFile) {
      platform::CloseFileHandle(fd);
      return path;
    }
  }
  return {};
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  const platform::FileHandle fd =
      platform::OpenFile(path, platform::kFileWrite, platform::OpenDisposition::kOpenExisting);
  if (fd == platform::kNoFile) return false;
  // A short write counts as failure, so a truncated bitmap never reaches the converter.
  const bool ok = platform::WriteAll(fd, bytes.data(), bytes.size()) == static_cast<std::int64_t>(bytes.size());
  platform::CloseFileHandle(fd);
  return ok;
}

}  // namespace

std::string BmpFileBytes(const QImage& picture) {
  if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return {};
  // Format_RGB32 gives one QRgb per pixel, which the scan line cast below depends on.
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  const std::uint32_t width = rgb.width();
  const std::uint32_t height = rgb.height();
  // Rounds the row up to whole 32-bit units: 3 pixels are 72 bits, (72 + 31) / 32 * 4 = 12 bytes,
  // so 9 colour bytes are followed by 3 zero bytes.
  const std::uint32_t stride = (width * 24 + 31) / 32 * 4;
  const std::uint32_t imageSize = stride * height;
  std::string out(54 + static_cast<std::size_t>(imageSize), '\0');
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, 54 + imageSize);
  Put32(out, 10, 54);
  Put32(out, 14, 40);
  Put32(out, 18, width);
  Put32(out, 22, height);
  Put16(out, 26, 1);
  Put16(out, 28, 24);
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(static_cast<int>(height - 1 - y)));
    char* row = &out[54 + static_cast<std::size_t>(y) * stride];
    for (std::uint32_t x = 0; x < width; ++x) {
      row[3 * x] = static_cast<char>(qBlue(src[x]));
      row[3 * x + 1] = static_cast<char>(qGreen(src[x]));
      row[3 * x + 2] = static_cast<char>(qRed(src[x]));
    }
  }
  return out;
}

std::string PictureFileName(const std::string& chosen, const std::string& extension) {
  const std::size_t n = extension.size();
  // The size test comes first because a name shorter than the extension would make the offset wrap
  // below the string. With ".bmp", "chart.BMP" stays as it is and "chart" becomes "chart.bmp".
  if (chosen.size() >= n && strncasecmp(chosen.c_str() + chosen.size() - n, extension.c_str(), n) == 0) return chosen;
  return chosen + extension;
}

PictureSaveResult SavePicture(const QImage& picture, const std::string& target, const std::string& extension) {
  const std::string bmp = BmpFileBytes(picture);
  if (bmp.empty()) return PictureSaveResult::kCannotWrite;
  if (strcasecmp(extension.c_str(), ".bmp") == 0)
    return platform::SaveFileContents(target, bmp) ? PictureSaveResult::kSaved : PictureSaveResult::kCannotWrite;

  const std::string source = ExclusiveTempFile(".bmp");
  if (source.empty() || !WriteWhole(source, bmp)) {
    // The file exists from the moment its name was reserved, so a failed write still has to remove
    // it.
    if (!source.empty()) platform::DeleteFilePath(source);
    return PictureSaveResult::kCannotWrite;
  }
  const std::string converted = ExclusiveTempFile(extension.c_str());
  // This result also stands when no second temporary file could be made.
  PictureSaveResult result = PictureSaveResult::kConvertFailed;
  if (!converted.empty() && controls::ConvertBitmapFile(source.c_str(), converted.c_str())) {
    result =
        platform::CopyFilePath(converted, target, false) ? PictureSaveResult::kSaved : PictureSaveResult::kCannotWrite;
  }
  platform::DeleteFilePath(source);
  if (!converted.empty()) platform::DeleteFilePath(converted);
  return result;
}
