/*
 * Sends message boxes and modal dialogs to the installed host, with a ModalScope held while one is
 * open. MessageBox may start on another thread and then goes through the message queue;
 * RunModalDialog has to be called on the GUI thread. The button helpers decode a box's type flags
 * for hosts that need them.
 */
#include "platform/shell/DialogHost.h"

#include <atomic>

#include "platform/windows/MessageLoop.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"

namespace platform {
namespace {
std::atomic<DialogHost*> gHost{nullptr};

int showOnGuiThread(const MessageBoxCall& call) {
  DialogHost* host = CurrentDialogHost();
  if (host == nullptr) return 0;
  ModalScope modal;
  return host->ShowMessageBox(call);
}
}  // namespace

std::vector<int> MessageBoxButtons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

int MessageBoxDefaultAnswer(UINT type) {
  const std::vector<int> buttons = MessageBoxButtons(type);
  // The default-button bits start at bit 8, so MB_DEFBUTTON2 (0x100) gives index 1: IDNO for
  // MB_YESNO. MB_DEFBUTTON3 gives 2, past that pair, and falls back to IDYES.
  const std::size_t index = (type & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

void SetDialogHost(DialogHost* host) { gHost.store(host); }
DialogHost* CurrentDialogHost() { return gHost.load(); }

int RunModalDialog(const ModalDialogCall& call, const std::function<int()>& show) {
  AssertGuiThread("RunModalDialog");
  DialogHost* host = CurrentDialogHost();
  if (host == nullptr) return 0;
  ModalScope modal;
  return host->RunModalDialog(call, show);
}

}  // namespace platform

int MessageBox(HWND owner, const std::string& textUtf8, const std::string& captionUtf8, UINT type) {
  const platform::MessageBoxCall call{owner, textUtf8, captionUtf8, type};
  if (platform::IsGuiThread()) return platform::showOnGuiThread(call);
  int answer = 0;
  // The lambda borrows call and answer from this stack frame, so this must block until it has run.
  platform::MessageQueue::Instance().CallAndWait([&] { answer = platform::showOnGuiThread(call); });
  return answer;
}
