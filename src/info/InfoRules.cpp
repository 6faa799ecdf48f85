/*
 * Holds the window-free decisions behind the information panes: which addresses in a text can be
 * opened, how message files and news settings are parsed, where a header point or a text range
 * lands, and how headlines and printed lines are laid out. Results depend on the arguments and on
 * ini files, text files, the local clock and the reference zones. ReadNewsFilter feeds both
 * LoadNewsTypes and NewsSearchTabs, so types and tabs follow the same choice. BuildNewsLines reads
 * month and day back from fixed columns of HeadlineLine's output, so the two must change together.
 */
#include "info/InfoRules.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "market/PackedDate.h"
#include "market/ProfileAccess.h"
#include "market/ReferZoneTable.h"
#include "market/UtilSettings.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"

namespace info {

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Returns the first line without its LF or CRLF and sets *next to the byte after the break, or to
// the text's end when there is no break.
std::string FirstLine(const std::string& text, std::size_t* next) {
  std::size_t end = text.find('\n');
  *next = end == std::string::npos ? text.size() : end + 1;
  if (end == std::string::npos) end = text.size();
  if (end > 0 && text[end - 1] == '\r') --end;
  return text.substr(0, end);
}

}  // namespace

LinkOutcome OpenServerLink(const std::string& address, platform::ShellHost* shell) {
  // Length is tested before the kind, so an overlong address of a refused scheme is reported as
  // kTooLong.
  if (address.size() > kMaxLinkChars) return LinkOutcome::kTooLong;
  // Server text decides the address: only a web or mail address goes to the
  // shell, and nothing found there is ever started as a program or opened as a file.
  if (!platform::IsWebAddress(address) && !platform::IsMailAddress(address)) return LinkOutcome::kRefused;
  if (shell == nullptr || !shell->OpenUrl(address)) return LinkOutcome::kFailed;
  return LinkOutcome::kOpened;
}

const char* LinkOutcomeMessage(LinkOutcome outcome) {
  switch (outcome) {
    case LinkOutcome::kTooLong:
      return "链接地址太长。  ";
    case LinkOutcome::kRefused:
    case LinkOutcome::kFailed:
      return "无法启动浏览器。  ";
    default:
      return "";
  }
}

std::vector<TextAddress> FindAddresses(const std::string& line) {
  static constexpr const char* kStarts[] = {"http://", "https://", "mailto:", "www."};
  // Returns the length of the prefix found at byte i, or 0; the length then tells where the rest
  // of the address has to begin.
  const auto startAt = [&](std::size_t i) -> std::size_t {
    for (const char* start : kStarts) {
      const std::size_t n = std::strlen(start);
      if (line.size() - i >= n && strncasecmp(line.c_str() + i, start, n) == 0) return n;
    }
    return 0;
  };
  const auto addressByte = [](unsigned char c) { return c >= 0x21 && c <= 0x7E; };
  std::vector<TextAddress> out;
  std::size_t i = 0;
  while (i < line.size()) {
    const auto c = static_cast<unsigned char>(line[i]);
    // Stepping over both bytes matters because a trail byte can equal an ASCII letter and would
    // otherwise be compared with the prefixes.
    if (c >= 0x81 && c <= 0xFE && i + 1 < line.size()) {
      i += 2;  // a double-byte character
      continue;
    }
    const std::size_t prefix = startAt(i);
    // An address needs something after its scheme or "www.".
    if (prefix == 0 || i + prefix >= line.size() || !addressByte(static_cast<unsigned char>(line[i + prefix]))) {
      ++i;
      continue;
    }
    std::size_t end = i + prefix;
    while (end < line.size() && addressByte(static_cast<unsigned char>(line[end]))) ++end;
    TextAddress a{i, end, line.substr(i, end - i)};
    if (strncasecmp(a.target.c_str(), "www.", 4) == 0) a.target.insert(0, "http://");
    out.push_back(std::move(a));
    i = end;
  }
  return out;
}

MessageText SplitMessageFile(const std::string& text, bool newsRule) {
  MessageText out;
  std::size_t next = 0;
  const std::string line = FirstLine(text, &next);
  if (line.size() >= 4 && StartsWith(line, "URL:")) {
    // The 511-byte cut includes the four bytes of "URL:", which leaves the 507 of kMaxMessageLink
    // for the link.
    const std::string taken = line.substr(0, 511);
    out.link = taken.substr(4, kMaxMessageLink);
    out.hasLinkLine = true;
    out.body = text.substr(next);
  } else if (newsRule && line.size() >= 5 && StartsWith(line, "NEWS:")) {
    out.body = text.substr(next);
  } else {
    out.body = text;
  }
  return out;
}

// Words are written as signed numbers to match the %d of Parse: a word with just its top bit set
// is stored as -2147483648 and read back to the same bits.
std::string NewsFilter::Text() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d,%d,%d,%d", static_cast<int>(words[0]), static_cast<int>(words[1]),
                static_cast<int>(words[2]), static_cast<int>(words[3]));
  return buf;
}

