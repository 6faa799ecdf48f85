// The rules the information views share, kept apart from their windows so
// that each is checked on its own: the links found in server text, the
// message files' first lines, the news type configuration, the F10 header's
// geometry and text ranges, the notice list, the text printer's pages and
// the headline list. No windows here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "market/TNewsIndex.h"

namespace platform {
class ShellHost;
}

namespace info {

// ---- Links in server text ----
inline constexpr std::size_t kMaxLinkChars = 511;
enum class LinkOutcome { kOpened, kTooLong, kRefused, kFailed };
// Opens an address found in server text: only http(s) and mailto, only
// through the platform's shell. A local path, a program name or another scheme is
// refused, never opened or run.
LinkOutcome OpenServerLink(const std::string& address, platform::ShellHost* shell);
// The message box text for an outcome ("" for kOpened), UTF-8.
const char* LinkOutcomeMessage(LinkOutcome outcome);

// An address found in a line of shown text: its bytes [begin, end) and what
// a click opens (a bare "www." host gets "http://").
struct TextAddress {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string target;
};
// The addresses in one GBK line as a rich edit's detection finds them:
// "http://", "https://", "mailto:" or "www." (any letter case) and what
// follows up to the next blank, control or non-ASCII character. The line is
// walked by characters, so the second byte of a Chinese character never
// starts an address.
std::vector<TextAddress> FindAddresses(const std::string& line);

// ---- Message files ----
struct MessageText {
  std::string link;  // "" none
  bool hasLinkLine = false;
  std::string body;  // the shown text
};
inline constexpr std::size_t kMaxMessageLink = 507;
// The "URL:" first-line rule, and with newsRule the pop-up's "NEWS:" rule.
MessageText SplitMessageFile(const std::string& text, bool newsRule);

// ---- News types ----
struct NewsBranch {
  std::string title;                  // " name " ("" unused)
  std::vector<std::string> keywords;  // 1 to 16
};
struct NewsTypeInfo {
  uint8_t id = 0;
  std::string name;
  std::vector<NewsBranch> branches;  // at most 16
};
struct NewsFilter {
  uint32_t words[4] = {0, 0, 0, 0};
  bool Enabled(int type) const {
    return type >= 1 && type <= 128 && (words[(type - 1) / 32] >> ((type - 1) % 32) & 1u) != 0;
  }
  void Set(int type) {
    if (type >= 1 && type <= 128) words[(type - 1) / 32] |= 1u << ((type - 1) % 32);
  }
  std::string Text() const;
  static NewsFilter Parse(const std::string& text);
};
// A branch value "name,kw1,kw2,...": empty when it stores no keyword.
NewsBranch ParseNewsBranch(const std::string& value);
// The filter and the enabled types 1..127 of a NewsType.INI.
struct NewsTypeConfig {
  NewsFilter filter;
  std::vector<NewsTypeInfo> types;
  const NewsTypeInfo* Find(int type) const;
};
NewsTypeConfig LoadNewsTypes(const std::string& iniFile);
// The filter in use: the user's own choice (NEWSTYPE.INI in the user's
// folder) once one was saved, else the install-wide file's.
NewsFilter ReadNewsFilter(const std::string& iniFile);
// Saves the user's choice in the user's folder; the install folder is never
// written.
bool SaveUserNewsFilter(const NewsFilter& filter);
struct SearchTab {
  std::string name;
  uint8_t type;
};
// "所有类型" first, then the operator's and the standard enabled types.
std::vector<SearchTab> NewsSearchTabs(const std::string& iniFile);

// ---- F10 header ----
// Item columns of a header of that width, never below 0.
int F10Columns(int formWidth);
// The entry under a header point: -1 none, -2 the step-up box, -3 the step-down box.
inline constexpr int kF10StepUp = -2;
inline constexpr int kF10StepDown = -3;
int F10HitTest(int formWidth, int x, int y);
// The byte range an index entry names in a text file of that size: false for
// a missing text (range beyond the end, zero length).
bool F10TextRange(int32_t offset, int32_t length, int64_t fileSize, int64_t* start, int64_t* count);
// Reads an entry's text; "" when missing (short, empty or starting with 0).
std::string ReadItemText(const std::string& textFile, int32_t offset, int32_t length);

// ---- Notices ----
inline constexpr int kNoticeRecord = 108;
inline constexpr int kNoticeKept = 3000;
// A notice text file name as the server's list gives it: a plain file name.
bool IsSafeNoticeName(const char* name, std::size_t size);
// The first record to keep of a list of n records (the newest kKept).
inline int FirstKeptNotice(int n) { return n > kNoticeKept ? n - kNoticeKept : 0; }

// ---- Text printing ----
struct PrintedLine {
  int page;
  int y;
};
// Lays lines of the given advances (line heights with wrapping) out on pages
// of height pageHeight with margin; a line taller than an empty page is put
// alone at the top of its page.
std::vector<PrintedLine> LayOutPrintedLines(const std::vector<int>& advances, int firstY, int pageHeight, int margin);

// ---- Headline list ----
struct NewsLine {
  std::string text;  // GBK
  int32_t value;     // news id, -3 day separator, -2 more / waiting
};
// The list lines of headlines given oldest first, walked from the newest;
// keep decides which records are shown.
void BuildNewsLines(const NEWSHEAD* records, int count, bool closingLine, std::vector<NewsLine>* out,
                    bool (*keep)(const NEWSHEAD&, const void*) = nullptr, const void* keepArg = nullptr);
std::string HeadlineLine(const NEWSHEAD& record);

}  // namespace info
