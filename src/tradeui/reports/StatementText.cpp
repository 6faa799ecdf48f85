/*
 * Supplies the byte-level tools the statement parsers are built on: reading a file whole, cutting
 * it into lines, splitting a line into tokens and scanning a row by a scanf-like format.
 * ReadStatementLines chains the first two, and ScanFields::Integer reads values of the kind
 * ScanRow collects. The code works on raw bytes, so text to be compared with a GBK statement has
 * to pass through W first. W keeps its conversions in a cache without a lock, which calls for use
 * from one thread.
 */
#include "tradeui/reports/StatementText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

#include "platform/files/FileApi.h"
#include "platform/text/GbkCodec.h"

namespace tradeui {
namespace {

// Wider than IsWhite: control characters count too. Bytes from 128 up do not, so GBK lead bytes
// are kept. Callers cast to unsigned char, as a plain char may be negative there.
bool IsBlank(unsigned char c) { return (c >= 1 && c <= 32) || c == 127; }
bool IsWhite(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Statements are a few kilobytes; anything this large is not one.
constexpr std::int64_t kMaxStatementBytes = 64 << 20;

std::size_t SkipWhite(std::string_view text, std::size_t at) {
  while (at < text.size() && IsWhite(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

// A number as strtod reads it, from a bounded copy of the text.
bool ReadNumber(std::string_view text, std::size_t* at, ScanValue* value, bool integer) {
  // On failure *at stays unchanged. It must not lie beyond the end of the text, where substr would
  // throw.
  const std::size_t start = SkipWhite(text, *at);
  // 400 bytes hold any sensible number; the copy keeps strtod inside the row.
  const std::string copy(text.substr(start, 400));
  char* end = nullptr;
  errno = 0;
  if (integer) {
    const long long v = std::strtoll(copy.c_str(), &end, 10);
    if (end == copy.c_str()) return false;
    value->integer = v;
    // A %d value can be read as a number as well. The reverse does not hold: a %lf value has
    // integer 0.
    value->number = static_cast<double>(v);
  } else {
    const double v = std::strtod(copy.c_str(), &end);
    // "nan", "inf" and overflowing numbers are no amount: the row does not match.
    if (end == copy.c_str() || !std::isfinite(v)) return false;
    value->number = v;
    value->integer = 0;
  }
  // `end` points into the copy, which began at `start`, so the length of the number found there
  // also moves the position in the row.
  value->text = copy.substr(0, static_cast<std::size_t>(end - copy.c_str()));
  *at = start + value->text.size();
  return true;
}

}  // namespace

const std::string& W(const char* utf8) {
  // Keyed by the pointer, not by the characters: pass string literals, since a buffer filled anew
  // would get its earlier conversion back. The returned reference stays valid as the map grows,
  // because unordered_map does not move its elements.
  static std::unordered_map<const char*, std::string> cache;
  auto it = cache.find(utf8);
  if (it == cache.end()) it = cache.emplace(utf8, platform::Utf8ToGbk(utf8)).first;
  return it->second;
}

// substr shortens to what is there, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string_view TrimBlanks(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && IsBlank(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

std::string RemoveSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

std::string CollapseSpaces(std::string_view text, char separator) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ' ') {
      // A run of spaces gives one separator, placed at its first space: "a   b" becomes "a|b". A
      // run at the very start gives one too, so rows should arrive trimmed.
      out += text[i];
    } else if (i == 0 || text[i - 1] != ' ') {
      out += separator;
    }
  }
  return out;
}

std::vector<std::string_view> SplitTokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    // Splitting goes by spaces alone; trimming takes off tabs and other control characters, and a
    // token made up of those is dropped. The tokens are views into `text`, which has to outlive
    // them.
    const std::string_view token = TrimBlanks(text.substr(start, i - start));
    if (!token.empty()) tokens.push_back(token);
  }
  return tokens;
}

double LeadingNumber(std::string_view token) {
  std::size_t i = 0;
  bool negative = false;
  // For "-12.50x" the sign is noted, the digits make 12, the fraction adds 0.5, and the x ends the
  // reading: -12.5. There is no grouping, so "1,234" gives 1.
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  double value = 0;
  bool digits = false;
  for (; i < token.size() && IsDigit(token[i]); ++i, digits = true) value = value * 10 + (token[i] - '0');
  if (i < token.size() && token[i] == '.') {
    double scale = 0.1;
    for (++i; i < token.size() && IsDigit(token[i]); ++i, scale /= 10, digits = true) value += (token[i] - '0') * scale;
  }
  // Hundreds of digits overflow to infinity: no amount.
  if (!digits || !std::isfinite(value)) return 0;
  return negative ? -value : value;
}

