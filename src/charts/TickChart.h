// The tick chart (闪电图): every deal of the day as one point at a fixed number
// of pixels per deal, a price pane with the price and average lines, a volume
// pane with one bar per deal and, for futures and spot markets, the open
// interest. Shows a window of consecutive deals that follows the newest deal
// or is scrolled by the user. Reads the tick agent's deals, never writes them.
#pragma once

#include <cstdint>

#include "charts/ChartTypes.h"
#include "charts/MemArray.h"

class _Tick {
 public:
  _Tick();
  ~_Tick() = default;
  _Tick(const _Tick&) = delete;
  _Tick& operator=(const _Tick&) = delete;

  // Pixels per deal of a zoom level of clrfont.INI [Parameter] TickZoomLevel.
  static float ZoomOfLevel(int level);

  void SetLayout(const RECT& r, int leftMargin, int rightMargin, int titleHeight, int axisHeight);
  bool LoadTicks(const STKTICK* deals, int count, const ChartViewAttr& attr);
  void Layout(const ChartViewAttr& attr);

  void GetPlotRect(RECT* r) const;
  void GetPlotBounds(int* left, int* right, int* top, int* bottom) const;
  void GetVolumeRect(RECT* r) const;
  void GetAxisRect(RECT* r) const;
  void GetVolumePlotSpan(int* top, int* bottom) const;

  const PriceGridLine* GetPriceGrid() const { return PriceGrid; }
  int GetPriceGridCount() const { return PriceGridCount; }
  const VolumeGridLine* GetVolumeGrid() const { return VolumeGrid; }
  int GetVolumeGridCount() const { return VolumeGridCount; }
  const CurvePoint* GetPriceCurve() const { return priceCurve_.Data(); }
  const CurvePoint* GetAverageCurve() const { return averageAbsent_ ? nullptr : averageCurve_.Data(); }
  const CurvePoint* GetVolumeCurve() const { return volumeCurve_.Data(); }
  const CurvePoint* GetOpenInterestCurve() const { return interestShown_ ? interestCurve_.Data() : nullptr; }
  int GetVisibleCount() const { return VisibleCount; }
  // The deals shown, [first, end): FirstVisible stays -1 while the window
  // follows the newest deals, so painters index the points from here.
  int GetWindowFirst() const { return first_; }
  int GetWindowEnd() const { return end_; }
  int GetTickCount() const { return TickCount; }
  const STKTICK* GetTicks() const { return Ticks; }

  float GetPriceAtY(int y, bool fromCursor) const;
  float GetVolumeAtY(int y) const;
  const STKTICK* SetCursorAtX(int x);
  const STKTICK* CursorNext(int* x, int* y);
  const STKTICK* CursorPrev(int* x, int* y);
  int GetAveragePriceAtX(int x) const;
  int PriceToY(double priceUnits) const;

  float Zoom = 0;
  int Decimals = 0, PriceDivisor = 0;
  int FirstVisible = -1;
  int EndVisible = -1;
  float PaneRatio = 0.7f;
  int SeparatorY = -1;
  int CursorTick = 0, CursorX = 0, CursorY = 0;
  int DragStartX = 0;
  std::uint8_t DraggingSeparator = 0, DraggingTicks = 0;
  TextAnchor TitleAnchor = {}, PriceLegendAnchor = {}, VolumeLegendAnchor = {};
  int TopLine[4] = {};
  int ReferenceLine[4] = {};
  std::uint8_t AtNewest = 1;
  int TicksPerPage = 0;
  int LeftMargin = 0, RightMargin = 0, TitleHeight = 0, AxisHeight = 0;
  int ShowAverage = 0;
  const STKTICK* Ticks = nullptr;
  int TickCount = 0;
  PriceGridLine PriceGrid[kGridLines] = {};
  VolumeGridLine VolumeGrid[kGridLines] = {};
  int SessionPoints = 0;
  RECT PricePane = {}, VolumePane = {}, Bounds = {};
  std::int32_t HighPrice = 0, LowPrice = 0;
  float MaxVolume = 0;
  float MaxOpenInterest = 0, MinOpenInterest = 0;
  int PriceGridCount = 0, VisibleCount = 0, VolumeGridCount = 0;

 private:
  bool EnsureCurve(charts::MemArray<CurvePoint>& curve);
  bool FillInterest();
  void ChooseWindow(int unit);
  void LayoutPanes(const ChartViewAttr& attr);
  bool LayoutPricePane(const ChartViewAttr& attr, int T, int B);
  void LayoutVolumePane(const ChartViewAttr& attr, int T, int B);
  void PlaceAnchors(int T);
  int PointX(int j) const;
  int VisiblePoint(int x) const;

  // The deals' open interest with the gaps filled: the agent's buffer is
  // shared by every view of the instrument and stays as it came.
  charts::MemArray<float> interest_;
  charts::MemArray<CurvePoint> priceCurve_;
  charts::MemArray<CurvePoint> averageCurve_;
  charts::MemArray<CurvePoint> volumeCurve_;
  charts::MemArray<CurvePoint> interestCurve_;
  bool averageAbsent_ = true;
  bool interestShown_ = false;
  int first_ = 0, end_ = 0;  // the window of the last layout
  std::uint32_t reference_ = 0;
  int unit_ = 1;
};
