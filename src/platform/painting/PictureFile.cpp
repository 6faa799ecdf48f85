#include "platform/painting/PictureFile.h"

#include "platform/files/FileApi.h"

namespace platform {

QByteArray ReadPictureFile(const char* path, std::int64_t maxBytes) {
  if (!path) return {};
  // The system's paths are Windows-style GBK bytes: resolve and read them as
  // bytes, never through a locale's idea of file names.
  FileHandle fd = OpenFile(path, kFileRead, OpenDisposition::kOpenExisting);
  if (fd == kNoFile) return {};
  const std::int64_t size = FileSize(fd);
  QByteArray bytes;
  if (size > 0 && size <= maxBytes) {
    bytes.resize(static_cast<qsizetype>(size));
    if (ReadAll(fd, bytes.data(), static_cast<std::size_t>(size)) != size) bytes.clear();
  }
  CloseFileHandle(fd);
  return bytes;
}

}  // namespace platform
