/*
 * Splits INI bytes into lines with their line ends and answers look-ups through an index of line
 * numbers. The constructor fills lines_ and reindex() derives sections_ and sectionOrder_ from it;
 * look-ups find a line number there and parse that one line again. Edits change lines_ first and
 * must then bring the index back in step, by a full reindex() or, for a single added key, by
 * shifting the stored numbers. Names are trimmed and case-folded before they meet the index, while
 * the lines keep their spelling. bytes() joins the lines back into a file.
 */
#include "platform/profile/IniDocument.h"

#include <algorithm>

#include "platform/text/GbkText.h"

namespace platform {
namespace {

enum class LineKind { kBlank, kComment, kHeader, kEntry };

// The views point into the text given to parseLine(), so they hold only while that line's string
// is neither changed nor moved.
struct ParsedLine {
  LineKind kind = LineKind::kBlank;
  std::string_view name;  // section name or key
  std::string_view value;
  bool hasValue = false;
};

// A carriage return counts as blank because a last line without a line feed keeps its own: "a=1\r"
// at the end of the file still reads as the value "1".
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The "]" that closes a header, skipping GBK characters whose trail byte is 0x5D.
std::size_t findHeaderEnd(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); i += GbkCharLength(s, i)) {
    if (s[i] == ']' && GbkCharLength(s, i) == 1) return i;
  }
  return std::string_view::npos;
}

ParsedLine parseLine(std::string_view text) {
  ParsedLine p;
  const std::string_view s = trim(text);
  if (s.empty()) return p;
  // Only ";" opens a comment; a line such as "#x=1" is an entry with the key "#x".
  if (s.front() == ';') {
    p.kind = LineKind::kComment;
    return p;
  }
  if (s.front() == '[') {
    p.kind = LineKind::kHeader;
    const std::string_view inner = s.substr(1);
    // Text after the closing bracket is ignored, so "[a] b" names "a". With no bracket the npos
    // takes the whole rest, so "[abc" names "abc".
    p.name = trim(inner.substr(0, findHeaderEnd(inner)));
    return p;
  }
  p.kind = LineKind::kEntry;
  const std::size_t eq = s.find('=');  // "=" is never a GBK trail byte
  // The first "=" splits the line: "a = b=c" gives the name "a" and the value "b=c". Without one,
  // npos makes the whole line the name.
  p.name = trim(s.substr(0, eq));
  if (eq != std::string_view::npos) {
    p.value = trim(s.substr(eq + 1));
    p.hasValue = true;
  }
  return p;
}

}  // namespace

// Loses no byte, so bytes() on an unedited document returns the input: "a=1\r\nb" becomes {"a=1",
// "\r\n"} and {"b", ""}. Input that ends in a line feed adds no empty last line.
IniDocument::IniDocument(std::string_view bytes) {
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t nl = bytes.find('\n', start);
    if (nl == std::string_view::npos) {
      lines_.push_back({std::string(bytes.substr(start)), ""});
      break;
    }
    std::string_view text = bytes.substr(start, nl - start);
    const bool crlf = !text.empty() && text.back() == '\r';
    if (crlf) text.remove_suffix(1);
    lines_.push_back({std::string(text), crlf ? "\r\n" : "\n"});
    start = nl + 1;
  }
  reindex();
}

void IniDocument::reindex() {
  sections_.clear();
  sectionOrder_.clear();
  Section* current = nullptr;  // entries before the first header belong to no section
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const ParsedLine p = parseLine(lines_[i].text);
    if (p.kind == LineKind::kHeader) {
      std::string folded = GbkFoldCase(p.name);
      // A repeated name finds the existing section, so its later pieces add to the same lists. The
      // key is copied in, which leaves the string free to be moved into sectionOrder_.
      auto [it, inserted] = sections_.try_emplace(folded);
      if (inserted) sectionOrder_.push_back(std::move(folded));
      it->second.headers.push_back(i);
      // This pointer survives later insertions, since an unordered_map does not move its elements
      // when it grows.
      current = &it->second;
    } else if (p.kind == LineKind::kEntry && current) {
      current->entries.push_back(i);
      // try_emplace leaves an existing key alone, which is what makes the first of duplicate keys
      // win.
      current->firstKey.try_emplace(GbkFoldCase(p.name), i);
    }
  }
}

