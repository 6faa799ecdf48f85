// Saving a captured picture: the 24-bit bitmap file written by our own
// writer, PNG and JPEG through the chart base's conversion (Qt's image
// writers), the extension rule of the save dialog and the replacement of an
// existing file only once the new picture is whole. GUI thread only.
#pragma once

#include <QImage>
#include <string>

// The bytes of a BMP file of the picture: the 14-byte file header, the
// 40-byte information header (24 bits, no compression) and the pixel rows,
// bottom row first, each padded to a multiple of 4 bytes. Empty for an
// empty picture.
std::string BmpFileBytes(const QImage& picture);

// The name the picture is saved under: the chosen name with the filter's
// extension (".bmp") appended unless its last four characters already are
// that extension in any letter case.
std::string PictureFileName(const std::string& chosen, const std::string& extension);

enum class PictureSaveResult {
  kSaved,
  kCannotWrite,    // the file could not be created or replaced
  kConvertFailed,  // the format could not be written
};

// Writes the picture under `target` in the format of `extension` (".bmp",
// ".png", ".jpg"). The bitmap a conversion reads is a new file of its own in
// the temporary folder, removed afterwards; an existing target keeps its old
// content until the new picture is complete, and keeps it on any failure.
PictureSaveResult SavePicture(const QImage& picture, const std::string& target, const std::string& extension);
