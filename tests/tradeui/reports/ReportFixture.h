// Test support for the account report: statements written to files, fresh
// report tables and parser state.
#pragma once

#include <fstream>
#include <string>

#include "platform/TempFolder.h"
#include "platform/text/GbkCodec.h"
#include "tradeui/reports/StatementParsers.h"

namespace tradeui::testing {

class StatementFiles {
 public:
  // Writes the text (UTF-8 here, GBK on disk) and returns the file's path.
  std::string Utf8(const std::string& utf8) { return Raw(platform::Utf8ToGbk(utf8)); }
  std::string Raw(const std::string& bytes) {
    const std::string path = folder_.path("s" + std::to_string(++count_));
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  const platform::testing::TempFolder& Folder() const { return folder_; }

 private:
  platform::testing::TempFolder folder_;
  int count_ = 0;
};

struct Parsed {
  ReportTables tables;
  ReportAccount account{};
  ParserState state;
  StatementTarget target() { return {tables, account, state}; }
};

inline std::string U(std::string_view gbk) { return platform::GbkToUtf8(gbk); }

}  // namespace tradeui::testing
