/*
 * Returns the KALO_BUILD_NUMBER macro, so a new number takes a recompile.
 */
#include "platform/shell/BuildNumber.h"

namespace platform {

unsigned BuildNumber() { return KALO_BUILD_NUMBER; }

}  // namespace platform
