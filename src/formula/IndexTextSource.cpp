/*
 * Parses the text form of an indicator set line by line into groups and compiled definitions. Run
 * handles the top level and passes index lines to Definition, which collects the fields, compiles
 * the formula once the end line is reached and only then gives the definition to the current
 * group. Run, Definition and Block share the cursor line_ and leave it on the last line they
 * consumed, so that the caller's loop steps to the next. A fault sets message_ and returns false
 * up to Run, which adds the line number.
 */
#include "formula/IndexTextSource.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "formula/FormulaCompiler.h"
#include "formula/VxIndexManager.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkText.h"

namespace {

// The views point into the text, which must outlive them. Blank lines are kept so that line
// numbers stay right, but a final line end adds no line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The keyword of a line and the rest after it.
std::string_view Keyword(std::string_view line, std::string_view* rest) {
  line = Trim(line);
  const std::size_t space = line.find_first_of(" \t");
  *rest = space == std::string_view::npos ? std::string_view() : Trim(line.substr(space));
  return line.substr(0, space);
}

class Parser {
 public:
  Parser(std::string_view text, CVxIndexManager& manager, bool system)
      : lines_(SplitLines(text)), manager_(manager), system_(system) {}

  bool Run(std::string* error) {
    for (line_ = 0; line_ < lines_.size(); ++line_) {
      std::string_view rest;
      const std::string_view word = Keyword(lines_[line_], &rest);
      if (word.empty() || word.front() == '#') continue;
      if (word == "group") {
        auto g = std::make_unique<CVxIndexGroup>(platform::GBK(rest).c_str());
        // Taken before the move empties g; the manager owns the group from then on, and later
        // index lines add to it through this pointer.
        group_ = g.get();
        manager_.AddGroup(std::move(g));
      } else if (word == "index" && group_) {
        if (!Definition(rest)) return Fail(error);
      } else {
        // An index line before the first group also ends here.
        message_ = "unexpected line";
        return Fail(error);
      }
    }
    return true;
  }

 private:
  bool Fail(std::string* error) {
    // line_ counts from 0 and stays where parsing stopped, so a formula that does not compile is
    // reported at its end line.
    if (error) *error = "line " + std::to_string(line_ + 1) + ": " + message_;
    return false;
  }

  // The lines after the keyword up to one of the closing keywords (left for the caller).
  std::string Block() {
    // Everything before the closing keyword is text, even param or # lines, so the other fields
    // must precede the formula. Lines keep their indentation and get no final line end; empty ones
    // at the start vanish because out is still empty.
    std::string out;
    while (line_ + 1 < lines_.size()) {
      const std::string_view next = Trim(lines_[line_ + 1]);
      if (next == "usage" || next == "end") break;
      if (!out.empty()) out += "\r\n";
      out += lines_[++line_];
    }
    return platform::GBK(out);
  }

  bool Param(CVxIndex& d, std::string_view rest) {
    std::istringstream in{std::string(rest)};
    std::string name;
    CVxIndexParam p{};
    // The name's length is measured in GBK, the form it is stored in, and must leave room for the
    // NUL.
    if (!(in >> name >> p.minimum >> p.maximum >> p.defaultValue) || platform::GBK(name).size() >= sizeof p.name ||
        p.minimum > p.defaultValue || p.defaultValue > p.maximum) {
      message_ = "bad parameter";
      return false;
    }
    // The source is UTF-8; the store's fields and the formulas are GBK.
    platform::GbkCopyToField(platform::GBK(name), p.name, sizeof p.name);
    p.reserved = 1.0;
    p.current = p.defaultValue;
    if (!d.AddParam(p)) {
      message_ = "parameter refused: " + name;
      return false;
    }
    return true;
  }

  bool Definition(std::string_view name) {
    auto d = std::make_unique<CVxIndex>();
    const std::string gbkName = platform::GBK(std::string(name));
    if (name.empty() || gbkName.size() >= sizeof d->name) {
      message_ = "bad name";
      return false;
    }
    platform::GbkCopyToField(gbkName, d->name, sizeof d->name);
    std::string formula;
    std::string usage;
    std::uint32_t flags = system_ ? kIndexSystem : 0;
    for (++line_; line_ < lines_.size(); ++line_) {
      std::string_view rest;
      const std::string_view word = Keyword(lines_[line_], &rest);
      if (word.empty() || word.front() == '#') continue;
      if (word == "end") break;
      if (word == "description") {
        platform::GbkCopyToField(platform::GBK(rest), d->description, sizeof d->description);
      } else if (word == "pane") {
        // Cleared first so that a second pane line replaces the first instead of mixing bits; a
        // word other than main or overlay means sub.
        flags &= ~kIndexPaneMask;
        flags |= rest == "main" ? kIndexPaneMain : rest == "overlay" ? kIndexPaneOverlay : kIndexPaneSub;
      } else if (word == "relative") {
        flags |= kIndexRelativeOverlay;
      } else if (word == "param") {
        if (!Param(*d, rest)) return false;
      } else if (word == "formula") {
        formula = Block();
      } else if (word == "usage") {
        usage = Block();
      } else {
        message_ = "unknown keyword " + std::string(word);
        return false;
      }
    }
    if (line_ >= lines_.size()) {
      message_ = "definition not closed by end";
      return false;
    }
    if (!CompileFormula(d.get(), formula.c_str(), true)) {
      message_ = std::string(name) + " does not compile: " + platform::GbkToUtf8(d->errorText) + " at " +
                 std::to_string(d->errorPos);
      return false;
    }
    d->SetUsage(usage.c_str());
    // Of the flags left on the definition by compiling, only the look-ahead bit is kept; the rest
    // come from the text.
    d->flags = flags | (d->flags & kIndexLookAhead);
    group_->AddIndex(std::move(d));
    return true;
  }

  std::vector<std::string_view> lines_;
  CVxIndexManager& manager_;
  bool system_;
  CVxIndexGroup* group_ = nullptr;
  std::size_t line_ = 0;
  std::string message_;
};

}  // namespace

bool ParseIndexTextSource(std::string_view text, CVxIndexManager& manager, bool system, std::string* error) {
  return Parser(text, manager, system).Run(error);
}
