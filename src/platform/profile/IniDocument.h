// One INI file held as its lines, byte for byte, with an index for look-ups.
// Edits change only the lines they concern, so a written file keeps every
// other line, its order, its bytes and its line ending style. Names are
// compared ignoring ASCII case (bytes of GBK characters as they are).
// Several sections of one name read as one: the first of duplicate keys wins
// in file order. A value object: copy it to edit; not shared between threads
// while it is being edited.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class IniDocument {
 public:
  IniDocument() = default;
  explicit IniDocument(std::string_view bytes);

  // Look-ups. Values are trimmed of spaces but keep their quotes. A key line
  // without "=" has no value (value() is empty) but is listed as a key.
  std::optional<std::string_view> value(std::string_view section, std::string_view key) const;
  std::vector<std::string_view> sectionNames() const;  // distinct, in file order
  std::vector<std::string_view> keyNames(std::string_view section) const;
  // The section's entries as "key=value" (or the bare text of a line without "=").
  std::vector<std::string> sectionEntries(std::string_view section) const;

  // Edits; each returns true when the document changed.
  bool setValue(std::string_view section, std::string_view key, std::string_view value);
  bool eraseKey(std::string_view section, std::string_view key);
  bool eraseSection(std::string_view section);
  // Makes the section hold exactly these entry lines (created when missing).
  bool replaceSection(std::string_view section, const std::vector<std::string>& entries);

  std::string bytes() const;

 private:
  struct Line {
    std::string text;  // without its line end
    std::string eol;   // "\r\n", "\n" or "" for a last line without one
  };
  struct Section {
    std::vector<std::size_t> headers;                       // header line of every piece of this name
    std::vector<std::size_t> entries;                       // entry lines, file order
    std::unordered_map<std::string, std::size_t> firstKey;  // folded key -> its first entry line
  };

  void reindex();
  const Section* find(std::string_view section) const;
  std::size_t pieceEnd(std::size_t header) const;  // first line after a piece's body
  std::string lineEnd() const;
  void insertLines(std::size_t at, const std::vector<std::string>& texts);
  void appendSection(std::string_view section, const std::vector<std::string>& entries);
  void eraseLines(const std::vector<std::size_t>& lines);
  void shiftIndexFrom(std::size_t at);

  std::vector<Line> lines_;
  std::unordered_map<std::string, Section> sections_;  // by folded name
  std::vector<std::string> sectionOrder_;              // folded names, first appearance
};

}  // namespace platform