NewsFilter NewsFilter::Parse(const std::string& text) {
  NewsFilter f;
  int w[4] = {0, 0, 0, 0};
  // Numbers missing from the text leave their words at 0, so a short or empty setting disables
  // those types.
  std::sscanf(text.c_str(), "%d,%d,%d,%d", &w[0], &w[1], &w[2], &w[3]);
  for (int i = 0; i < 4; ++i) f.words[i] = static_cast<uint32_t>(w[i]);
  return f;
}

NewsBranch ParseNewsBranch(const std::string& value) {
  NewsBranch b;
  std::size_t pos = 0;
  // Takes the bytes up to the next comma, cut to the given length, and moves pos past the comma.
  // atEnd tells that no comma followed, which ends the keyword loop.
  auto field = [&](std::size_t cut, bool* atEnd) {
    const std::size_t comma = value.find(',', pos);
    const std::size_t end = comma == std::string::npos ? value.size() : comma;
    std::string f = value.substr(pos, end - pos).substr(0, cut);
    *atEnd = comma == std::string::npos;
    pos = *atEnd ? value.size() : comma + 1;
    return f;
  };
  bool atEnd = false;
  const std::string name = field(9, &atEnd);
  while (!atEnd && b.keywords.size() < 16) {
    const std::string kw = field(15, &atEnd);
    // An empty keyword ends the list: "A,x,,y" keeps x alone, and "A,,y" has no keyword and so
    // leaves the branch empty.
    if (kw.empty()) break;
    b.keywords.push_back(kw);
  }
  if (!b.keywords.empty()) b.title = " " + name + " ";
  return b;
}

const NewsTypeInfo* NewsTypeConfig::Find(int type) const {
  for (const NewsTypeInfo& t : types) {
    if (t.id == type) return &t;
  }
  return nullptr;
}

std::string UserNewsTypeFile() { return UserFile("NEWSTYPE.INI"); }

NewsFilter ReadNewsFilter(const std::string& iniFile) {
  const std::string own = mkt::ProfileString(UserNewsTypeFile(), "NEWSTYPE", "Filter", "", 63);
  // A saved choice of "0,0,0,0" is not an empty string, so it still wins over the shared file.
  return NewsFilter::Parse(!own.empty() ? own : mkt::ProfileString(iniFile, "NEWSTYPE", "Filter", "0,0,0,0"));
}

bool SaveUserNewsFilter(const NewsFilter& filter) {
  return mkt::WriteProfileString(UserNewsTypeFile(), "NEWSTYPE", "Filter", filter.Text());
}

NewsTypeConfig LoadNewsTypes(const std::string& iniFile) {
  NewsTypeConfig c;
  c.filter = ReadNewsFilter(iniFile);
  // The type list covers 1..127: its ids are one byte and 128 keeps its tab only.
  for (int t = 1; t <= 127; ++t) {
    if (!c.filter.Enabled(t)) continue;
    NewsTypeInfo info;
    info.id = static_cast<uint8_t>(t);
    info.name = mkt::ProfileString(iniFile, "NEWSTYPE", "ID" + std::to_string(t), "", 11);
    if (info.name.empty()) continue;
    for (int k = 1; k <= 16; ++k) {
      const std::string key = "ID" + std::to_string(t) + "_BRANCH" + std::to_string(k);
      NewsBranch b = ParseNewsBranch(mkt::ProfileString(iniFile, "NEWSTYPE", key, "", 254));
      // The first number without keywords ends the search, so branches have to be numbered from 1
      // without gaps.
      if (b.keywords.empty()) break;
      info.branches.push_back(std::move(b));
    }
    c.types.push_back(std::move(info));
  }
  return c;
}

std::vector<SearchTab> NewsSearchTabs(const std::string& iniFile) {
  std::vector<SearchTab> tabs{{platform::GBK("所有类型"), 0}};
  const NewsFilter filter = ReadNewsFilter(iniFile);
  // Both sections are read under the same filter bits, so a number named in both gives two tabs,
  // the OEMNEWS one first.
  for (const char* section : {"OEMNEWS", "NEWSTYPE"}) {
    for (int t = 1; t <= 128 && tabs.size() < 128; ++t) {
      if (!filter.Enabled(t)) continue;
      const std::string name = mkt::ProfileString(iniFile, section, "ID" + std::to_string(t), "", 11);
      if (!name.empty()) tabs.push_back({name, static_cast<uint8_t>(t)});
    }
  }
  return tabs;
}

int F10Columns(int formWidth) {
  // A narrow form has no item columns; the count never goes negative.
  return std::clamp((formWidth - 210) / 75, 0, 8);
}

// Entries are numbered across the columns in view, so the second row goes on at n. At width 600
// there are 5 columns; the point (250, 30) is column 2 of row 1, entry 7.
int F10HitTest(int formWidth, int x, int y) {
  const int n = F10Columns(formWidth);
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < n; ++j) {
      if (x >= 95 + 75 * j && x < 170 + 75 * j && y >= 2 + 24 * i && y < 26 + 24 * i) return j + n * i;
    }
  }
  if (x >= 105 + 75 * n && x < 190 + 75 * n) {
    if (y >= 2 && y < 26) return kF10StepUp;
    if (y >= 26 && y < 50) return kF10StepDown;
  }
  return -1;
}

