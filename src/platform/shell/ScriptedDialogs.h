// The test driver's dialog host: answers every message box and modal dialog
// from a script and records what was shown, so that no test ever blocks on a
// dialog. A script entry may act while its box or dialog is "open" (the modal
// depth is raised), e.g. run the loop or fill in the dialog's fields.
// Without a script entry a box takes its default button and a dialog
// IDCANCEL; both count as unanswered. GUI thread only.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/shell/DialogHost.h"

namespace platform {

class ScriptedDialogs final : public DialogHost {
 public:
  struct BoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
    int answer;
    bool scripted;
  };
  struct DialogRecord {
    std::string name;
    std::string caption;
    HWND owner;
    int result;
    bool scripted;
  };
  using BoxAction = std::function<void(const MessageBoxCall&)>;
  using DialogAction = std::function<void(const ModalDialogCall&)>;

  // The next box shown answers this.
  void AnswerBox(int answer, BoxAction during = {});
  // The next dialog of this name (empty: any) returns this result.
  void AnswerDialog(const std::string& name, int result, DialogAction during = {});

  const std::vector<BoxRecord>& Boxes() const { return boxes_; }
  const std::vector<DialogRecord>& Dialogs() const { return dialogs_; }
  int Unanswered() const { return unanswered_; }
  void Clear();

  int ShowMessageBox(const MessageBoxCall& call) override;
  int RunModalDialog(const ModalDialogCall& call, const std::function<int()>& show) override;

 private:
  struct BoxAnswer {
    int answer;
    BoxAction during;
  };
  struct DialogAnswer {
    std::string name;
    int result;
    DialogAction during;
  };
  std::deque<BoxAnswer> boxAnswers_;
  std::deque<DialogAnswer> dialogAnswers_;
  std::vector<BoxRecord> boxes_;
  std::vector<DialogRecord> dialogs_;
  int unanswered_ = 0;
};

}  // namespace platform
