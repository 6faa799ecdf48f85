/*
 * Shows rankings of one block in a grid of three by three panes. Refresh asks the server for
 * ranking type 1; each UM_RANKING_READY message leads to ReadAnswer, which computes the values,
 * rebuilds the panes of that type and asks for the next type until none is left. list_ and values_
 * are parallel work arrays refilled for each answer, while panes_ keeps the finished items for
 * painting, keys and clicks. FormResize has to run before anything can be painted, since it makes
 * the font and row height, and its first run starts the first Refresh.
 */
#include "quotes/TInteSort.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/MemAlloc.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "net/InfoReplies.h"
#include "net/InfoRequestService.h"
#include "pages/PageHost.h"
#include "pages/PaneMessages.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewMain.h"
#include "platform/files/FileApi.h"
#include "platform/painting/Gdi.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"
#include "quotes/QuoteFields.h"
#include "quotes/QuoteViewHost.h"
#include "quotes/SortSnapshot.h"

namespace {

// Room for a record of the largest size, 15 bytes, for each member a block may contribute.
constexpr std::size_t kMaxAnswerBytes = static_cast<std::size_t>(kRankingMaxMembers) * 15;

COLORREF Inverse(COLORREF c) { return c ^ 0x00FFFFFF; }

// The order of the tests matters: flat wins over none, and none over rise. Colour 19 is what
// remains when no bit is set.
COLORREF PriceColour(std::uint32_t flags) {
  if (flags & kPriceFlat) return SchemeColor(20);
  if (flags & kPriceNone) return SchemeColor(48);
  if (flags & kPriceRise) return SchemeColor(21);
  return SchemeColor(19);
}

COLORREF ValueColour(std::uint32_t flags) {
  if (flags & kValueFlat) return SchemeColor(20);
  if (flags & kValueNeutral) return SchemeColor(48);
  if (flags & kValueRise) return SchemeColor(21);
  return SchemeColor(19);
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// Right-aligned text in [left, right); "*" when it does not fit.
void RightText(HDC dc, const std::string& text, int left, int right, int top, int height) {
  // Measures with the font selected in dc, so the caller selects it first. Text exactly as wide as
  // the field still fits.
  SIZE s{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
  RECT r{left, top, right, top + height};
  if (s.cx > right - left)
    DrawTextA(dc, "*", 1, &r, DT_RIGHT | DT_SINGLELINE);
  else
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_RIGHT | DT_SINGLELINE);
}

}  // namespace

TInteSort::TInteSort(const ViewBuildArgs& a) : TChildView(a.page, a.request, a.data, a.history, a.node) {
  setObjectName("InteSort");
  // With a request the base constructor has already copied the attributes. The kind is set in both
  // cases, so a request made for another kind still gives a ranking.
  if (a.request == nullptr) InitViewAttributes(VIEW_RANKING, &m_Attr, a.page->Host()->Resolver());
  m_Attr.kind = VIEW_RANKING;
  // Without a request the ranked block comes from the pane data (the page
  // file's copy) when it names one.
  if (a.request == nullptr && m_pData != nullptr && m_pData->blockCount > 0) {
    m_Attr.blockCount = 1;
    m_Attr.blocks[0] = m_pData->blocks[0];
  }
  // Last choice when neither the request nor the pane data names a block: the current block, so
  // the count does not stay 0.
  if (m_Attr.blockCount == 0) {
    m_Attr.blockCount = 1;
    m_Attr.blocks[0] = static_cast<std::uint16_t>(m_Attr.currentBlock);
  }
  // Sized for the largest block once, so switching blocks needs no new memory; FillList limits its
  // count to the same number.
  list_ = static_cast<STKPTR*>(MemAlloc(sizeof(STKPTR) * kRankingMaxMembers));
  values_ = static_cast<double*>(MemAlloc(sizeof(double) * kRankingMaxMembers));
  // The panes exist whether or not the block does: layout, painting and keys
  // work through them.
  FillList();
  panes_[0].cursor = 0;
}

TInteSort::~TInteSort() {
  if (pictureDc_ != nullptr) {
    // A bitmap cannot be deleted while it is selected in a device context, so the context gets its
    // original one back first.
    SelectObject(pictureDc_, pictureOld_);
    DeleteDC(pictureDc_);
  }
  if (picture_ != nullptr) DeleteObject(picture_);
  if (font_ != nullptr) DeleteObject(font_);
  MemFree(list_);
  MemFree(values_);
}

bool TInteSort::IsRankableBlock(int id) {
  const int m = TDataIO::MarketCount();
  if (m <= 0 || TDataIO::Market(0) == nullptr) return false;
  const int c = TDataIO::Market(0)->Info().classCount;
  // Block ids follow the market count, first the classes of market 0, then those of market 1. With
  // 2 markets and 6 classes the accepted ids are 3, 4 and 7, then 9, 10 and 14.
  return id == m + 1 || id == m + 2 || id == m + 5 || id == m + c + 1 || id == m + c + 2 || id == m + c + 6;
}

void TInteSort::FillList() {
  // Cleared first, so each early return below leaves an empty list and not the members of an
  // earlier block.
  count_ = 0;
  if (Failed()) return;
  TBlockGroup* blocks = QuoteHost().Blocks();
  const BlockRecord* b = blocks != nullptr ? blocks->FindBlockById(RankedBlock()) : nullptr;
  if (b == nullptr || b->members == nullptr) return;
  count_ = std::min<int>(b->memberCount, kRankingMaxMembers);
  for (int i = 0; i < count_; ++i) {
    const BlockMember& m = b->members[i];
    list_[i] = STKPTR(m.market, m.cls, m.index);
    values_[i] = 0;
  }
}

bool TInteSort::Refresh() {
  InfoRequestService* info = QuoteHost().InfoRequests();
  const int id = RankedBlock();
  // IsRankableBlock also makes sure that market 0 exists, which the class count below relies on.
  if (info == nullptr || !IsRankableBlock(id)) return false;
  const int m = TDataIO::MarketCount();
  const int c = TDataIO::Market(0)->Info().classCount;
  // Undoes the id arithmetic of IsRankableBlock: with 2 markets and 6 classes, id 10 is market 1,
  // class 2, and id 4 is market 0, class 2.
  const int market = id > m + c ? 1 : 0;
  const int cls = id - m - (market == 1 ? c : 0);
  if (!QuoteHost().HasMarketRight(market, cls)) return false;
  // Starts the chain at type 1; the later types are requested from ReadAnswer.
  return info->RequestRanking(1, RankingSortId(1), id, nullptr, m_nRequestTag, 0) >= 0;
}

bool TInteSort::ReadAnswer(const std::string& path, int type) {
  if (Failed() || type < 1 || type > 6) return false;
  // The members are read again for each answer, so the values are matched against the block as it
  // is now and start from 0.
  FillList();
  if (count_ == 0) return false;
  const std::vector<std::uint8_t> bytes = ReadAnswerFile(path, kMaxAnswerBytes);
  // An empty vector can also come from an existing empty file. Only a missing file stops the chain
  // here.
  if (bytes.empty() && !platform::FileExists(path)) return false;
  // An answer for a block shown before names other instruments: dropped,
  // and its chain ends there (the new block's refresh runs its own).
  if (!RankingAnswerValues(type, bytes.data(), bytes.size(), list_, count_, values_)) return false;
  // More than one pane may show the same type, so all are checked. The cursors are left alone.
  for (int pane = 0; pane < kRankingPaneCount; ++pane) {
    if (RankingPane(pane).type != type) continue;
    panes_[static_cast<std::size_t>(pane)].items = BuildRankingPane(pane, list_, values_, count_, rowsPerPane_);
  }
  if (Handle() != 0) InvalidateRect(Handle(), nullptr, FALSE);
  // The next type is asked for only after this answer was used, so an answer that fails above ends
  // the chain.
  const int next = NextRankingType(type);
  if (InfoRequestService* info = QuoteHost().InfoRequests(); info != nullptr && next != 0)
    info->RequestRanking(static_cast<std::uint32_t>(next), RankingSortId(next), RankedBlock(), nullptr, m_nRequestTag,
                         0);
  return true;
}

int TInteSort::HandleCommand(int code, STKPTR, int arg1, std::intptr_t) {
  if (Failed()) return 1;
  if (code == 8 && arg1 == 1) {
    Refresh();
  } else if (code == 1 && arg1 != RankedBlock() && IsRankableBlock(arg1)) {
    TBlockGroup* blocks = QuoteHost().Blocks();
    const BlockRecord* b = blocks != nullptr ? blocks->FindBlockById(arg1) : nullptr;
    // The new block is checked for members before the attributes change, so an unusable id leaves
    // the present ranking in place. After a switch the old items stay visible until the new
    // answers arrive.
    if (b != nullptr && b->members != nullptr && b->memberCount > 0) {
      m_Attr.blocks[0] = static_cast<std::uint16_t>(arg1);
      FillList();
      Refresh();
    }
  }
  return 1;
}

void TInteSort::Attach() { FormResize(); }

void TInteSort::ApplyDisplaySettings() {
  if (Handle() != 0) InvalidateRect(Handle(), nullptr, FALSE);
  if (m_pCmdBox != nullptr) {
    m_pCmdBox->UpdateColors();
    InvalidateRect(m_pCmdBox->m_hWnd, nullptr, FALSE);
  }
}

bool TInteSort::RankingSelection(STKPTR* out) const {
  const RankingPaneState& p = panes_[static_cast<std::size_t>(focused_)];
  // The cursor may stand on a row without an item, since it moves by the visible rows and not by
  // the items. *out is then left unchanged.
  if (p.cursor < 0 || p.cursor >= static_cast<int>(p.items.size())) return false;
  *out = p.items[static_cast<std::size_t>(p.cursor)].instrument;
  return true;
}

RECT TInteSort::PaneRect(int pane) const {
  RECT c{};
  GetClientRect(Handle(), &c);
  // Whole-number division: a width of 1000 gives panes of 333 and one spare pixel at the right,
  // which shows the background PaintView fills in.
  const int w = c.right / 3, h = c.bottom / 3;
  const int x = w * (pane % 3), y = h * (pane / 3);
  return RECT{x, y, x + w, y + h};
}

void TInteSort::FormResize() {
  if (Handle() == 0) return;
  RECT c{};
  GetClientRect(Handle(), &c);
  // An empty client area returns early, so the last usable font and row count survive it.
  if (c.right <= 0 || c.bottom <= 0) return;
  // About a thirteenth of a pane's width, kept within 15 to 25: a width of 800 gives (266.67 - 4)
  // / 13 = 20.2, so 20, and 1000 gives 25.
  const int size = std::clamp(static_cast<int>((c.right / 3.0 - 4) / 13), 15, 25);
  if (size != fontSize_ || font_ == nullptr) {
    fontSize_ = size;
    if (font_ != nullptr) DeleteObject(font_);
    font_ = CreateFontA(size, 0, 0, 0, 100, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0x20 /* swiss family */, "Arial");
    HDC dc = CreateCompatibleDC(nullptr);
    // The one-pixel bitmap and its context serve only to measure the probe text. The old objects
    // go back before the deletes, which also leaves font_ unselected.
    HBITMAP one = CreateCompatibleBitmap(dc, 1, 1);
    HGDIOBJ oldBitmap = SelectObject(dc, one);
    HGDIOBJ oldFont = SelectObject(dc, font_);
    const std::string probe = platform::GBK("上证指数");
    SIZE s{};
    GetTextExtentPoint32A(dc, probe.c_str(), static_cast<int>(probe.size()), &s);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(one);
    DeleteDC(dc);
    rowHeight_ = s.cy + 1;
    nameWidth_ = s.cx + 4;
  }
  // One row per pane goes to its caption: a height of 700 with rows of 20 gives (700 - 60) / 60,
  // so 10 rows.
  const int rows = rowHeight_ > 0 ? (c.bottom - 3 * rowHeight_) / (3 * rowHeight_) : 0;
  // Items are built for the row count valid when their answer came, so a different count above
  // kRankingMinItems needs new answers, after shrinking too. This must be worked out before
  // rowsPerPane_ is overwritten.
  const bool more = rows > kRankingMinItems && rows != rowsPerPane_;
  rowsPerPane_ = std::max(rows, 0);
  if (!laidOut_) {
    laidOut_ = true;
    Refresh();
  } else if (more) {
    Refresh();
  }
  RankingPaneState& f = panes_[static_cast<std::size_t>(focused_)];
  if (f.cursor > rowsPerPane_ - 1) f.cursor = std::max(rowsPerPane_ - 1, 0);
  InvalidateRect(Handle(), nullptr, FALSE);
}

void TInteSort::MoveFocus(int pane, int row) {
  // Clearing the old cursor before setting the new one keeps a single pane with a cursor and also
  // works when both are the same pane.
  panes_[static_cast<std::size_t>(focused_)].cursor = -1;
  focused_ = pane;
  panes_[static_cast<std::size_t>(pane)].cursor = row;
  if (Handle() != 0) InvalidateRect(Handle(), nullptr, FALSE);
}

void TInteSort::KeyDown(WPARAM key) {
  const int row = panes_[static_cast<std::size_t>(focused_)].cursor;
  const int col = focused_ % 3, line = focused_ / 3;
  const int lastRow = std::max(rowsPerPane_ - 1, 0);
  switch (key) {
    case VK_RETURN:
      OpenChart();
      break;
    case VK_LEFT:
      // Adding 2 modulo 3 is one step left with wrap-around: column 0 goes to column 2 on the same
      // line, and the row is kept.
      MoveFocus(line * 3 + (col + 2) % 3, row);
      break;
    case VK_RIGHT:
      MoveFocus(line * 3 + (col + 1) % 3, row);
      break;
    // Past the first row the cursor enters the last row of the pane above, wrapping at the top:
    // from pane 1 it goes to pane 7. Down mirrors this and enters at row 0.
    case VK_UP:
      if (row > 0)
        MoveFocus(focused_, row - 1);
      else
        MoveFocus(((line + 2) % 3) * 3 + col, lastRow);
      break;
    case VK_DOWN:
      if (row < lastRow)
        MoveFocus(focused_, row + 1);
      else
        MoveFocus(((line + 1) % 3) * 3 + col, 0);
      break;
    case VK_ESCAPE:
      // Cast to the base class before the pointer becomes a number, because a base pointer may
      // differ in value from `this`.
      PostMessage(PageHandle(), UM_PANE_BACK, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(this)));
      break;
    default:
      break;
  }
}

