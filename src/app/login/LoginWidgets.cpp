/*
 * Turns a parent widget into a window handle and a face name with a pixel height into a Qt font,
 * by way of a Windows font description.
 */
#include "app/login/LoginWidgets.h"

#include <cstring>

#include "platform/painting/GdiObject.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/Window.h"

namespace app {

HWND OwnerHandle(QWidget* owner) {
  auto* window = dynamic_cast<platform::Window*>(owner);
  return window ? window->Handle() : 0;
}

QFont DialogFont(const char* faceUtf8, int pixelHeight) {
  LOGFONTA description{};
  // A negative height asks for the height of the characters, not of the cell.
  description.lfHeight = -pixelHeight;
  description.lfWeight = 400;
  description.lfCharSet = 134;  // GB2312
  const std::string face = platform::GBK(faceUtf8);
  // One byte less than the field: the zeroed description supplies the closing NUL.
  std::strncpy(description.lfFaceName, face.c_str(), sizeof description.lfFaceName - 1);
  return platform::FontFromDescription(description);
}

}  // namespace app
