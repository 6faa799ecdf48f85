// Real message boxes and modal dialogs over Qt. A box has the buttons, icon
// and default button of its MB_* type, the Chinese button texts of the
// system, stays on top when asked, and is owned by the owner window's widget.
// GUI thread only.
#pragma once

#include "platform/shell/DialogHost.h"

namespace platform {

class QtDialogHost final : public DialogHost {
 public:
  int ShowMessageBox(const MessageBoxCall& call) override;
  int RunModalDialog(const ModalDialogCall& call, const std::function<int()>& show) override;
};

}  // namespace platform