void TInteSort::OpenChart() {
  STKPTR s;
  if (!RankingSelection(&s)) return;
  // Reset first, since the member still holds the request of the previous chart.
  chartRequest_ = ViewRequest{};
  InitViewAttributes(QuoteHost().TrendFirstChecked() ? VIEW_TREND : VIEW_KLINE, &chartRequest_.attr,
                     m_pPage->Host()->Resolver());
  CopyStk(&chartRequest_.attr.instrument, s);
  chartRequest_.attr.currentBlock = static_cast<std::uint32_t>(RankedBlock());
  // The main window copies the request at once; the switch may close this view.
  QuoteHost().OpenView(chartRequest_);
}

void TInteSort::PaneClick(int pane, int y) {
  Activate();
  // y is measured from the pane's top. With rows of 20, y = 45 gives 45 / 20 - 1 = 1, the second
  // row; a click on the caption picks row 0.
  int row = y < rowHeight_ ? 0 : (rowHeight_ > 0 ? y / rowHeight_ - 1 : 0);
  row = std::min(row, std::max(rowsPerPane_ - 1, 0));
  MoveFocus(pane, row);
}

COLORREF TInteSort::PixelAt(int x, int y) const {
  return pictureDc_ != nullptr ? GetPixel(pictureDc_, x, y) : CLR_INVALID;
}

