// One trading day of an instrument's minute trend: its records and those of
// up to seven overlaid instruments, the scales its owner sets, and every
// coordinate the trend painter draws (panes, grids, time axis and labels,
// one array of points per curve). Knows nothing of windows: it is given a
// rectangle, margins and a scale, and computes.
#pragma once

#include <cstdint>

#include "charts/ChartTypes.h"
#include "charts/MemArray.h"

// Copies `count` records (at most `capacity`) and makes volume, and for stock
// markets the amount, per minute: each record less its predecessor, the
// first kept cumulative. Returns the number copied, 0 when count is not positive.
int LoadMinuteRecords(const STKPTR& instrument, const MinuteRecord* source, int count, MinuteRecord* target,
                      int capacity = kDayRecords);

// The price unit of the view's instrument: one step of its last shown decimal.
int GetPriceUnit(const ChartViewAttr& attr);
int GetPriceUnit(const STKPTR& instrument);

// Binary searches on a merged time axis ordered by (hour, minute).
int FindAxisTime(const AxisTime* axis, int n, int minute, int hour);
int FindAxisInsertPos(const AxisTime* axis, int n, int minute, int hour);

class _TickData {
 public:
  _TickData();
  ~_TickData() = default;
  _TickData(const _TickData&) = delete;
  _TickData& operator=(const _TickData&) = delete;

  // ---- loading
  bool LoadDay(const MinuteRecord* records, int count, const ChartViewAttr& attr);
  bool LoadOverlay(const MinuteRecord* records, int count, const STKPTR& instrument, int slot);
  // A history day: records already per minute, copied unchanged.
  bool PrepareDay(const MinuteRecord* records, int count, const ChartViewAttr& attr);
  // Buffers of a day and its overlay slots (history loads fill them directly).
  bool EnsureRecordBuffer();
  bool EnsureOverlayBuffer(int slot);
  bool HasRecordBuffer() const { return static_cast<bool>(records_); }
  bool HasOverlayBuffer(int slot) const;

  // ---- layout inputs
  void SetMargins(int left, int right, int titleHeight, int labelWidth, int axisHeight);
  void SetRect(const RECT& r) { Bounds = r; }

  // ---- scale questions
  std::uint32_t GetHighestPrice(std::uint32_t reference) const;
  std::uint32_t GetLowestPrice(std::uint32_t reference) const;
  float GetMaxVolume() const;
  float GetMaxOpenInterest() const;
  float GetMinOpenInterest() const;
  void FillMissingOpenInterest();

  // ---- geometry
  void Layout(const ChartViewAttr& attr, float ratio, int halfLines);
  int PriceToY(double priceUnits) const;
  int OpenInterestToY(float interest) const;
  float YToPrice(int y) const;
  float YToVolume(int y) const;
  int FindIndexOverlay(const ChartViewAttr& attr) const;
  void GetVolumePlotSpan(int* top, int* bottom) const;
  void GetVolumeRect(RECT* r) const;
  // The merged axis ran past one day at the last layout (the overlays could
  // not be aligned); the owner reports it, never the layout itself.
  bool AxisTooLong() const { return axisTooLong_; }

  // ---- accessors
  int GetCount() const { return RecordCount; }
  void SetCount(int n) { RecordCount = n; }
  int GetOverlayCount(int slot) const;
  int GetOverlayRecordCount(int slot) const;
  void SetOverlayCount(int slot, int n);
  MinuteRecord* GetRecords() const { return records_.Data(); }
  MinuteRecord* GetOverlayRecords(int slot) const;
  CurvePoint* GetPriceCurve() const { return priceCurve_.Data(); }
  CurvePoint* GetOverlayCurve(int slot) const;
  CurvePoint* GetVolumeCurve() const { return volumeCurve_.Data(); }
  CurvePoint* GetAverageCurve() const { return averageAbsent_ ? nullptr : averageCurve_.Data(); }
  CurvePoint* GetBreadthCurve() const { return averageAbsent_ ? nullptr : breadthCurve_.Data(); }
  CurvePoint* GetOpenInterestCurve() const { return interestCurve_.Data(); }
  const PriceGridLine* GetPriceGrid() const { return PriceGrid; }
  int GetPriceGridCount() const { return PriceGridCount; }
  const VolumeGridLine* GetVolumeGrid() const { return VolumeGrid; }
  int GetVolumeGridCount() const { return VolumeGridCount; }
  TimeGridLine* GetTimeGrid() { return TimeGrid; }
  const TimeGridLine* GetTimeGrid() const { return TimeGrid; }
  int GetTimeGridCount() const { return TimeGridCount; }
  const TimeLabel* GetTimeLabels() const { return TimeLabels; }
  int GetTimeLabelCount() const { return TimeLabelCount; }
  const TextAnchor* GetTextAnchors() const { return TextAnchors; }
  const AxisTime* GetTimeAxis() const { return timeAxis_.Data(); }
  int GetTimeAxisCount() const { return TimeAxisCount; }

