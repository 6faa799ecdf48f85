// Reading settlement statements: lines, blanks, tokens and the row scans.
// Statements come from the broker's back end and are outside input: every
// routine here is bounded by the text it is given and writes nowhere else.
// Texts are GBK bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tradeui {

// A system text (UTF-8 literal) as GBK, converted once and kept.
const std::string& W(const char* utf8);

bool StartsWith(std::string_view text, std::string_view prefix);
bool Contains(std::string_view text, std::string_view part);
// Without leading and trailing blanks (bytes 1-32 and 127).
std::string_view TrimBlanks(std::string_view text);
std::string RemoveSpaces(std::string_view text);
// Every run of spaces becomes one separator.
std::string CollapseSpaces(std::string_view text, char separator);
// Split at spaces (runs give no empty tokens), each token trimmed.
std::vector<std::string_view> SplitTokens(std::string_view text);
// The leading decimal number of a token ([+-]digits[.digits]); 0 without one.
double LeadingNumber(std::string_view token);

// One converted field of a row scan: the text matched, and its value for
// %d and %lf.
struct ScanValue {
  std::string text;
  double number = 0;
  std::int64_t integer = 0;
};
// Reads a row by a scan format of literal bytes, blanks (any run of white
// space) and the conversions %[^x...], %s, %d and %lf, as the C scan
// functions read them; stops at the first literal or conversion that does
// not match. Returns the values converted so far, in order.
std::vector<ScanValue> ScanRow(std::string_view text, std::string_view format);

// The fields of a scan with the missing ones empty or 0, so that a short row
// gives a record with empty or zero fields.
class ScanFields {
 public:
  ScanFields(std::string_view text, std::string_view format) : values_(ScanRow(text, format)) {}
  std::string_view Text(std::size_t i) const { return i < values_.size() ? values_[i].text : std::string_view(); }
  double Number(std::size_t i) const { return i < values_.size() ? values_[i].number : 0; }
  std::int32_t Integer(std::size_t i) const;
  std::size_t Count() const { return values_.size(); }

 private:
  std::vector<ScanValue> values_;
};

// Reads a statement file line by line. A line longer than maxLine is taken
// cut to that length and is the last one; the end of the file and the 50th
// empty line in a row end the reading too. Each line (stripped of its line
// end) goes to onLine, which returns false to stop. Returns false when the
// file cannot be read.
struct LineReading {
  std::size_t maxLine = 4095;
  bool replaceLeadingDot = false;  // a "." as first character becomes a space
  bool emptyLinesToo = true;       // empty lines go to onLine as well
};
bool ReadStatementLines(const std::string& path, const LineReading& how,
                        const std::function<bool(std::string_view line)>& onLine);
// The same over statement text in memory.
void ForEachStatementLine(std::string_view bytes, const LineReading& how,
                          const std::function<bool(std::string_view line)>& onLine);

// The whole file, or false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* bytes);

}  // namespace tradeui
