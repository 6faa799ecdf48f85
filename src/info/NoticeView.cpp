// The exchange notice view (kind 8197): an exchange's notices, newest
// first, and a notice's text read from its file or asked of the server.
#include "info/InfoViews.h"

#include <algorithm>
#include <cstring>

#include "info/InfoViewsInternal.h"
#include "market/UtilSettings.h"
#include "net/InfoRequestService.h"
#include "platform/files/FileApi.h"
#include "platform/painting/Gdi.h"
#include "platform/text/GbkCodec.h"

namespace info {

TZQNote::TZQNote(const ViewBuildArgs& a) : InfoPaneView(a, VIEW_NOTICE) {
  exchange_ = m_Attr.currentBlock == 2 ? 2 : 0;
}

void TZQNote::Attach() { LoadNoteList(static_cast<int>(exchange_)); }

void TZQNote::LoadNoteList(int exchange) {
  if (exchange < 0 || exchange > 4) return;
  exchange_ = static_cast<uint32_t>(exchange);
  lines.clear();
  records_.clear();
  selected = topLine = 0;
  const std::string path = Settings().dataRoot + "data\\notes\\notes" + std::to_string(exchange) + ".ls2";
  const std::string file = ReadWholeFile(path);
  const int n = static_cast<int>(file.size() / kNoticeRecord);
  // The file is oldest first: the newest notices are the ones kept.
  const int first = FirstKeptNotice(n);
  records_.assign(file.begin() + static_cast<std::ptrdiff_t>(first) * kNoticeRecord,
                  file.begin() + static_cast<std::ptrdiff_t>(n) * kNoticeRecord);
  const int kept = n - first;
  for (int i = kept - 1; i >= 0; --i) {
    const unsigned char* r = records_.data() + static_cast<std::size_t>(i) * kNoticeRecord;
    uint32_t time = 0;
    std::memcpy(&time, r + 104, 4);
    NEWSHEAD h{};
    h.time = time;
    std::memcpy(h.title, r + 8, 79);
    lines.push_back({HeadlineLine(h), i});
  }
  if (InfoRequestService* req = Requests()) req->RequestNotesList(exchange);
  // A list that arrives while a notice is read stays behind the notice.
  Repaint();
}

void TZQNote::ShowNote(int record) {
  if (record < 0 || static_cast<std::size_t>(record + 1) * kNoticeRecord > records_.size()) return;
  const unsigned char* r = records_.data() + static_cast<std::size_t>(record) * kNoticeRecord;
  char name[17] = {};
  std::memcpy(name, r + 88, 16);
  ClearText();
  textShown = true;
  // The name comes from the server's list and becomes a path: a plain file name only.
  if (!IsSafeNoticeName(name, 16)) {
    pending_.clear();
    Repaint();
    return;
  }
  pending_ = name;
  const std::string path = Settings().dataRoot + "data\\notes\\" + pending_;
  if (platform::FileExists(path)) {
    ShowText(ReadWholeFile(path));
  } else if (InfoRequestService* req = Requests()) {
    uint16_t value2 = 0;
    std::memcpy(&value2, r + 2, 2);
    // The list is the exchange's own: its notices are asked for from that exchange.
    req->RequestNoteText(static_cast<int>(exchange_), name, value2);
    Repaint();
  }
}

void TZQNote::OpenLine(int line) {
  if (line >= 0 && line < static_cast<int>(lines.size())) ShowNote(lines[static_cast<std::size_t>(line)].value);
}

void TZQNote::ChooseExchange(int exchange) {
  ShowList();
  if (static_cast<uint32_t>(exchange) == exchange_) return;
  LoadNoteList(exchange);
}

int TZQNote::HandleCommand(int code, STKPTR, int arg1, std::intptr_t) {
  if (code == 1 && (arg1 == 0 || arg1 == 2)) {
    exchange_ = static_cast<uint32_t>(arg1);
    ShowList();  // its radio button chosen, as a click chooses it
    LoadNoteList(arg1);
  } else if (code == 8 && arg1 == 0 && textShown) {
    textTop = std::min(textTop + VisibleRows(), std::max(0, TextRowCount() - VisibleRows()));
    Repaint();
  } else if (code == 15) {
    Zoom(arg1);
  }
  return 0;
}

void TZQNote::Call(ViewCall call, std::int64_t arg) {
  if (call == ViewCall::kLoadNoteList) {
    LoadNoteList(static_cast<int>(arg));
  } else if (call == ViewCall::kShowArticle && textShown && !pending_.empty()) {
    ShowText(ReadWholeFile(Settings().dataRoot + "data\\notes\\" + pending_));
  }
}

void TZQNote::PaintHeader(HDC dc, int) {
  SetTextColor(dc, Colour(59));
  Text(dc, 8, 4, platform::GBK(exchange_ == 0 ? "● 上海信息   ○ 深圳信息" : "○ 上海信息   ● 深圳信息"));
}

bool TZQNote::HeaderClick(int x, int) {
  ChooseExchange(x < 90 ? 0 : 2);
  return true;
}

}  // namespace info
