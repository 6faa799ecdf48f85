// The K-line view's history table: every loaded bar as a row of a grid that
// takes the chart's place (F1, the 成交报表 item), until Esc brings the chart back.
#include <algorithm>

#include "charts/ChartInstrument.h"
#include "controls/OwnerDrawPanel.h"
#include "kline/TTechForm.h"
#include "market/ReferZoneTable.h"
#include "market/UtilSettings.h"
#include "pages/TMVCmdBox.h"
#include "platform/painting/Gdi.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"
#include "quotes/FittedText.h"

namespace {

// Keys count from 1: key 64 reads colors[63], so key 0 must not be passed.
COLORREF Colour(int key) { return Settings().colors[key - 1]; }

// Keeps the view flags that survive leaving the table (everything from the table's bit up goes).
constexpr std::uint32_t kFlagsKeptAfterTable = 0x01 | 0x04 | 0x08;

// Does nothing for a missing box or one whose window does not exist yet.
void ShowCmdBox(const TMVCmdBox* box, bool shown) {
  if (box != nullptr && box->m_hWnd != 0) ShowWindow(box->m_hWnd, shown ? SW_SHOW : SW_HIDE);
}

}  // namespace

// Shown by choice, also while the view itself is not on the screen yet (a page opening with the table).
bool TTechForm::HistoryTableShown() const { return drawGrid1_ != nullptr && !drawGrid1_->isHidden(); }

// Gathered anew from the model for each cell. Without an instrument record it falls back to 2
// decimals and a volume unit of 1.
HistoryTableInput TTechForm::HistoryInput() const {
  const KLineModel& m = *model_;
  HistoryTableInput in;
  in.bars = m.Bars;
  in.barCount = m.BarCount;
  in.period = m.View().period;
  in.marketType = charts::MarketTypeOf(m_Attr.instrument);
  in.divisor = charts::DivisorOf(m_Attr.instrument);
  in.decimals = m.Instrument != nullptr ? m.Instrument->decimals : 2;
  in.volumeUnit = m.Instrument != nullptr ? m.Instrument->volumeUnit : 1;
  const STKPTR s = m_Attr.instrument;
  // The instrument is captured by value, so the conversion does not depend on the form; t is the
  // callback's own copy and is changed in place.
  in.shownTime = [s](std::uint32_t t) {
    ToReferZoneTime(&ReferZones(), s.market, charts::ClassOf(s), &t);
    return t;
  };
  return in;
}

HistoryCell TTechForm::HistoryCellOf(int column, int row) const {
  // The header is answered before any bar is looked at, so it also works with no bars loaded.
  if (row == 0)
    return HistoryCell{HistoryHeader(column, charts::MarketTypeOf(m_Attr.instrument)), 22, column == 0 ? 1 : 2};
  return HistoryCellAt(HistoryInput(), column, row);
}

void TTechForm::DrawGrid1DrawCell(HDC dc, int column, int row, const RECT& rect, bool selected) {
  // Selection wins over the header colour, and that over the stripes: unselected row 1 takes 17,
  // row 2 takes 63.
  const COLORREF back = selected ? Colour(64) : row == 0 ? Colour(34) : row % 2 == 0 ? Colour(63) : Colour(17);
  // FillRect leaves out the right edge; the extra pixel paints that column too.
  const RECT wide{rect.left, rect.top, rect.right + 1, rect.bottom};
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &wide, brush);
  DeleteObject(brush);
  // Without bars, rows below the header stay plain background, and no bar is looked up.
  if (row > 0 && model_->BarCount == 0) return;
  const HistoryCell cell = HistoryCellOf(column, row);
  if (cell.text.empty()) return;
  // Made at the first cell with text and kept for all later ones.
  if (gridFont_ == nullptr)
    gridFont_ = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  const HGDIOBJ old = SelectObject(dc, gridFont_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Colour(cell.colour));
  DrawFittedText(dc, rect, cell.text, cell.align == 1 ? kAlignLeft : kAlignRight, kAlignMiddle);
  // The shared font must not stay selected in the caller's DC.
  SelectObject(dc, old);
}

// Any button activates the view, but only the right one (2) opens the menu. The point comes in the
// grid's client coordinates and the menu wants screen ones.
void TTechForm::DrawGrid1MouseDown(int button, int x, int y) {
  Activate();
  if (button != 2) return;
  POINT at{x, y};
  ClientToScreen(drawGrid1_->Handle(), &at);
  PopupMenuAt(at.x, at.y);
}

void TTechForm::PlaceHistoryTable() {
  // A collapsed chart area still gives the grid a size of at least 1 x 1.
  const RECT& chart = model_->ChartRect;
  drawGrid1_->setGeometry(chart.left, chart.top, std::max<int>(1, RectWidth(chart)),
                          std::max<int>(1, RectHeight(chart)));
}

void TTechForm::ShowHistoryTable() {
  if (crossHair_) SetCursorMode(false);  // the cursor mode ends with its data window
  m_Attr.flags |= kViewFlagHistoryTable;
  PlaceHistoryTable();
  // One row per bar plus the header: 250 bars make 251 rows, and row 250, the last bar, is
  // selected.
  drawGrid1_->SetRowCount(static_cast<int>(model_->BarCount) + 1);
  drawGrid1_->show();
  drawGrid1_->SetRow(drawGrid1_->RowCount() - 1);
  drawGrid1_->Repaint();
  SetFocus(drawGrid1_->Handle());
  ShowCmdBoxes(false);
}

void TTechForm::ShowCmdBoxes(bool shown) {
  ShowCmdBox(m_pCmdBox, shown);
  ShowCmdBox(ChartCmdBox(), shown);
}

void TTechForm::HideHistoryTable() {
  m_Attr.flags &= kFlagsKeptAfterTable;
  // Hidden before rendering, because HistoryTableShown goes by the grid's visibility and not by
  // the view flag.
  drawGrid1_->hide();
  drawGrid1_->SetRowCount(2);
  SetFocus(Handle());
  RenderAndRefresh();
  ShowCmdBoxes(true);
}

void TTechForm::UpdateHistoryTable() {
  const int before = drawGrid1_->RowCount();
  drawGrid1_->SetRowCount(static_cast<int>(model_->BarCount) + 1);
  // Growing from 101 to 103 rows selects row 102; with an unchanged or smaller count no row is
  // selected here, so a mere price update does not move the reader.
  if (drawGrid1_->RowCount() > before) drawGrid1_->SetRow(drawGrid1_->RowCount() - 1);
  drawGrid1_->Repaint();
  if (PanelShown() && Panel1() != nullptr) Panel1()->update();
}
