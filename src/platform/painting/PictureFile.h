// Internal to the painting room: the bytes of a picture file (bitmap, icon),
// read through the path resolver as every file is; empty when the file is
// missing, unreadable, empty or over maxBytes (not a picture we draw).
#pragma once

#include <QByteArray>
#include <cstdint>

namespace platform {

QByteArray ReadPictureFile(const char* path, std::int64_t maxBytes);

}  // namespace platform
