// Message boxes and modal dialogs. The host that shows them is Qt in
// production and a script in tests (ScriptedDialogs), which answers every box
// and dialog and records it, so that no test ever blocks on one.
// Texts are UTF-8; text from GBK data is converted by the caller.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/windows/WinTypes.h"

namespace platform {

struct MessageBoxCall {
  HWND owner = 0;
  std::string text;
  std::string caption;
  UINT type = 0;  // MB_* flags: buttons, icon, default button, topmost
};

struct ModalDialogCall {
  std::string name;  // the form's name, e.g. "TClientRight"
  std::string caption;
  HWND owner = 0;
  void* dialog = nullptr;  // the form object, for scripts that act on it
};

class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // GUI thread; returns IDOK, IDYES, ...
  virtual int ShowMessageBox(const MessageBoxCall& call) = 0;
  // GUI thread; show() runs the dialog's own modal loop and returns its result.
  virtual int RunModalDialog(const ModalDialogCall& call, const std::function<int()>& show) = 0;
};

// The answers a box of this type offers, left to right (MB_YESNO: IDYES, IDNO).
std::vector<int> MessageBoxButtons(UINT type);
// The answer of its default button (MB_DEFBUTTONn, the first when out of range).
int MessageBoxDefaultAnswer(UINT type);

// The caller keeps the host alive while it is installed; null removes it.
void SetDialogHost(DialogHost* host);
DialogHost* CurrentDialogHost();

// Runs a modal dialog through the host (GUI thread); 0 when there is no host.
int RunModalDialog(const ModalDialogCall& call, const std::function<int()>& show);

}  // namespace platform

// Shows a message box and returns the button pressed (IDOK...), 0 when it
// could not be shown. Any thread: from another thread the box is carried to
// the GUI thread and the caller waits for the answer.
int MessageBox(HWND owner, const std::string& textUtf8, const std::string& captionUtf8, UINT type);
