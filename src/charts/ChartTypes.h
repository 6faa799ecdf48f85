// The records and geometry the intraday chart models hand to their painters.
// Everything is in pixels of the chart bitmap; arrays have fixed capacities
// that every layout respects, whatever the size of the chart.
#pragma once

#include <cstdint>

#include "market/MarketRecords.h"
#include "market/STKPTR.h"
#include "platform/windows/WinTypes.h"

// One minute of the intraday trend: the record of the minute cache and of
// the trend agents (cumulative there, per minute once loaded).
using MinuteRecord = TrendMinuteRecord;

// What the models read of a view: its instrument and its display options.
struct ChartViewAttr {
  STKPTR instrument;
  std::uint32_t Property = 0;
};

// Display options of the view record read here.
inline constexpr std::uint32_t kPropertyNotCentred = 0x0008;
inline constexpr std::uint32_t kPropertyNoTickAverage = 0x0400;
inline constexpr std::uint32_t kPropertyInterestFullPane = 0x2000;

inline constexpr int kDayRecords = 1441;                  // one point a minute of 24 hours, plus one
inline constexpr int kCurvePoints = 1450;                 // price, overlay, volume, average, interest curves
inline constexpr int kBreadthPoints = 1451;               // the reference line, then one bar a minute
inline constexpr int kGridLines = 60;                     // lines of each grid
inline constexpr int kMaxGridIntervals = kGridLines - 2;  // even, so the middle line exists
inline constexpr int kTimeLabels = 50;
inline constexpr int kOverlaySlots = 7;
inline constexpr int kTextAnchors = 12;
inline constexpr int kHiddenAnchor = -16;

// One point of a merged time axis; hour in the own market's zone, and past 23
// for the hours after midnight of a night session or after a zone shift.
struct AxisTime {
  std::int32_t minute;
  std::int32_t hour;
};

struct CurvePoint {
  std::int32_t x;
  std::int32_t y;
  float value;
  std::int32_t hour;
  std::int32_t minute;
  std::uint32_t price;  // raw; tick volume bars carry the deal's direction here
  float volume;
  std::uint32_t field8;  // amount or open interest, as 32 bits
};
static_assert(sizeof(CurvePoint) == 32);

struct PriceGridLine {
  std::int32_t x1, y1, x2, y2;
  float value;        // price units
  float percent;      // against the reference
  std::uint8_t kind;  // 1 above the reference, 2 the reference, 3 below
  std::uint8_t visible;
};

struct VolumeGridLine {
  std::int32_t x1, y1, x2, y2;
  float value;
  float percent;
  float openInterest;
  std::uint8_t visible;
};

struct TimeGridLine {
  std::int32_t x1, y1, x2, y2;
  std::int32_t value;  // hour x 100 + minute x 100 / 60
  std::uint8_t shown;
};

struct TimeLabel {
  std::int32_t x, y;
  char text[7];  // "%02d:%02d"
  std::uint8_t visible;
  std::int32_t minute;
};

struct TextAnchor {
  std::int32_t x, y;
};

inline constexpr int RectWidth(const RECT& r) { return r.right - r.left; }
inline constexpr int RectHeight(const RECT& r) { return r.bottom - r.top; }
