/*
 * Copies the primary screen into a pixel array of 32 bits each, rows packed; without a screen or
 * an image the default ScreenPicture comes back.
 */
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstring>

#include "platform/painting/ScreenGrab.h"

namespace platform {

ScreenPicture GrabScreen() {
  ScreenPicture out;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return out;
  const QImage image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) return out;
  out.width = image.width();
  out.height = image.height();
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  // Target rows start at y * width: at width 1920, row 2 begins at pixel 3840.
  for (int y = 0; y < out.height; ++y)
    std::memcpy(&out.pixels[static_cast<std::size_t>(y) * out.width], image.constScanLine(y), out.width * 4u);
  return out;
}

}  // namespace platform
