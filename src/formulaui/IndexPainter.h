// Painting of one computed indicator into its pane of the chart's off-screen
// picture: every output in its line style, the drawing statements in their
// order, the selection markers, the chain behind it and, on the price pane,
// the last-price line and the trader's order and position marks. The K-line
// view calls it for every pane with the range GetIndexValueRange gave.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formulaui/IndexPane.h"

struct OrderMark;
struct PositionMark;
struct STKNAME;

// The trader's situation in the shown contract (price pane only; other
// panes pass the default: no lists and no last-price line).
struct TradeMarks {
  const PositionMark* positions = nullptr;
  int positionCount = 0;
  const OrderMark* orders = nullptr;
  int orderCount = 0;
  double lastPrice = 0;
  bool showLastPrice = false;
};

void DrawIndex(CVxIndex* indicator, EDibBitmap& bitmap, const RECT* pane, const PaneWindow& window, double barWidth,
               double gap, double low, double high, bool reversed, double labelFactor, bool withChain, bool smooth,
               const TradeMarks& marks = {});

// Where DrawIndex puts the labels of the visible extremes: for every
// bar-shaped output that gets them (of the indicator and, with withChain, its
// chain), the slot and the value of the high's label, then of the low's
// (slot -1: none). A partial render compares them to tell whether a label moved.
void HighLowLabels(CVxIndex* indicator, const PaneWindow& window, bool withChain,
                   std::vector<std::pair<std::int32_t, std::uint32_t>>* out);

// The background statements (DRAWBKBMP, DRAWGBK) of the indicator and, with
// withChain, of its chain; drawn before anything else of the pane.
void DrawIndexGraphics(CVxIndex* indicator, HDC dc, const char* code, std::uint8_t dataKind, std::int32_t unitCount,
                       const STKNAME* instrument, const RECT* pane, const PaneWindow& window, bool reversed,
                       bool withChain);

// The caption of an order line, and of a position line with its floating
// result (GBK), as the marks show them.
std::string OrderCaption(const OrderMark& order, int decimals);
std::string PositionCaption(const PositionMark& position, int decimals);
std::string PositionResultText(const PositionMark& position, double lastPrice, double* result);