// The pointer leads into sections_ and dangles after reindex(); the edits below finish with it
// before they call that.
const IniDocument::Section* IniDocument::find(std::string_view section) const {
  const auto it = sections_.find(GbkFoldCase(trim(section)));
  return it == sections_.end() ? nullptr : &it->second;
}


// The returned view points into the stored line, so an edit of the document can invalidate it. A
// bare "k" line ahead of "k=1" hides it: the first line decides, and it has no value.
std::optional<std::string_view> IniDocument::value(std::string_view section, std::string_view key) const {
  const Section* s = find(section);
  if (!s) return std::nullopt;
  const auto it = s->firstKey.find(GbkFoldCase(trim(key)));
  if (it == s->firstKey.end()) return std::nullopt;
  // A bare key line without "=" has no value: readers get their default.
  const ParsedLine p = parseLine(lines_[it->second].text);
  if (!p.hasValue) return std::nullopt;
  return p.value;
}

std::vector<std::string_view> IniDocument::sectionNames() const {
  std::vector<std::string_view> names;
  for (const std::string& folded : sectionOrder_) {
    // sectionOrder_ holds folded names, so the spelling is taken from the section's first header
    // line.
    names.push_back(parseLine(lines_[sections_.at(folded).headers.front()].text).name);
  }
  return names;
}

std::vector<std::string_view> IniDocument::keyNames(std::string_view section) const {
  std::vector<std::string_view> names;
  const Section* s = find(section);
  if (!s) return names;
  for (std::size_t line : s->entries) {
    const ParsedLine p = parseLine(lines_[line].text);
    if (s->firstKey.at(GbkFoldCase(p.name)) == line) names.push_back(p.name);
  }
  return names;
}

std::vector<std::string> IniDocument::sectionEntries(std::string_view section) const {
  std::vector<std::string> entries;
  const Section* s = find(section);
  if (!s) return entries;
  for (std::size_t line : s->entries) {
    const ParsedLine p = parseLine(lines_[line].text);
    entries.push_back(p.hasValue ? std::string(p.name) + "=" + std::string(p.value) : std::string(p.name));
  }
  return entries;
}

// Any header ends a piece, even one that repeats the same section name.
std::size_t IniDocument::pieceEnd(std::size_t header) const {
  for (std::size_t i = header + 1; i < lines_.size(); ++i) {
    if (parseLine(lines_[i].text).kind == LineKind::kHeader) return i;
  }
  return lines_.size();
}

std::string IniDocument::lineEnd() const {
  for (const Line& line : lines_) {
    if (!line.eol.empty()) return line.eol;
  }
  return "\r\n";  // a new file, or one without any line end yet
}

void IniDocument::insertLines(std::size_t at, const std::vector<std::string>& texts) {
  const std::string eol = lineEnd();
  // A last line without a line end gets one first; otherwise "a=1" followed by "b=2" would be
  // written as "a=1b=2".
  if (at > 0 && lines_[at - 1].eol.empty()) lines_[at - 1].eol = eol;
  std::vector<Line> added;
  for (const std::string& text : texts) added.push_back({text, eol});
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
}

void IniDocument::appendSection(std::string_view section, const std::vector<std::string>& entries) {
  std::vector<std::string> texts{"[" + std::string(trim(section)) + "]"};
  texts.insert(texts.end(), entries.begin(), entries.end());
  insertLines(lines_.size(), texts);
}

// One pass over the file however many lines go: a large section erased line
// by line would move the rest of the file once per line.
void IniDocument::eraseLines(const std::vector<std::size_t>& lines) {
  if (lines.empty()) return;
  // Flags per line make the order of the given numbers, and repeats among them, irrelevant; each
  // number must be below lines_.size().
  std::vector<bool> doomed(lines_.size(), false);
  for (std::size_t line : lines) doomed[line] = true;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (doomed[i]) continue;
    if (kept != i) lines_[kept] = std::move(lines_[i]);
    ++kept;
  }
  lines_.resize(kept);
}

