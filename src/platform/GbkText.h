// Internal to the platform layer: GBK bytes to Qt text where text is drawn.
// A byte sequence that is not GBK becomes U+FFFD, one per bad byte.
#pragma once

#include <QString>

namespace platform {

QString GbkToQString(const char* bytes, int length);

}  // namespace platform
