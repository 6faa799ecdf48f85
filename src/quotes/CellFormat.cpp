/*
 * Turns one column of one instrument into a CellLook: text, text colour key and, for highlights, a
 * fill key. FormatCell finds the instrument's records through TDataIO, takes the column's number
 * from GetQuoteFieldValue and formats it with Fixed or a wrapper around it. PriceKey chooses
 * colours by comparing a price with the previous settlement. Highlights come last because they
 * replace keys chosen earlier.
 */
#include "quotes/CellFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/CheckedConversion.h"
#include "market/MarketRecords.h"
#include "market/ReferZoneTable.h"
#include "market/TDataIO.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkText.h"
#include "quotes/QuoteFields.h"

namespace {

constexpr const char* kNone = "---";

// printf's "%.*f" (with "+" for a sign always shown), without its format
// parsing: a repaint formats every cell. The same digits: both round the
// exact value. A value too long for the buffer goes through printf.
std::string Fixed(double v, int decimals, bool sign = false) {
  char buf[64];
  // Digits start at the second byte, which leaves room to put a plus sign in front without moving
  // them.
  char* const start = buf + 1;
  const auto [end, error] = std::to_chars(start, buf + sizeof buf, v, std::chars_format::fixed, std::max(decimals, 0));
  // A negative precision also goes to printf, which treats it as if none were given and prints six
  // decimals; the to_chars result is then dropped.
  if (decimals < 0 || error != std::errc()) {
    std::snprintf(buf, sizeof buf, sign ? "%+.*f" : "%.*f", decimals, v);
    return buf;
  }
  // The printed sign decides, not the value: -0.001 at two decimals stays "-0.00", while zero
  // becomes "+0.00".
  if (sign && *start != '-') {
    buf[0] = '+';
    return std::string(buf, end);
  }
  return std::string(start, end);
}

std::string PriceText(double v, int decimals) { return Fixed(v, decimals); }

int PriceKey(std::int64_t price, std::int64_t reference) { return PriceColorSlot(price, reference) + 1; }

// A fixed GBK field as text, never ending in half a character.
std::string FieldText(const char* field, std::size_t width) {
  // strnlen is needed because a code or name that fills its field may have no terminator.
  const std::string_view raw(field, strnlen(field, width));
  return std::string(raw.substr(0, platform::GbkFitBytes(raw, raw.size())));
}

bool StockMarket(int market) {
  // The count is tested first, so MarketRecord is not asked for a market past the end of the
  // table.
  return market < TDataIO::MarketCount() && IsStockMarket(TDataIO::MarketRecord(market).type);
}

// The column's bit in ctx.flashing. Other columns get 0, so their test fails; the pair columns 32
// and 33 use the bits of the two columns they combine.
std::uint32_t FlagOf(int column) {
  switch (column) {
    case 6:
      return 0x01;
    case 24:
      return 0x02;
    case 25:
      return 0x08;
    case 26:
      return 0x10;
    case 28:
      return 0x20;
    case 29:
      return 0x40;
    case 7:
      return 0x80;
    default:
      return 0;
  }
}

// The plain change highlight of a bid or ask price.
int PlainPriceKey(int key) { return key == 21 ? 38 : key == 19 ? 36 : key == 20 ? 37 : key; }

}  // namespace

// A unit of 0 counts as 1. The quotient is rounded to a whole number: 12345 with unit 100 is
// 123.45 and shows "123".
std::string VolumeText(double value, std::uint32_t unit) { return Fixed(value / (unit != 0 ? unit : 1), 0); }

// The unit is chosen by magnitude, so negative amounts scale too, and before rounding: 123456789
// gives "1.23亿", but 99999999 gives "10000.00万".
std::string LargeNumberText(double value) {
  const double a = std::fabs(value);
  if (a >= 1e12) return Fixed(value * 1e-12, 2) + "万亿";
  if (a >= 1e8) return Fixed(value * 1e-8, 2) + "亿";
  if (a >= 10000) return Fixed(value * 1e-4, 2) + "万";
  return Fixed(value, 2);
}

