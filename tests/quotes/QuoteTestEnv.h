// A small market for the quote view tests: market 0 of domestic stocks (a
// stock class and an index class, with finance records), market 1 a second
// stock market, market 2 of domestic futures in product groups; distinct
// scheme colours and the block tables built from the markets. Quotes are
// laid out by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "market/MarketTestEnv.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "platform/text/GbkCodec.h"
#include "quotes/QuoteFields.h"
#include "quotes/QuoteListSettings.h"

namespace quotestest {

inline constexpr int kStocks = 0;
inline constexpr int kFutures = 2;  // markets 0 and 1 keep finance records

// The colour of key COLORnn: the ones the list paints with are far apart
// (backgrounds dark, rise red, fall green, highlight blue), the rest spread.
inline COLORREF Key(int n) {
  switch (n) {
    case 17:
      return RGB(0, 0, 0);
    case 63:
      return RGB(32, 32, 32);
    case 34:
      return RGB(48, 48, 96);
    case 64:
      return RGB(64, 0, 64);
    case 19:
      return RGB(0, 220, 0);
    case 20:
      return RGB(220, 220, 220);
    case 21:
      return RGB(240, 0, 0);
    case 25:
      return RGB(0, 0, 230);
    case 42:
      return RGB(255, 255, 255);
    default:
      return RGB((n * 37) % 200 + 40, (n * 91) % 200 + 40, (n * 53) % 200 + 40);
  }
}

class QuoteEnv {
 public:
  QuoteEnv() {
    fixtures::ClassDesc stock{"A", false};
    fixtures::ClassDesc index{"I", true};
    fixtures::MarketDesc sh{0, 1, "SH", "sh", "sh", 8, 100, {stock, index}};
    fixtures::MarketDesc sz{1, 1, "SZ", "sz", "sz", 8, 100, {stock}};
    fixtures::ClassDesc fut{"F", false};
    fixtures::MarketDesc sf{2, 2, "SF", "sf", "sf", 8, 100, {fut}};
    std::vector<fixtures::NameDesc> stocks = {
        {0, 1, "000001", platform::GBK("上证指数"), 100, 100, 2, 0},
        {0, 0, "600000", platform::GBK("浦发银行"), 100, 100, 2, 1},
        {0, 0, "600001", platform::GBK("邯郸钢铁"), 100, 100, 2, 2},
        {0, 1, "000300", platform::GBK("沪深300"), 100, 100, 2, 3},
    };
    std::vector<fixtures::NameDesc> futures = {
        {2, 0, "cu1301", "cu1301", 1, 1, 0, 0}, {2, 0, "cu1302", "cu1302", 1, 1, 0, 1},
        {2, 0, "cu1303", "cu1303", 1, 1, 0, 2}, {2, 0, "al1301", "al1301", 1, 1, 0, 3},
        {2, 0, "al1302", "al1302", 1, 1, 0, 4}, {2, 0, "zn1301", "zn1301", 1, 1, 0, 5},
    };
    // Three more product groups of ten contracts each: enough rows to page.
    for (const char* product : {"pb13", "ru13", "au13"}) {
      for (int month = 1; month <= 10; ++month) {
        const std::string code = product + std::string(month < 10 ? "0" : "") + std::to_string(month);
        const int index = static_cast<int>(futures.size());
        futures.push_back({2, 0, code, code, 1, 1, 0, index});
      }
    }
    std::vector<fixtures::NameDesc> shenzhen = {{1, 0, "000002", "SZ2", 100, 100, 2, 0}};
    ok = env.Build({sh, sz, sf}, {stocks, shenzhen, futures});
    for (int i = 0; i < kColorSlots; ++i) Settings().colors[i] = Key(i + 1);
    for (int i = 0; i < kFontSlots; ++i) {
      Settings().fonts[i].style = 0;
      Settings().fonts[i].size = 12;
      std::memset(Settings().fonts[i].face, 0, sizeof Settings().fonts[i].face);
      const std::string face = platform::GBK("宋体");
      std::memcpy(Settings().fonts[i].face, face.data(), face.size());
    }
    QuoteLists() = QuoteListSettings{};
    blocks = std::make_unique<TBlockGroup>();
  }
  ~QuoteEnv() {
    blocks.reset();
    ContributionIndex() = ContributionReference{};
  }

  STKREAL& Quote(int market, int index) { return TDataIO::Market(market)->Quotes()[index]; }
  STKFINANCE& Finance(int index) { return TDataIO::Market(kStocks)->Finance()[index]; }
  MKCLASS& Class(int market, int cls) { return TDataIO::Market(market)->MutableInfo().classes[cls]; }
  STKPTR Stk(int market, int index) {
    return STKPTR(static_cast<std::uint8_t>(market), 0, static_cast<std::uint16_t>(index));
  }

  MarketTestEnv env;
  bool ok = false;
  std::unique_ptr<TBlockGroup> blocks;
};

}  // namespace quotestest
