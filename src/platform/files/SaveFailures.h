// Saves the user would otherwise miss: a writer of the user's settings or
// blocks that could not replace its file reports the file here, and the
// handler the program installs (the main window's) tells the user. Without a
// handler a report does nothing. Any thread may report; the handler runs on
// the reporting thread and must not block.
#pragma once

#include <functional>
#include <string>

namespace platform {

using SaveFailureHandler = std::function<void(const std::string& path)>;

// Installs the handler (an empty one removes it).
void SetSaveFailureHandler(SaveFailureHandler handler);
// Tells the handler that the file at path (as resolved) was not saved.
void ReportSaveFailure(const std::string& path);

}  // namespace platform