bool F10TextRange(int32_t offset, int32_t length, int64_t fileSize, int64_t* start, int64_t* count) {
  // An offset of -1 names the whole file; other entries name their own range. The sum below is
  // made in 64 bits, so two large 32-bit values cannot overflow it.
  if (offset == -1) {
    *start = 0;
    *count = fileSize;
  } else {
    *start = offset;
    *count = length;
  }
  if (*start < 0 || *count <= 0) return false;
  return *start + *count <= fileSize;
}

std::string ReadItemText(const std::string& textFile, int32_t offset, int32_t length) {
  const platform::FileHandle f =
      platform::OpenFile(textFile, platform::kFileRead, platform::OpenDisposition::kOpenExisting);
  if (f == platform::kNoFile) return {};
  int64_t start = 0, count = 0;
  std::string text;
  if (F10TextRange(offset, length, platform::FileSize(f), &start, &count)) {
    text.resize(static_cast<std::size_t>(count));
    // A failed read drops the buffer, so a half-filled text is not shown.
    if (!platform::ReadAt(f, static_cast<uint64_t>(start), text.data(), text.size())) text.clear();
  }
  platform::CloseFileHandle(f);
  if (!text.empty() && text[0] == '\0') text.clear();
  return text;
}

bool IsSafeNoticeName(const char* name, std::size_t size) {
  // The name may fill its field without a terminator, so its length is bounded by size.
  const std::string s(name, strnlen(name, size));
  if (s.empty() || s == "." || s.find("..") != std::string::npos) return false;
  return s.find_first_of("/\\:") == std::string::npos;
}

std::vector<PrintedLine> LayOutPrintedLines(const std::vector<int>& advances, int firstY, int pageHeight, int margin) {
  std::vector<PrintedLine> out;
  int page = 0, y = firstY;
  for (const int a : advances) {
    // With height 1000 and margin 200, a line of 100 at y 750 would end at 850, past 800, so it
    // goes to y 200 of the next page. The test y != margin stops an overlong line from turning
    // pages for ever.
    if (pageHeight - margin < y + a && y != margin) {
      ++page;
      y = margin;
    }
    // At the top of an empty page a line goes down even when it does not fit.
    out.push_back({page, y});
    y += a;
  }
  return out;
}

std::string HeadlineLine(const NEWSHEAD& r) {
  // The low 20 bits hold month and day in their last four decimal digits, the high 12 bits hour
  // and minute: 315 and 1430 mean 3/15 14:30.
  const uint32_t low = r.time & 0xFFFFF, high = r.time >> 20;
  // The time word has no year: the market's own, so a zone shift across the
  // end of February or of a year walks the market's calendar.
  SYSTEMTIME today{};
  ::GetLocalTime(&today);
  uint32_t when = mkt::MakePacked(today.wYear, (low % 10000) / 100, low % 100, high / 100, high % 100);
  ToReferZoneTime(&ReferZones(), 0, 0, &when);
  char line[160];
  std::snprintf(line, sizeof line, "  %2u/%02u %2u:%02u %.*s", mkt::PackedMonth(when), mkt::PackedDay(when),
                mkt::PackedHour(when), mkt::PackedMinute(when), static_cast<int>(strnlen(r.title, sizeof r.title)),
                r.title);
  std::string s = line;
  // The star is two bytes in GBK, as are the two blanks it replaces, so the columns after it stay
  // in place.
  if (r.flags & 1u) s.replace(0, 2, platform::GBK("★"));
  return s;
}

void BuildNewsLines(const NEWSHEAD* records, int count, bool closingLine, std::vector<NewsLine>* out,
                    bool (*keep)(const NEWSHEAD&, const void*), const void* keepArg) {
  out->clear();
  out->reserve(static_cast<std::size_t>(count) + 64);
  int lastDay = -1;
  // Records come oldest first and are walked backwards. Filtering comes before the day test, so a
  // day whose headlines are hidden leaves no separator.
  for (int i = count - 1; i >= 0; --i) {
    const NEWSHEAD& r = records[i];
    if (keep != nullptr && !keep(r, keepArg)) continue;
    std::string line = HeadlineLine(r);
    // Month starts at byte 2 and day at byte 5 of the line. Reading them back gives the day after
    // the zone shift, the one the reader sees.
    const int month = std::atoi(line.c_str() + 2), day = std::atoi(line.c_str() + 5);
    if (lastDay >= 0 && lastDay != day) {
      char sep[48];
      std::snprintf(sep, sizeof sep, "               --- %d/%d ---", month, day);
      out->push_back({sep, -3});
    }
    lastDay = day;
    out->push_back({std::move(line), static_cast<int32_t>(r.id)});
  }
  if (closingLine) out->push_back({platform::GBK("◇ 查看更多新闻..."), -2});
}

}  // namespace info
