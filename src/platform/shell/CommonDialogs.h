// The system's file, colour and font dialogs. Shown by the installed host:
// QFileDialog, QColorDialog and QFontDialog in production, a script in tests
// (ScriptedCommonDialogs), so no test blocks on one. Titles and filter texts
// are UTF-8 (the caller converts the system's GBK texts); paths are as the
// file system spells them. Each dialog counts as a modal loop while it is
// open. GUI thread only.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/painting/Gdi.h"
#include "platform/windows/WinTypes.h"

namespace platform {

struct FileDialogRequest {
  HWND owner = 0;
  bool save = false;
  std::string title;
  std::string folder;                                        // where it opens
  std::string fileName;                                      // the name it proposes
  std::vector<std::pair<std::string, std::string>> filters;  // ("声音波形文件(*.wav)", "*.wav")
  bool mustExist = false;                                    // open: only an existing file may be chosen
  bool confirmOverwrite = false;                             // save: ask before replacing a file
  // When set, receives the index of the filter the user left chosen (0 the
  // first); the dialog opens on the first filter.
  int* chosenFilter = nullptr;
};

struct FontChoice {
  LOGFONTA font{};
  COLORREF colour = 0;
};

class CommonDialogHost {
 public:
  virtual ~CommonDialogHost() = default;
  virtual std::optional<std::string> ChooseFile(const FileDialogRequest& request) = 0;
  virtual std::optional<COLORREF> ChooseColour(HWND owner, COLORREF initial) = 0;
  virtual std::optional<FontChoice> ChooseFont(HWND owner, const FontChoice& initial) = 0;
};

void SetCommonDialogHost(CommonDialogHost* host);
CommonDialogHost* CurrentCommonDialogHost();

// The chosen path, nullopt when cancelled (or no host).
std::optional<std::string> ShowFileDialog(const FileDialogRequest& request);
std::optional<COLORREF> ShowColourDialog(HWND owner, COLORREF initial);
std::optional<FontChoice> ShowFontDialog(HWND owner, const FontChoice& initial);

}  // namespace platform