void TInteSort::PaintPane(HDC dc, int pane, const RECT& r) {
  const RankingPaneState& p = panes_[static_cast<std::size_t>(pane)];
  const COLORREF back = SchemeColor(17), inverse = Inverse(back);
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  HBRUSH frame = CreateSolidBrush(inverse);
  FrameRect(dc, &r, frame);
  DeleteObject(frame);
  HPEN pen = CreatePen(PS_SOLID, 1, inverse);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Line(dc, r.left, r.top + rowHeight_, r.right, r.top + rowHeight_);
  HGDIOBJ oldFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, inverse);
  const std::string caption = platform::GBK(RankingPane(pane).caption);
  RECT title{r.left, r.top + 1, r.right, r.top + rowHeight_};
  DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &title, DT_CENTER | DT_SINGLELINE);
  const int width = r.right - r.left;
  const int w = width - nameWidth_;
  // Measured from the pane's left edge, unlike valueLeft below. A pane of 333 with a name column
  // of 83 leaves w = 250, so the price ends at 83 + 98 = 181.
  const int priceRight = nameWidth_ + w * 19 / 48;
  const bool threeDigits = pane == 2 || pane == 5 || pane == 7;
  // Stops at whichever ends first, the visible rows or the items, because the two can differ until
  // a new answer arrives.
  for (int i = 0; i < rowsPerPane_ && i < static_cast<int>(p.items.size()); ++i) {
    const RankingItem& it = p.items[static_cast<std::size_t>(i)];
    const int top = r.top + rowHeight_ * (i + 1) + 2;
    SetTextColor(dc, SchemeColor(47));
    RightText(dc, std::string(it.name, strnlen(it.name, sizeof it.name)), r.left, r.left + nameWidth_, top, rowHeight_);
    char text[64];
    if (it.price == 0)
      std::snprintf(text, sizeof text, "---");
    else
      std::snprintf(text, sizeof text, "%.2f", it.price);
    SetTextColor(dc, PriceColour(it.colours));
    RightText(dc, text, r.left + nameWidth_, r.left + priceRight, top, rowHeight_);
    // Both signs of the marker mean that there is no value, and neither is printed as a number.
    if (it.value == kRankingNoValue || it.value == -kRankingNoValue)
      std::snprintf(text, sizeof text, "---");
    else
      std::snprintf(text, sizeof text, threeDigits ? "%.3f" : "%.2f", it.value);
    SetTextColor(dc, ValueColour(it.colours));
    // The shares 19/48 and 29/48 fill w, but the margin of 4 pulls the value field left into the
    // price. In a pane of 333 that would be 333 - 4 - 151 = 178, so the price's end at 181 wins.
    const int valueLeft = std::max(r.left + priceRight, r.right - 4 - w * 29 / 48);
    RightText(dc, text, valueLeft, r.right - 4, top, rowHeight_);
  }
  // Drawn even when the row has no item, so the focused pane can be seen before the first answer.
  if (p.cursor >= 0) {
    HBRUSH cursor = CreateSolidBrush(SchemeColor(26));
    const int top = r.top + rowHeight_ * (p.cursor + 1) + 2;
    RECT c{r.left + 2, top, r.right - 2, top + rowHeight_ - 1};
    FrameRect(dc, &c, cursor);
    DeleteObject(cursor);
  }
  // Font and pen are taken out of the context before the pen is deleted here and before FormResize
  // can delete font_.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void TInteSort::PaintView() {
  // There is no font until FormResize has run, and PaintPane needs it.
  if (Handle() == 0 || font_ == nullptr) return;
  RECT c{};
  GetClientRect(Handle(), &c);
  if (c.right <= 0 || c.bottom <= 0) return;
  if (pictureDc_ == nullptr) pictureDc_ = CreateCompatibleDC(nullptr);
  // The picture only grows, each side separately: 800 by 600 followed by a window of 700 by 900
  // gives 800 by 900.
  if (picture_ == nullptr || c.right > pictureWidth_ || c.bottom > pictureHeight_) {
    const int w = std::max(c.right, pictureWidth_), h = std::max(c.bottom, pictureHeight_);
    HBITMAP grown = CreateCompatibleBitmap(pictureDc_, w, h);
    if (grown == nullptr) return;
    // Selecting the new bitmap frees the old one for deletion. The first time, the one pushed out
    // is the context's own, kept for the destructor.
    HGDIOBJ old = SelectObject(pictureDc_, grown);
    if (picture_ != nullptr) {
      DeleteObject(picture_);
    } else {
      pictureOld_ = old;
    }
    picture_ = grown;
    pictureWidth_ = w;
    pictureHeight_ = h;
  }
  HBRUSH back = CreateSolidBrush(SchemeColor(1));
  FillRect(pictureDc_, &c, back);
  DeleteObject(back);
  // All panes are drawn into the picture and copied to the window in one step, so half-drawn panes
  // do not show.
  for (int pane = 0; pane < kRankingPaneCount; ++pane) PaintPane(pictureDc_, pane, PaneRect(pane));
  HDC dc = GetDC(Handle());
  if (dc != nullptr) {
    BitBlt(dc, 0, 0, c.right, c.bottom, pictureDc_, 0, 0, SRCCOPY);
    ReleaseDC(Handle(), dc);
  }
  // The caption-button strip lies over the top right pane.
  if (m_pCmdBox != nullptr) InvalidateRect(m_pCmdBox->m_hWnd, nullptr, FALSE);
}

