// Texts the service leaves for the user. Input: one byte choosing what the
// rest is. 0-1: a server message file (1 with the pop-up's NEWS: rule): split
// into its link line and body, shown with its addresses as links, and every
// address found opened through a recording shell, which must only ever be
// asked for a web or mail address. 2: an F10 index (16 entries of 256 bytes)
// followed by the text file its entries point into: every entry's text must
// be the file's bytes at the entry's offset and length (offset -1: the
// whole file).
#include <strings.h>
#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzParts.h"
#include "info/InfoRules.h"
#include "info/ServerMessages.h"
#include "platform/files/SaveFile.h"
#include "platform/qt/QtApplication.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkQt.h"

namespace {

bool StartsNoCase(const std::string& s, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  return s.size() >= n && strncasecmp(s.c_str(), prefix, n) == 0;
}

class RecordingShell : public platform::ShellHost {
 public:
  bool StartProcess(const std::string&, const std::vector<std::string>&, const std::string&) override {
    __builtin_trap();  // server text never starts a program
  }
  bool OpenUrl(const std::string& url) override {
    if (!StartsNoCase(url, "http://") && !StartsNoCase(url, "https://") && !StartsNoCase(url, "mailto:"))
      __builtin_trap();
    return true;
  }
  bool PlaySound(const std::string&, DWORD) override { return false; }
  void Beep(DWORD, DWORD) override {}
};

struct Environment {
  std::string folder;
  QTextEdit* edit = nullptr;
  Environment() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::EnsureQtApplication();
    edit = new QTextEdit;
    folder = fuzzing::MakeFolder("texts");
  }
};

void MessageFile(Environment& env, const std::string& text, bool newsRule) {
  RecordingShell shell;
  const info::MessageText m = info::SplitMessageFile(text, newsRule);
  if (m.link.size() > info::kMaxMessageLink || m.body.size() > text.size()) __builtin_trap();
  if (m.hasLinkLine) info::OpenServerLink(m.link, &shell);
  info::ShowLinkedText(env.edit, m.body);
  for (QTextBlock b = env.edit->document()->begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      if (f.isAnchor()) info::OpenServerLink(platform::GbkFromQString(f.anchorHref()), &shell);
    }
  }
}

void F10Texts(Environment& env, const std::string& bytes) {
  constexpr std::size_t kIndexBytes = 16 * 256;
  std::string index = bytes.substr(0, kIndexBytes);
  index.resize(kIndexBytes, '\0');
  const std::string text = bytes.size() > kIndexBytes ? bytes.substr(kIndexBytes) : std::string();
  const std::string file = env.folder + "/600000.1.txt";
  if (!platform::SaveFileContents(file, text)) return;
  for (int i = 0; i < 16; ++i) {
    std::int32_t offset = 0, length = 0;
    std::memcpy(&offset, index.data() + i * 256 + 155, 4);
    std::memcpy(&length, index.data() + i * 256 + 159, 4);
    const std::string item = info::ReadItemText(file, offset, length);
    if (item.empty()) continue;
    if (offset == -1) {  // the whole file
      if (item != text) __builtin_trap();
    } else if (offset < 0 || length <= 0 || item.size() != static_cast<std::size_t>(length) ||
               static_cast<std::size_t>(offset) + item.size() > text.size() ||
               text.compare(static_cast<std::size_t>(offset), item.size(), item) != 0) {
      __builtin_trap();
    }
    std::int64_t start = 0, count = 0;
    if (!info::F10TextRange(offset, length, static_cast<std::int64_t>(text.size()), &start, &count)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Environment env;
  if (size < 1) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
    case 1:
      MessageFile(env, rest, data[0] % 3 == 1);
      break;
    default:
      F10Texts(env, rest);
      break;
  }
  return 0;
}