// The text starts as "---" and stays so when the instrument cannot be found or a case has no value
// to show. A case sets the text and its normal colour key; the highlight steps after the switch
// may then override the keys.
CellLook FormatCell(int column, STKPTR s, const CellContext& ctx) {
  CellLook c;
  c.text = kNone;
  TMarketData* m = TDataIO::Market(s.market);
  // These checks must precede the references below, which index the quote and name arrays
  // directly.
  if (m == nullptr || m->Quotes() == nullptr || m->Names() == nullptr || s.index >= m->Count()) return c;
  const STKREAL& q = m->Quotes()[s.index];
  const STKNAME& n = m->Names()[s.index];
  // Raw prices are integers scaled by this divisor: 12340 with divisor 1000 and two decimals shows
  // "12.34". A divisor of 0 is taken as 1.
  const double divisor = n.priceDivisor != 0 ? n.priceDivisor : 1;
  const int decimals = n.decimals > 9 ? 9 : n.decimals;
  const std::int64_t ref = q.prevSettle;
  double v = 0;
  const bool has = GetQuoteFieldValue(s, column, &v) != 0;
  auto price = [&](std::uint32_t raw) { return PriceText(raw / divisor, decimals); };

  switch (column) {
    case 0:
      c.text = std::to_string(ctx.gridRow);
      c.textKey = 18;
      break;
    case 1:
      c.text = FieldText(n.name, sizeof n.name);
      c.textKey = 47;
      break;
    case 9: {
      const STKSHORTCODE* shortCode = m->ShortCodes() != nullptr ? &m->ShortCodes()[s.index] : nullptr;
      const std::string sc = shortCode != nullptr ? FieldText(shortCode->code, sizeof shortCode->code) : "";
      c.text = !sc.empty() ? sc : FieldText(n.code, sizeof n.code);
      c.textKey = 47;
      break;
    }
    case 2:
    case 45: {
      const std::uint32_t raw = column == 2 ? q.prevSettle : q.prevClose;
      if (raw != 0) c.text = price(raw);
      break;
    }
    case 3:
    case 4:
    case 5:
    case 6:
    case 10:
    case 11:
    case 25:
    case 26: {
      // The raw price is kept beside v because the colour compares it with prevSettle in the same
      // integer scale. Columns 10 and 11 fall to q.last and so take the last price's colour.
      // Column 10 shows a zero value, while the price columns keep "---" for it.
      const std::uint32_t field = column == 3    ? q.open
                                  : column == 4  ? q.high
                                  : column == 5  ? q.low
                                  : column == 25 ? q.bids[0].price
                                  : column == 26 ? q.asks[0].price
                                                 : q.last;
      if (has) {
        if (column == 11) {
          c.text = Fixed(v, 2);
        } else if (column == 10) {
          c.text = PriceText(v, decimals);
        } else if (v != 0) {
          c.text = PriceText(v, decimals);
        }
      }
      if (field != 0) c.textKey = PriceKey(field, ref);
      break;
    }
    case 7:
    case 24:
    case 28:
    case 29:
      if (has) c.text = VolumeText(v, n.volumeUnit);
      c.textKey = column == 24 ? 50 : 48;
      break;
    case 8:
    case 30:
    case 49:
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
      // Only the stock market text contains Chinese units, so only it goes through platform::GBK.
      if (has) c.text = StockMarket(s.market) ? platform::GBK(LargeNumberText(v)) : VolumeText(v, n.volumeUnit);
      c.textKey = 49;
      break;
    case 12:
    case 13:
    case 22:
    case 23:
    case 46:
    case 56:
    case 57:
    case 58:
      if (has) c.text = Fixed(v, 2);
      // A missing value is coloured like a non-negative one.
      if (column == 58) c.textKey = !has || v >= 0 ? 21 : 19;
      break;
    case 14:
    case 20:
    case 21:
      if (has) {
        c.text = Fixed(v, 2, true);
        // Colours by sign: hundredths are compared with zero, both shifted by 1000000. A value of
        // 1.25 compares 1000125 with 1000000; -0.004 truncates to 0 and compares as equal.
        c.textKey = PriceKey(core::TruncateClamped<std::int64_t>(v * 100) + 1000000, 1000000);
      }
      break;
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
      if (has) {
        c.text = PriceText(v, decimals);
        c.textKey = PriceKey(core::TruncateClamped<std::int64_t>(v * 1000), ref);
      }
      break;
    case 27:
      if (has) {
        const bool odd = s.market == 3 && n.cls == 3 && std::strncmp(n.code, "0401", 4) == 0 &&
                         std::fmod(q.settle / divisor, 100.0) != 0;
        c.text = odd ? Fixed(v, 2) : PriceText(v, decimals);
      }
      c.textKey = PriceKey(q.settle, ref);
      break;
    case 31: {
      std::uint32_t t = 0;
      // The time is packed in the first four bytes of v, not stored as a number, so the bytes are
      // copied rather than converted. Seconds take bits 0 to 5, minutes 6 to 11 and the hour 12 to
      // 16: 38799 is 9 * 4096 + 30 * 64 + 15, or 09:30:15 before the zone shift.
      std::memcpy(&t, &v, sizeof t);
      int hour = static_cast<int>((t >> 12) & 0x1F);
      ShiftHourToReferZone(&ReferZones(), s.market, n.cls, &hour);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, static_cast<int>((t >> 6) & 0x3F),
                    static_cast<int>(t & 0x3F));
      c.text = buf;
      c.textKey = 18;
      break;
    }
    case 34:
    case 35:
    case 36:
    case 37:
    case 38: {
      if (has) c.text = PriceText(v, decimals);
      // Columns 34 to 38 map to lastPrices 0 to 4; without snapshots the colour is chosen for a
      // price of 0.
      const std::uint32_t raw = m->Snapshots() != nullptr ? m->Snapshots()[s.index].lastPrices[column - 34] : 0;
      c.textKey = PriceKey(raw, ref);
      break;
    }
    case 39:
    case 40:
      if (has) c.text = PriceText(v, decimals);
      c.textKey = PriceKey(column == 39 ? q.limitUp : q.limitDown, ref);
      break;
    case 47:
    case 48:
      if (has) c.text = Fixed(v, 4);
      break;
    case 32:
    case 33: {
      c.pair = true;
      // A pair is built from two ordinary columns, read again here by their own numbers: 25 and 26
      // for prices, 28 and 29 for volumes. A missing half shows "-" by itself.
      const int a = column == 32 ? 25 : 28, b = column == 32 ? 26 : 29;
      double va = 0, vb = 0;
      const bool ha = GetQuoteFieldValue(s, a, &va) != 0, hb = GetQuoteFieldValue(s, b, &vb) != 0;
      if (column == 32) {
        c.text = ha ? PriceText(va, decimals) : "-";
        c.textB = hb ? PriceText(vb, decimals) : "-";
        c.textKey = PriceKey(q.bids[0].price, ref);
        c.textKeyB = PriceKey(q.asks[0].price, ref);
      } else {
        c.text = ha ? VolumeText(va, n.volumeUnit) : "-";
        c.textB = hb ? VolumeText(vb, n.volumeUnit) : "-";
        c.textKey = c.textKeyB = 48;
      }
      // Each half takes the plain style of its own column while that flashes.
      if (ctx.flashing & FlagOf(a)) c.textKey = column == 32 ? PlainPriceKey(c.textKey) : 39;
      if (ctx.flashing & FlagOf(b)) c.textKeyB = column == 32 ? PlainPriceKey(c.textKeyB) : 39;
      break;
    }
    default:
      break;
  }

  // Highlights: limit first; a cell at its limit shows no change highlight.
  if (ctx.selectedRowParam & 0x4) {
    // Stays 0 unless this cell's own price sits on a limit. The non-zero tests keep an empty price
    // from matching an empty limit.
    std::uint32_t p = 0;
    if (column == 6 && q.last != 0 && (q.last == q.limitUp || q.last == q.limitDown)) p = q.last;
    if (column == 4 && q.high != 0 && q.high == q.limitUp) p = q.high;
    if (column == 5 && q.low != 0 && q.low == q.limitDown) p = q.low;
    if (p != 0) {
      c.fillKey = p == q.limitUp ? 21 : 19;
      c.textKey = 42;
      return c;
    }
  }
  if (ctx.flashing & FlagOf(column)) {
    const bool price = column == 6 || column == 25 || column == 26;
    // Columns 6 and 24 flash with a filled background whatever invertDisplay says; the others do
    // so only when it is set, and otherwise change just their text key.
    const bool inverse = column == 6 || column == 24 || ctx.invertDisplay != 0;
    if (inverse) {
      c.fillKey = 25;
      c.textKey = 42;
    } else {
      c.textKey = price ? PlainPriceKey(c.textKey) : (c.textKey == 48 ? 39 : c.textKey);
    }
  }
  return c;
}
