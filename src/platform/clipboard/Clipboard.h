// The system clipboard for text: the program's text is GBK bytes, the
// clipboard holds Unicode text, converted at this edge. Over QClipboard
// (which works headless too, within the process). GUI thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Replaces the clipboard's content with the text. False when there is no clipboard.
bool SetClipboardText(std::string_view gbk);
// The clipboard's text as GBK; nullopt when it holds no text.
std::optional<std::string> ClipboardText();
bool ClipboardHasText();
void EmptyClipboardText();

}  // namespace platform
