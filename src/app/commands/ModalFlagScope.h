// Sets the process-wide modal flag for the life of a modal dialog or message
// box of the main window, so hot keys and typed characters stay silent while
// it is shown, and puts the flag back as it was. GUI thread only.
#pragma once

#include "platform/windows/MessageLoop.h"

class ModalFlagScope {
 public:
  ModalFlagScope() : previous_(platform::ModalFlag()) { platform::ModalFlag() = 1; }
  ~ModalFlagScope() { platform::ModalFlag() = previous_; }
  ModalFlagScope(const ModalFlagScope&) = delete;
  ModalFlagScope& operator=(const ModalFlagScope&) = delete;

 private:
  unsigned char previous_;
};