// Works like sscanf but returns the values found so far. The first mismatch ends the scan, so
// value i exists only if everything before it matched.
std::vector<ScanValue> ScanRow(std::string_view text, std::string_view format) {
  std::vector<ScanValue> values;
  std::size_t at = 0;
  for (std::size_t f = 0; f < format.size();) {
    const char c = format[f];
    if (IsWhite(static_cast<unsigned char>(c))) {
      at = SkipWhite(text, at);
      ++f;
      continue;
    }
    if (c != '%') {
      if (at >= text.size() || text[at] != c) break;
      ++at;
      ++f;
      continue;
    }
    ScanValue value;
    const std::string_view spec = format.substr(f + 1);
    if (StartsWith(spec, "[^")) {
      const std::size_t close = spec.find(']', 2);
      if (close == std::string_view::npos) break;
      const std::string_view excluded = spec.substr(2, close - 2);
      const std::size_t start = at;
      while (at < text.size() && excluded.find(text[at]) == std::string_view::npos) ++at;
      // As in scanf, a bracket conversion needs at least one character: in "a||b" the empty cell
      // ends the scan after "a".
      if (at == start) break;
      value.text = std::string(text.substr(start, at - start));
      // Steps over '%' and the specification up to its ']'. For "%[^|]" close is 3, which makes 5
      // characters.
      f += 1 + close + 1;
    } else if (StartsWith(spec, "s")) {
      const std::size_t start = SkipWhite(text, at);
      at = start;
      while (at < text.size() && !IsWhite(static_cast<unsigned char>(text[at]))) ++at;
      if (at == start) break;
      value.text = std::string(text.substr(start, at - start));
      f += 2;
    } else if (StartsWith(spec, "d")) {
      if (!ReadNumber(text, &at, &value, true)) break;
      f += 2;
    } else if (StartsWith(spec, "lf")) {
      if (!ReadNumber(text, &at, &value, false)) break;
      f += 3;
    } else {
      break;
    }
    values.push_back(std::move(value));
  }
  return values;
}

std::int32_t ScanFields::Integer(std::size_t i) const {
  // A row that ended early reads as 0 here, so callers need not check the count first.
  if (i >= values_.size()) return 0;
  const std::int64_t v = values_[i].integer;
  // A whole number beyond the 32-bit field is clamped rather than wrapped.
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  const platform::FileHandle fd =
      platform::OpenFile(path, platform::kFileRead, platform::OpenDisposition::kOpenExisting);
  if (fd == platform::kNoFile) return false;
  const std::int64_t size = platform::FileSize(fd);
  bool ok = size >= 0 && size <= kMaxStatementBytes;
  if (ok) {
    bytes->resize(static_cast<std::size_t>(size));
    // `got` may be less than the size asked for; the second resize then drops the unread tail.
    const std::int64_t got = size == 0 ? 0 : platform::ReadAll(fd, bytes->data(), bytes->size());
    ok = got >= 0;
    if (ok) bytes->resize(static_cast<std::size_t>(got));
  }
  platform::CloseFileHandle(fd);
  return ok;
}

bool ReadStatementLines(const std::string& path, const LineReading& how,
                        const std::function<bool(std::string_view line)>& onLine) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  ForEachStatementLine(bytes, how, onLine);
  // Tells whether the file was read. It is true as well when onLine stopped the reading early.
  return true;
}

void ForEachStatementLine(std::string_view bytes, const LineReading& how,
                          const std::function<bool(std::string_view line)>& onLine) {
  int emptyRun = 0;
  std::size_t at = 0;
  // Reused for each line. The view given to onLine points into it and is good only during that
  // call.
  std::string line;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    // A last line without a line feed still counts; `at` then moves past the end and the loop is
    // over.
    if (end == std::string_view::npos) end = bytes.size();
    line.assign(bytes.substr(at, end - at));
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bool last = false;
    if (line.size() > how.maxLine) {
      line.resize(how.maxLine);
      // The shortened line is still handed on, then reading ends. With maxLine 199, a line of 250
      // bytes gives its first 199, and nothing after it is read.
      last = true;
    }
    // Comes before trimming, so the blank put in place of the dot is trimmed off: ". abc" arrives
    // as "abc".
    if (how.replaceLeadingDot && !line.empty() && line[0] == '.') line[0] = ' ';
    const std::string_view text = TrimBlanks(line);
    if (text.empty()) {
      // Fifty empty lines in a row end the text, whether or not they are handed on; a line with
      // content starts the count again.
      if (++emptyRun >= 50) break;
      if (how.emptyLinesToo && !onLine(text)) break;
    } else {
      emptyRun = 0;
      if (!onLine(text)) break;
    }
    if (last) break;
  }
}

}  // namespace tradeui
