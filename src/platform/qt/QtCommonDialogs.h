// The production file, colour and font dialogs over Qt's own. GUI thread only.
#pragma once

#include "platform/shell/CommonDialogs.h"

namespace platform {

class QtCommonDialogs final : public CommonDialogHost {
 public:
  std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;
  std::optional<COLORREF> ChooseColour(HWND owner, COLORREF initial) override;
  std::optional<FontChoice> ChooseFont(HWND owner, const FontChoice& initial) override;
};

}  // namespace platform
