#include "market/ProfileAccess.h"

#include <strings.h>

#include <cstdlib>

#include "market/CacheFile.h"

namespace mkt {

namespace {

struct IniLine {
  std::string text;     // the line as in the file, without its end
  std::string section;  // set on section headers
  std::string key;      // set on key lines
  std::string value;
};

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

std::vector<IniLine> Parse(const std::string& file) {
  std::vector<std::uint8_t> bytes = ReadWholeFile(file);
  std::string all(bytes.begin(), bytes.end());
  std::vector<IniLine> lines;
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t nl = all.find('\n', pos);
    if (nl == std::string::npos) nl = all.size();
    IniLine line;
    line.text = all.substr(pos, nl - pos);
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    std::string t = Trim(line.text);
    if (t.size() >= 2 && t.front() == '[') {
      std::size_t close = t.find(']');
      line.section = Trim(t.substr(1, (close == std::string::npos ? t.size() : close) - 1));
      if (line.section.empty()) line.section = " ";
    } else if (!t.empty() && t[0] != ';') {
      std::size_t eq = t.find('=');
      if (eq != std::string::npos) {
        line.key = Trim(t.substr(0, eq));
        line.value = Trim(t.substr(eq + 1));
        if (line.value.size() >= 2 && line.value.front() == '"' && line.value.back() == '"') {
          line.value = line.value.substr(1, line.value.size() - 2);
        }
      }
    }
    lines.push_back(line);
    pos = nl + 1;
  }
  return lines;
}

bool SameName(const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

std::string ProfileString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& def, std::size_t maxChars) {
  std::string result = def;
  bool inSection = false;
  for (const IniLine& line : Parse(file)) {
    if (!line.section.empty()) {
      inSection = SameName(line.section, section);
    } else if (inSection && !line.key.empty() && SameName(line.key, key)) {
      result = line.value;
      break;
    }
  }
  if (result.size() > maxChars) result.resize(maxChars);
  return result;
}

int ProfileInt(const std::string& file, const std::string& section, const std::string& key, int def) {
  std::string v = ProfileString(file, section, key, "");
  if (v.empty()) return def;
  return static_cast<int>(std::strtol(v.c_str(), nullptr, 10));
}

bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
  std::vector<IniLine> lines = Parse(file);
  int sectionAt = -1, insertAt = -1, keyAt = -1;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    if (!lines[i].section.empty()) {
      if (sectionAt >= 0 && insertAt < 0) insertAt = i;
      if (sectionAt < 0 && SameName(lines[i].section, section)) sectionAt = i;
    } else if (sectionAt >= 0 && insertAt < 0 && !lines[i].key.empty() && SameName(lines[i].key, key)) {
      keyAt = i;
      break;
    }
  }
  IniLine entry;
  entry.text = key + "=" + value;
  if (keyAt >= 0) {
    lines[keyAt].text = entry.text;
  } else if (sectionAt >= 0) {
    int at = insertAt < 0 ? static_cast<int>(lines.size()) : insertAt;
    while (at > sectionAt + 1 && Trim(lines[at - 1].text).empty()) --at;  // keep the blank line before the next section
    lines.insert(lines.begin() + at, entry);
  } else {
    IniLine header;
    header.text = "[" + section + "]";
    lines.push_back(header);
    lines.push_back(entry);
  }
  std::string out;
  for (const IniLine& line : lines) out += line.text + "\r\n";
  return SaveWholeFile(file, out.data(), out.size());
}

std::vector<std::string> ProfileSectionNames(const std::string& file) {
  std::vector<std::string> names;
  for (const IniLine& line : Parse(file)) {
    if (!line.section.empty()) names.push_back(line.section);
  }
  return names;
}

}  // namespace mkt
