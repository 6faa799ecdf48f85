/*
 * Answers each dialog from the front of its own queue; file and colour requests are recorded
 * first, font requests are not.
 */
#include "platform/shell/ScriptedCommonDialogs.h"

namespace platform {

std::optional<std::string> ScriptedCommonDialogs::ChooseFile(const FileDialogRequest& request) {
  fileRequests_.push_back(request);
  // AnswerFile queues a path and a filter together, so both are taken here even for a cancel.
  if (!filters_.empty()) {
    if (request.chosenFilter != nullptr) *request.chosenFilter = filters_.front();
    filters_.pop_front();
  }
  return next(files_);
}

std::optional<COLORREF> ScriptedCommonDialogs::ChooseColour(HWND, COLORREF initial) {
  colourRequests_.push_back(initial);
  return next(colours_);
}

std::optional<FontChoice> ScriptedCommonDialogs::ChooseFont(HWND, const FontChoice&) { return next(fonts_); }

}  // namespace platform
