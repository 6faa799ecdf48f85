// The F10 text view (kind 8196): an instrument's information-mine items, a
// header of item titles to choose from, the chosen item's text read from the
// local file or asked of the server, stepping through the instruments.
#include "info/InfoViews.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "info/InfoViewsInternal.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "net/InfoRequestService.h"
#include "pages/PageFile.h"
#include "pages/PageHost.h"
#include "pages/TMultiViewMain.h"
#include "platform/files/FileApi.h"
#include "platform/painting/Gdi.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"

namespace info {

namespace {

void Box(HDC dc, int l, int t, int r, int b, COLORREF c) {
  HBRUSH brush = CreateSolidBrush(c);
  RECT rc{l, t, r, b};
  FrameRect(dc, &rc, brush);
  DeleteObject(brush);
}

}  // namespace

TTextForm::TTextForm(const ViewBuildArgs& a) : InfoPaneView(a, VIEW_F10) { textShown = true; }

// The index is 16 records of 256 bytes, and a record is in use when its title, at byte 11, is not
// empty. The result is the last used position plus one, not a count: records 0, 1 and 4 give 5.
int TTextForm::Entries() const {
  int n = 0;
  for (int i = 0; i < 16; ++i) {
    if (index[i * 256 + 11] != 0) n = i + 1;
  }
  return n;
}

std::string TTextForm::EntryTitle(int i) const {
  if (i < 0 || i >= 16) return {};
  const char* t = reinterpret_cast<const char*>(index + i * 256 + 11);
  return std::string(t, strnlen(t, 64));
}

std::string InfoFile(const STKPTR& s, int kind, const char* ext) {
  const STKNAME* name = TDataIO::GetNameRecord(s.Value());
  TMarketData* m = TDataIO::Market(s.market);
  if (name == nullptr || m == nullptr) return {};
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%d.%s", kind, ext);
  return m->CachePath("base", std::string_view(name->code, strnlen(name->code, sizeof name->code)), suffix);
}

void TTextForm::ReadIndex() {
  selectedItem = 0;
  // Cleared first so that a missing or short file leaves the unread records empty, which the rest
  // of the view takes as unused.
  std::memset(index, 0, sizeof index);
  const std::string path = InfoFile(m_Attr.instrument, 1, "idx");
  if (!path.empty()) {
    const platform::FileHandle f =
        platform::OpenFile(path, platform::kFileRead, platform::OpenDisposition::kOpenExisting);
    if (f != platform::kNoFile) {
      platform::ReadAll(f, index, sizeof index);
      platform::CloseFileHandle(f);
    }
  }
  Repaint();
}

bool TTextForm::RequestIndex() {
  InfoRequestService* r = Requests();
  const STKNAME* name = TDataIO::GetNameRecord(m_Attr.instrument.Value());
  if (r == nullptr || name == nullptr) return false;
  return r->RequestInfoMineIndex(m_Attr.instrument.market, name->codeIndex, 1, m_nRequestTag);
}

// Shows the chosen item from the local file, and asks the server only when that gives no text and
// request is true. HandleCommand passes false for code 14, so a text that still cannot be read is
// not asked for again in a circle. An unused record leaves the pane blank.
void TTextForm::LoadItemText(bool request) {
  ClearText();
  Repaint();
  if (selectedItem < 0 || selectedItem >= 16 || index[selectedItem * 256 + 11] == 0) return;
  const unsigned char* e = index + selectedItem * 256;
  int32_t offset = 0, length = 0;
  // Bytes 155 and 159 are not aligned for a 4-byte integer, so the values are copied out rather
  // than read through a pointer.
  std::memcpy(&offset, e + 155, 4);
  std::memcpy(&length, e + 159, 4);
  const std::string text = ReadItemText(InfoFile(m_Attr.instrument, 1, "txt"), offset, length);
  if (!text.empty()) {
    ShowText(text);
    return;
  }
  InfoRequestService* r = Requests();
  const STKNAME* name = TDataIO::GetNameRecord(m_Attr.instrument.Value());
  if (request && r != nullptr && name != nullptr) {
    // One byte longer than the 80 copied, so the name ends in a zero even when it fills its field.
    char item[81] = {};
    std::memcpy(item, e + 75, 80);
    r->RequestInfoMineText(m_Attr.instrument.market, name->codeIndex, 1, item, static_cast<uint32_t>(offset),
                           static_cast<uint32_t>(length), m_nRequestTag);
  }
}

void TTextForm::Reload() {
  selectedItem = 0;
  std::memset(index, 0, sizeof index);
  Repaint();
  Attach();
}

// An accepted request ends the work here. Otherwise the file is used, index first, because
// LoadItemText takes the offset and length from it.
void TTextForm::Attach() {
  if (RequestIndex()) return;
  ReadIndex();
  LoadItemText(true);
}

// Code 1 shows another instrument; without a list in the request the earlier hand-over list stays.
// Code 14 counts only for the instrument now shown, so one already stepped past causes no reload.
int TTextForm::HandleCommand(int code, STKPTR instrument, int arg1, std::intptr_t arg2) {
  if (code == 1) {
    CopyStk(&m_Attr.instrument, instrument);
    m_Attr.currentBlock = static_cast<uint32_t>(arg1);
    const auto* request = reinterpret_cast<const ViewRequest*>(arg2);
    if (request != nullptr && request->list.items) m_HandOver = request->list;
    Reload();
  } else if (code == 14 && instrument.market == m_Attr.instrument.market &&
             instrument.index == m_Attr.instrument.index) {
    if (arg1 == 0) {
      Reload();
    } else {
      LoadItemText(false);
    }
  } else if (code == 8 && arg1 == 0 && textShown) {
    // With 100 rows, 30 visible and the top at 60, this gives min(90, 70) = 70, so the last page
    // stays full; a text shorter than the window stays at 0.
    textTop = std::min(textTop + VisibleRows(), std::max(0, TextRowCount() - VisibleRows()));
    Repaint();
  } else if (code == 15) {
    Zoom(arg1);
  }
  return 1;
}

void TTextForm::Call(ViewCall call, std::int64_t arg) {
  if (call == ViewCall::kLoadItemText) LoadItemText(arg != 0);
}

// Below 810 pixels PaintHeader adds a line of text and draws its rule at 80 instead of 56, hence
// the 24 more here. Both places have to switch at the same width.
int TTextForm::HeaderHeight() const {
  RECT rc{};
  GetClientRect(Handle(), &rc);
  return rc.right < 810 ? 88 : 64;
}

void TTextForm::PaintHeader(HDC dc, int width) {
  const int n = F10Columns(width);
  const COLORREF frame = Colour(59);
  for (int j = 0; j < n; ++j) {
    Box(dc, 95 + 75 * j, 2, 171 + 75 * j, 26, frame);
    Box(dc, 95 + 75 * j, 25, 171 + 75 * j, 50, frame);
  }
  Box(dc, 10, 2, 85, 26, frame);
  Box(dc, 10, 25, 85, 50, frame);
  Box(dc, 105 + 75 * n, 2, 190 + 75 * n, 26, frame);
  Box(dc, 105 + 75 * n, 25, 190 + 75 * n, 50, frame);
  const int lineY = width < 810 ? 80 : 56;
  HPEN pen = CreatePen(PS_SOLID, 1, Colour(46));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, 0, lineY, nullptr);
  LineTo(dc, width, lineY);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  auto centred = [&](int l, int t, int r, int b, const std::string& s, COLORREF c) {
    SetTextColor(dc, c);
    RECT rc{l, t, r, b};
    DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  };
  const STKNAME* name = TDataIO::GetNameRecord(m_Attr.instrument.Value());
  if (name != nullptr) {
    centred(10, 2, 85, 26, std::string(name->name, strnlen(name->name, sizeof name->name)), frame);
    centred(10, 26, 85, 50, std::string(name->code, strnlen(name->code, sizeof name->code)), frame);
  }
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < n; ++j) {
      // Items run row by row: with 8 columns the second row begins at item 8. EntryTitle gives an
      // empty string past 15, and the 8 bytes kept are four Chinese characters in GBK.
      const int e = j + n * i;
      const std::string t = EntryTitle(e).substr(0, 8);
      if (!t.empty())
        centred(95 + 75 * j, 2 + 24 * i, 170 + 75 * j, 26 + 24 * i, t, e == selectedItem ? Colour(60) : frame);
    }
  }
  if (name != nullptr) {
    // The step box names where each arrow goes.
    const auto neighbour = [&](bool forward) {
      // A copy, so painting looks up both neighbours without moving the position.
      int position = m_HandOver.position;
      const STKNAME* next = TDataIO::GetNameRecord(Neighbour(forward, &position).Value());
      return next != nullptr ? std::string(next->name, strnlen(next->name, sizeof next->name)) : std::string();
    };
    centred(105 + 75 * n, 2, 190 + 75 * n, 26, neighbour(false) + platform::GBK("▲"), frame);
    centred(105 + 75 * n, 26, 190 + 75 * n, 50, neighbour(true) + platform::GBK("▼"), frame);
  }
  if (width < 810) {
    SetTextColor(dc, frame);
    Text(dc, 10, 55, platform::GBK("请放大窗口查看完整内容。"));
  }
}

