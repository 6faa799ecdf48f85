// The program's build number, compiled in: major x 10000000 + minor x 10000
// + build (6.0.38 is 60000038). Any thread.
#pragma once

namespace platform {

unsigned BuildNumber();

}  // namespace platform
