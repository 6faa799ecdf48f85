// The price distribution of the day's deals (价量分布): one bar per traded
// price with its buyer- and seller-initiated volume, and the day's volume by
// deal nature; plus what the two tables of the price-volume page show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "charts/ChartTypes.h"
#include "charts/MemArray.h"

struct PriceBar {
  std::uint32_t price;
  std::uint32_t sellerVolume;
  std::uint32_t buyerVolume;
  std::uint8_t kind;  // 1 above the reference, 2 at it, 3 below
};

// Column widths of the page's two grids for a grid as wide as the chart: the
// outer columns give 30 pixels each to a middle column of 80 or less.
void DistributionGridColumns(int gridWidth, int widths[3]);

class CDistributePrice {
 public:
  static constexpr int kNatureSlots = 13;  // 1-8 the natures, 9-12 their unexplained parts

  CDistributePrice();
  ~CDistributePrice() = default;
  CDistributePrice(const CDistributePrice&) = delete;
  CDistributePrice& operator=(const CDistributePrice&) = delete;

  bool LoadTicks(const STKTICK* deals, int count, const ChartViewAttr& attr);
  void Compute(const ChartViewAttr& attr);

  // ---- the upper table: row r > 0 shows bar r - 1
  struct UpperRow {
    std::string price;  // "%6.*f"
    int priceColor;     // colour key: 21 above, 20 at, 19 below the reference
    std::string total;  // "%d", in hundreds where the market counts so
    int totalColor;     // 38 the most active price, else 48
    int sellerWidth;    // blocks behind the number, in pixels
    int buyerWidth;
    std::string share;       // "%.02f%%" of the day's volume
    std::string buyerShare;  // "%.2f%%"
  };
  UpperRow UpperCell(int row, int cellWidth, bool hundreds) const;
  // ---- the lower table: rows 1-8, the natures
  struct LowerRow {
    const char* label;
    std::string counter;
    int width;       // block of the nature's volume
    int color;       // 21 or 19
    int innerWidth;  // rows 5-8: the part the open-interest change does not explain; else -1
    std::string share;
  };
  LowerRow LowerCell(int row, int cellWidth, int marketType) const;

  int Decimals = 0;
  float PriceDivisor = 0;
  std::vector<PriceBar> Bars;
  std::uint32_t MaxBarVolume = 0;
  std::uint32_t TotalVolume = 0;
  std::uint32_t NatureVolumes[kNatureSlots] = {};
  int TickCount = 0;

 private:
  void AddToBar(const STKTICK& deal, std::uint32_t reference);
  int BlockWidth(double volume, double whole, int cellWidth) const;
  charts::MemArray<STKTICK> ticks_;
};
