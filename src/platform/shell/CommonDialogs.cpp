/*
 * Passes file, colour and font requests to one installed host. Each call checks the thread, gives
 * nullopt without a host, and then holds a ModalScope until the host has answered.
 */
#include "platform/shell/CommonDialogs.h"

#include "platform/windows/MessageLoop.h"

namespace platform {
namespace {

CommonDialogHost* gHost = nullptr;

}  // namespace

void SetCommonDialogHost(CommonDialogHost* host) { gHost = host; }
CommonDialogHost* CurrentCommonDialogHost() { return gHost; }

std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) {
  AssertGuiThread("ShowFileDialog");
  if (!gHost) return std::nullopt;
  ModalScope modal;
  return gHost->ChooseFile(request);
}

std::optional<COLORREF> ShowColourDialog(HWND owner, COLORREF initial) {
  AssertGuiThread("ShowColourDialog");
  if (!gHost) return std::nullopt;
  ModalScope modal;
  // Clears the top byte, leaving the three colour bytes: 0xFF123456 reaches the host as
  // 0x00123456.
  return gHost->ChooseColour(owner, initial & 0x00FFFFFF);
}

std::optional<FontChoice> ShowFontDialog(HWND owner, const FontChoice& initial) {
  AssertGuiThread("ShowFontDialog");
  if (!gHost) return std::nullopt;
  ModalScope modal;
  return gHost->ChooseFont(owner, initial);
}

}  // namespace platform