// Every line number at or after `at` moves by one, as when a line is inserted
// there; cheaper than parsing the whole file again.
void IniDocument::shiftIndexFrom(std::size_t at) {
  // Must run before the new line's own number is recorded, or that number would be shifted too.
  for (auto& [name, section] : sections_) {
    for (std::size_t& line : section.headers) line += line >= at ? 1 : 0;
    for (std::size_t& line : section.entries) line += line >= at ? 1 : 0;
    for (auto& [key, line] : section.firstKey) line += line >= at ? 1 : 0;
  }
}

bool IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
  const std::string entry = std::string(trim(key)) + "=" + std::string(value);
  const Section* s = find(section);
  if (!s) {
    appendSection(section, {entry});
    reindex();
    return true;
  }
  if (const auto it = s->firstKey.find(GbkFoldCase(trim(key))); it != s->firstKey.end()) {
    const ParsedLine p = parseLine(lines_[it->second].text);
    if (p.hasValue && p.value == value) return false;                          // same value: keep the line's bytes
    // The right side is built in full before the assignment, which matters because p.name points
    // into the very text being replaced.
    lines_[it->second].text = std::string(p.name) + "=" + std::string(value);  // the key keeps its spelling
    return true;  // the line keeps its key and place: the index still holds
  }
  // A new key goes after the last entry of the section's first piece, so
  // blank lines and comments that lead into the next section stay there.
  const std::size_t header = s->headers.front();
  const std::size_t end = pieceEnd(header);
  std::size_t at = header + 1;
  for (std::size_t line : s->entries) {
    if (line > header && line < end) at = line + 1;
  }
  insertLines(at, {entry});
  shiftIndexFrom(at);
  Section& edited = sections_.at(GbkFoldCase(trim(section)));
  // Keeps the numbers ascending, which the listings rely on for file order: entries {5, 6, 12}
  // with a line added at 7 are first shifted to {5, 6, 13}, then become {5, 6, 7, 13}.
  edited.entries.insert(std::upper_bound(edited.entries.begin(), edited.entries.end(), at), at);
  edited.firstKey.emplace(GbkFoldCase(trim(key)), at);
  return true;
}

bool IniDocument::eraseKey(std::string_view section, std::string_view key) {
  const Section* s = find(section);
  if (!s) return false;
  const std::string folded = GbkFoldCase(trim(key));
  std::vector<std::size_t> doomed;
  // Scans all entries rather than using firstKey, because a duplicate left behind would become the
  // key's value once the first line is gone.
  for (std::size_t line : s->entries) {
    if (GbkFoldCase(parseLine(lines_[line].text).name) == folded) doomed.push_back(line);
  }
  if (doomed.empty()) return false;
  eraseLines(doomed);
  reindex();
  return true;
}

bool IniDocument::eraseSection(std::string_view section) {
  const Section* s = find(section);
  if (!s) return false;
  std::vector<std::size_t> doomed;
  for (std::size_t header : s->headers) {
    const std::size_t end = pieceEnd(header);
    // Takes the piece's header, comments and blank lines along with its entries, up to the next
    // header.
    for (std::size_t line = header; line < end; ++line) doomed.push_back(line);
  }
  eraseLines(doomed);
  reindex();
  return true;
}

bool IniDocument::replaceSection(std::string_view section, const std::vector<std::string>& entries) {
  const Section* s = find(section);
  if (!s) {
    appendSection(section, entries);
    reindex();
    return true;
  }
  // Erasing and inserting equal lines would look like an edit, so the change is judged by
  // comparing the whole content before and after.
  const std::string before = bytes();
  const std::size_t first = s->headers.front();
  std::vector<std::size_t> doomed;
  for (std::size_t header : s->headers) {
    const std::size_t end = pieceEnd(header);
    for (std::size_t line = header; line < end; ++line) {
      // The first piece keeps its header and blank lines; later pieces go whole.
      if (header == first && (line == header || parseLine(lines_[line].text).kind == LineKind::kBlank)) continue;
      doomed.push_back(line);
    }
  }
  eraseLines(doomed);
  // Headers are stored in ascending order, so the erased lines all lie after the first one and its
  // number still holds. The new entries go above the kept blank lines: "[a]", "x=1", "" given
  // "y=2" becomes "[a]", "y=2", "".
  insertLines(first + 1, entries);
  reindex();
  return bytes() != before;
}

std::string IniDocument::bytes() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.text;
    out += line.eol;
  }
  return out;
}

}  // namespace platform