  // ---- state (the owner sets the scale fields before Layout)
  int Decimals = 0;
  int PriceDivisor = 0;
  int TopLine[4] = {};
  int SeparatorLine[4] = {};
  float PaneRatio = 0.7f;
  std::uint32_t TopPrice = 0, BottomPrice = 0;
  float MaxVolume = 0;
  float MaxOpenInterest = 0, MinOpenInterest = 0;
  std::uint32_t ReferencePrice = 0;
  int SeparatorY = 0;
  int DayPosition = 1;  // 1 only day, 2 first, 3 last, 4 middle
  char DateText[10] = {};
  RECT PricePane = {};
  RECT VolumePane = {};
  std::uint8_t IsHistoryDay = 0;
  int GridStep = 0;
  float DayMaxOpenInterest = 0, DayMinOpenInterest = 0;
  std::uint32_t TradingDate = 0;
  std::uint8_t HasOverlays = 0;
  int OverlayCount = 0;
  std::uint32_t HistoryReference = 0;
  STKPTR Instrument;
  STKPTR OverlayInstruments[kOverlaySlots];
  int RecordCount = 0;
  int TimeAxisCount = 0;
  int TimeLabelCount = 0;
  PriceGridLine PriceGrid[kGridLines] = {};
  VolumeGridLine VolumeGrid[kGridLines] = {};
  TimeGridLine TimeGrid[kGridLines] = {};
  int LeftMargin = 0, RightMargin = 0;
  int TitleHeight = 0;
  int AxisHeight = 0;
  int PriceGridCount = 0, TimeGridCount = 0, VolumeGridCount = 0;
  RECT Bounds = {};
  TimeLabel TimeLabels[kTimeLabels] = {};
  int LabelWidth = 0;
  TextAnchor TextAnchors[kTextAnchors] = {};

 private:
  struct Panes {
    int T;  // title height in use
    int B;  // axis height in use
  };
  STKPTR Own(const ChartViewAttr& attr) const { return Instrument.IsNone() ? attr.instrument : Instrument; }
  void ClearGeometry();
  float ExtremeInterest(bool largest) const;
  bool LayoutPricePane(const ChartViewAttr& attr, int T, int B, int halfLines);
  void LayoutVolumePane(const ChartViewAttr& attr, int T, int B);
  // Minute of day of every session point of the instrument, counted on past
  // midnight so that the values only grow (night sessions); returns n.
  int SessionTimes(const STKPTR& s, int points, int* out) const;
  bool AlignOverlayTimes(int n);
  void LayoutPriceGrid(int T, int H, int halfLines);
  void LayoutTimeGrid(const ChartViewAttr& attr, int T, int B, int n, int W);
  void AddTimeLine(const STKPTR& own, int T, int B, int x, int hour, int minute);
  void ThinLabels();
  int AxisX(int index, int n, int W) const;
  int LimitX(int x) const;
  bool LayoutCurves(const ChartViewAttr& attr, int n, int W);
  void LayoutOverlayCurves(int n, int W, int unit);
  bool LayoutAverageAndBreadth(const ChartViewAttr& attr, int unit);

  charts::MemArray<MinuteRecord> records_;
  charts::MemArray<MinuteRecord> overlayRecords_[kOverlaySlots];
  int overlayCounts_[kOverlaySlots] = {};
  charts::MemArray<AxisTime> timeAxis_;
  charts::MemArray<CurvePoint> priceCurve_;
  charts::MemArray<CurvePoint> overlayCurves_[kOverlaySlots];
  charts::MemArray<CurvePoint> volumeCurve_;
  charts::MemArray<CurvePoint> averageCurve_;
  charts::MemArray<CurvePoint> breadthCurve_;
  charts::MemArray<CurvePoint> interestCurve_;
  bool averageAbsent_ = true;
  bool axisTooLong_ = false;
  int sessionTimes_[kDayRecords] = {};  // the own session's minutes, made once a layout
  int overlayTimes_[kDayRecords] = {};  // scratch of the overlay alignment
};
