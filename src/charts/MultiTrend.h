// The trend view's list of trading days: today's minute data and, after a
// history recall, older days side by side in one chart with a common price,
// volume and open-interest scale. Owns its days, lays them out, chooses the
// scale and the price grid, and answers the cursor and hit questions.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "charts/TickData.h"

class CMultiTrend {
 public:
  CMultiTrend();
  ~CMultiTrend();
  CMultiTrend(const CMultiTrend&) = delete;
  CMultiTrend& operator=(const CMultiTrend&) = delete;

  // ---- data
  void LoadToday(const MinuteRecord* records, int count, const ChartViewAttr& attr);
  bool LoadOverlay(const MinuteRecord* records, int count, const STKPTR& instrument, int slot);
  void ClearOverlays();
  bool AddHistoryDay(const MinuteRecord* records, int count, const ChartViewAttr& attr);
  void Clear();
  void RemoveOldestDay();
  void KeepLastDay();

  // ---- layout
  void SetRect(const RECT& r) { Bounds = r; }
  void SetPaneRatio(float ratio) { PaneRatio = ratio; }
  float GetPaneRatio() const;
  int GetSeparatorY() const;
  void SetSeparatorDrag(bool on) { DraggingSeparator = on ? 1 : 0; }
  bool IsSeparatorDrag() const { return DraggingSeparator != 0; }
  void Layout(const ChartViewAttr& attr, int leftMargin, int rightMargin, int titleHeight, int labelWidth,
              int axisHeight);
  std::uint32_t ComputeReference(const ChartViewAttr& attr);
  void GetPlotRect(RECT* r) const;
  std::uint32_t GetMaxPrice() const { return MaxPrice; }
  std::uint32_t GetMinPrice() const { return MinPrice; }
  int GetHalfLines() const { return halfLines_; }
  int GetGridStep() const { return gridStep_; }
  // Shows "the axis is longer than a day" once for a set of overlays that
  // could not be aligned; the view calls it after a render, never during one.
  // True when the box was shown now.
  bool ReportOverlayAxis();

  // ---- cursor and hit tests
  void SetCursorAtX(int x);
  const CurvePoint* GetPointAtX(int x, bool* isHistoryDay) const;
  const CurvePoint* GetOverlayPointAtX(int x, int slot, bool* isHistoryDay) const;
  float GetAveragePriceAtX(int x) const;
  float GetPriceAtY(int y) const;
  float GetVolumeAtY(int y) const;
  const CurvePoint* CursorNext(int* x);
  const CurvePoint* CursorPrev(int* x);

  // ---- days (oldest first, the live day last)
  int GetDayCount() const { return static_cast<int>(Days.size()); }
  _TickData* GetDay(int i) const { return i >= 0 && i < GetDayCount() ? Days[i].get() : nullptr; }
  const std::vector<RECT>& GetDayRects() const { return DayRects; }

  int TitleHeight = 0;
  int LeftMargin = 0;
  int RightMargin = 0;
  int AxisHeight = 0;
  int LabelWidth = 0;
  RECT Bounds = {};
  int CursorDay = 0, CursorPoint = 0, CursorX = 0;
  std::vector<std::unique_ptr<_TickData>> Days;
  std::vector<RECT> DayRects;
  float PaneRatio = 0.7f;
  std::uint8_t DraggingSeparator = 0;
  std::uint32_t MinPrice = 0, MaxPrice = 0;
  float MaxVolume = 0;
  float MaxOpenInterest = 0, MinOpenInterest = 0;
  std::uint32_t ReferencePrice = 0;

 private:
  _TickData* LiveDay();
  int DayAtX(int x) const;
  void PlaceDays();
  void MergeDayScales(const ChartViewAttr& attr);
  void WidenByDayExtremes(const ChartViewAttr& attr);
  void ChooseGrid(const ChartViewAttr& attr);
  void ScaleVolume(const ChartViewAttr& attr);
  static int PointAtX(const CurvePoint* points, int n, int x);

  int halfLines_ = 0;
  int gridStep_ = 0;
  std::uint32_t reportedOverlays_[kOverlaySlots] = {};
  bool reported_ = false;
};
