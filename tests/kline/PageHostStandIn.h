// The page side a K-line view's picture tests need: a main window handle and
// market tables that know nothing.
#pragma once

#include <string>
#include <string_view>

#include "pages/PageFile.h"
#include "pages/PageHost.h"

namespace kline_test {

class NoTables : public PageResolver {
 public:
  bool FindBlock(std::string_view, uint16_t*) override { return false; }
  std::string BlockName(uint16_t) override { return {}; }
  std::string InstrumentText(const STKPTR&) override { return {}; }
  bool FindInstrument(std::string_view, STKPTR*) override { return false; }
};

class PageHostStandIn : public PageHost {
 public:
  HWND MainWindow() const override { return main; }
  PageResolver& Resolver() override { return tables; }
  HWND main = 0;
  NoTables tables;
};

}  // namespace kline_test
