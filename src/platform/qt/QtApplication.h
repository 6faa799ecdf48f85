// The one Qt application object of the process. Qt's fonts, images and
// widgets need it; the program's entry point and headless tests alike get it
// here, so there is never a second one.
#pragma once

namespace platform {

// Creates the application object when none exists yet (with the program name
// as its only argument); does nothing otherwise. GUI thread only. The object
// lives until the process ends.
void EnsureQtApplication();

}  // namespace platform
