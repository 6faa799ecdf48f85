// The test driver's file, colour and font dialogs: each answers from its own
// queue (a value, or cancel) and records what it was asked. Unscripted
// dialogs are cancelled and counted. GUI thread only.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/shell/CommonDialogs.h"

namespace platform {

class ScriptedCommonDialogs final : public CommonDialogHost {
 public:
  // `filter` is the filter index the user leaves chosen.
  void AnswerFile(std::optional<std::string> path, int filter = 0) {
    files_.push_back(std::move(path));
    filters_.push_back(filter);
  }
  void AnswerColour(std::optional<COLORREF> colour) { colours_.push_back(colour); }
  void AnswerFont(std::optional<FontChoice> font) { fonts_.push_back(std::move(font)); }

  const std::vector<FileDialogRequest>& FileRequests() const { return fileRequests_; }
  const std::vector<COLORREF>& ColourRequests() const { return colourRequests_; }
  int Unanswered() const { return unanswered_; }

  std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;
  std::optional<COLORREF> ChooseColour(HWND owner, COLORREF initial) override;
  std::optional<FontChoice> ChooseFont(HWND owner, const FontChoice& initial) override;

 private:
  template <typename T>
  std::optional<T> next(std::deque<std::optional<T>>& queue) {
    if (queue.empty()) {
      ++unanswered_;
      return std::nullopt;
    }
    std::optional<T> answer = std::move(queue.front());
    queue.pop_front();
    return answer;
  }

  std::deque<std::optional<std::string>> files_;
  std::deque<int> filters_;
  std::deque<std::optional<COLORREF>> colours_;
  std::deque<std::optional<FontChoice>> fonts_;
  std::vector<FileDialogRequest> fileRequests_;
  std::vector<COLORREF> colourRequests_;
  int unanswered_ = 0;
};

}  // namespace platform
