/*
 * Plays back queued answers and keeps a record of each box and dialog shown. Boxes use their
 * answers strictly in order, while dialogs search the queue by name. A missing answer is counted
 * and recorded with scripted false.
 */
#include "platform/shell/ScriptedDialogs.h"

#include <algorithm>

#include "platform/windows/WinMessages.h"

namespace platform {

void ScriptedDialogs::AnswerBox(int answer, BoxAction during) {
  boxAnswers_.push_back(BoxAnswer{answer, std::move(during)});
}

void ScriptedDialogs::AnswerDialog(const std::string& name, int result, DialogAction during) {
  dialogAnswers_.push_back(DialogAnswer{name, result, std::move(during)});
}

void ScriptedDialogs::Clear() {
  boxAnswers_.clear();
  dialogAnswers_.clear();
  boxes_.clear();
  dialogs_.clear();
  unanswered_ = 0;
}

int ScriptedDialogs::ShowMessageBox(const MessageBoxCall& call) {
  if (boxAnswers_.empty()) {
    ++unanswered_;
    const int answer = MessageBoxDefaultAnswer(call.type);
    boxes_.push_back(BoxRecord{call.owner, call.text, call.caption, call.type, answer, false});
    return answer;
  }
  // Taken off the queue before its action runs, so a box opened from inside the action gets the
  // next answer, not this one again.
  BoxAnswer entry = std::move(boxAnswers_.front());
  boxAnswers_.pop_front();
  // Recorded before the action runs, so boxes opened from inside it come after this one.
  boxes_.push_back(BoxRecord{call.owner, call.text, call.caption, call.type, entry.answer, true});
  if (entry.during) entry.during(call);
  return entry.answer;
}

// The show callback is not called, so the form's own modal loop doesn't run; an action works on
// call.dialog instead.
int ScriptedDialogs::RunModalDialog(const ModalDialogCall& call, const std::function<int()>&) {
  // The first match wins: with "A" then "B" queued, dialog "B" takes the second entry and "A"
  // stays for later. An unnamed entry matches whatever dialog comes first.
  auto it = std::find_if(dialogAnswers_.begin(), dialogAnswers_.end(),
                         [&](const DialogAnswer& a) { return a.name.empty() || a.name == call.name; });
  if (it == dialogAnswers_.end()) {
    ++unanswered_;
    dialogs_.push_back(DialogRecord{call.name, call.caption, call.owner, IDCANCEL, false});
    return IDCANCEL;
  }
  DialogAnswer entry = std::move(*it);
  dialogAnswers_.erase(it);
  dialogs_.push_back(DialogRecord{call.name, call.caption, call.owner, entry.result, true});
  if (entry.during) entry.during(call);
  return entry.result;
}

}  // namespace platform