bool TTextForm::HeaderClick(int x, int y) {
  RECT rc{};
  GetClientRect(Handle(), &rc);
  const int hit = F10HitTest(rc.right, x, y);
  if (hit >= 0) {
    // A click on the item already chosen or on a box without an item loads nothing.
    if (hit != selectedItem && hit < 16 && index[hit * 256 + 11] != 0) {
      selectedItem = hit;
      LoadItemText(true);
      Repaint();
    }
  } else if (hit == kF10StepUp || hit == kF10StepDown) {
    Step(hit == kF10StepDown);
  }
  return true;
}

bool TTextForm::Key(int vk) {
  if (vk == VK_PRIOR || vk == VK_NEXT) {
    Step(vk == VK_NEXT);
    return true;
  }
  if (vk == VK_ESCAPE) {
    // Posted, so the page handles it after this call has returned.
    PostMessage(PageHandle(), kPaneBack, 0, reinterpret_cast<LPARAM>(this));
    return true;
  }
  return false;
}

// Looks first in the hand-over list, then in the current block, then in the market's order. Only
// the list moves *position.
STKPTR TTextForm::Neighbour(bool forward, int* position) const {
  if (m_HandOver.items && !m_HandOver.items->empty()) {
    // Adding count - 1 steps back without going below zero: of 5 items, back from 0 is (0 + 4) % 5
    // = 4, and forward from 4 is 0.
    const int count = static_cast<int>(m_HandOver.items->size());
    *position = (*position + (forward ? 1 : count - 1)) % count;
    return (*m_HandOver.items)[static_cast<std::size_t>(*position)];
  }
  // The present instrument is the answer when no market is found, so a step then stays where it
  // is.
  const STKPTR now = m_Attr.instrument;
  STKPTR next = now;
  // The view's block first; outside it (or without one) the market's order.
  if (m_pPage != nullptr && m_pPage->Host() != nullptr &&
      m_pPage->Host()->Resolver().BlockNeighbour(static_cast<uint16_t>(m_Attr.currentBlock), now, forward ? 1 : -1,
                                                 &next))
    return next;
  if (TMarketData* m = TDataIO::Market(now.market)) next = forward ? m->NextSecurity(now) : m->PrevSecurity(now);
  return next;
}

// Keeps the position Neighbour worked out, which painting discards. The instrument is set before
// Reload, which requests or reads the index for it and goes back to the first item.
void TTextForm::Step(bool forward) {
  int position = m_HandOver.position;
  const STKPTR next = Neighbour(forward, &position);
  m_HandOver.position = position;
  CopyStk(&m_Attr.instrument, next);
  Reload();
}

}  // namespace info