LRESULT TInteSort::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case UM_RANKING_READY: {
      // The low word of wParam is the number of the answer file and lParam the ranking type. The
      // file is deleted whether or not the answer was used.
      const std::string path = QuoteHost().TempFolder() + std::to_string(LOWORD(wParam)) + ".tmp";
      ReadAnswer(path, static_cast<int>(lParam));
      platform::DeleteFilePath(path);
      return 0;
    }
    case WM_SIZE: {
      const LRESULT r = TChildView::WndProc(msg, wParam, lParam);
      // While the window is hidden, the first layout waits, because it would also send the first
      // request.
      if (laidOut_ || IsWindowVisible(Handle())) FormResize();
      return r;
    }
    case WM_PAINT:
      PaintView();
      // PaintView draws through GetDC, which does not clear the update region; without this call
      // WM_PAINT would keep coming.
      ValidateRect(Handle(), nullptr);
      return 0;
    case WM_KEYDOWN:
      KeyDown(wParam);
      // Enter may have switched the pane to a chart and closed this view.
      if (wParam == VK_RETURN) return 0;
      break;
    case WM_LBUTTONDOWN: {
      // The casts keep the sign, so a position left of or above the window is negative and hits no
      // pane.
      const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      for (int pane = 0; pane < kRankingPaneCount; ++pane) {
        const RECT r = PaneRect(pane);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
          PaneClick(pane, y - r.top);
          break;
        }
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      // The first click of the pair has already moved the cursor to the row, so Enter opens the
      // chart of the item under the mouse.
      PostMessage(Handle(), WM_KEYDOWN, VK_RETURN, 0);
      return 0;
    default:
      break;
  }
  return TChildView::WndProc(msg, wParam, lParam);
}
