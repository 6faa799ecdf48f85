// The one Qt application object of the process. Qt's fonts, images and
// widgets need it; the program's entry point and headless tests alike get it
// here, so there is never a second one.
#pragma once

#include <string>

namespace platform {

// Creates the application object when none exists yet (with the program name
// as its only argument); does nothing otherwise. GUI thread only. The object
// lives until the process ends.
void EnsureQtApplication();
// Reads and writes numbers in the C notation ('.' point, no grouping) for the
// whole process, whatever locale the environment names: the application
// object sets the C library's locale from the environment, and every number
// of the system's files, wire and screens has that one notation. Called by
// EnsureQtApplication once the object exists.
void UseCNumberNotation();

// The application's title (UTF-8), as the program names itself. Empty until
// set. GUI thread only.
void SetApplicationTitle(const std::string& title);
const std::string& ApplicationTitle();
// Makes the icon file (a program path, through the path resolver) the
// application's icon; false, with the icon unchanged, when the file is
// missing or is no icon Qt can read.
bool SetApplicationIcon(const std::string& file);

}  // namespace platform
