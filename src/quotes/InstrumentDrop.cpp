/*
 * Carries an instrument from one view to another as "folder,code" text and turns that text back
 * into an instrument in two steps. Drop writes the two parts as NUL-ended texts into a numbered
 * file, then posts the number and the packed point to the view. ReadDroppedInstrument takes the
 * number, reads and deletes the file, and looks the market and code up in the live tables. The
 * message holds no folder, so both sides must use the same one. g_next is shared by the drop
 * targets, so numbers run on from drop to drop.
 */
#include "quotes/InstrumentDrop.h"

#include <strings.h>
#include <atomic>
#include <chrono>
#include <cstring>

#include "market/MarketRecords.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "platform/files/FileApi.h"
#include "platform/windows/MessageQueue.h"

namespace {

// 0 means no number is in hand yet, which makes StartNumber take one from the clock.
std::atomic<std::uint32_t> g_next{0};

// Any start will do: a number near the clock keeps runs apart.
std::uint32_t StartNumber() {
  std::uint32_t n = g_next.load();
  // The low bit is set so that the result can't be 0, the mark for "not started".
  if (n == 0) n = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1u;
  return n;
}

}  // namespace

std::string InstrumentDragText(const STKPTR& s) {
  TMarketData* m = TDataIO::Market(s.market);
  const STKNAME* n = TDataIO::GetNameRecord(s.Value());
  if (m == nullptr || n == nullptr) return {};
  const MKINFO& info = m->Info();
  // strnlen stops at the field's size, as a name that fills the array has no NUL.
  std::string text(info.folder, strnlen(info.folder, sizeof info.folder));
  text += ',';
  text.append(n->code, strnlen(n->code, sizeof n->code));
  if (text.size() > kDragTextMax) text.resize(kDragTextMax);
  return text;
}

DWORD DragInstrument(const STKPTR& instrument) {
  const std::string text = InstrumentDragText(instrument);
  if (text.empty()) return DROPEFFECT_NONE;
  platform::DragData data;
  data.formats["CF_TEXT"] = text;
  DWORD effect = DROPEFFECT_NONE;
  DoDragDrop(data, DROPEFFECT_COPY, &effect);
  return effect;
}

LPARAM PackDropPoint(POINT p) {
  // Going through 16 unsigned bits keeps the sign bits of a negative x out of y's half: (-5, 300)
  // packs as 0x012CFFFB and unpacks to the same point.
  const auto x = static_cast<std::uint16_t>(static_cast<std::int16_t>(p.x));
  const auto y = static_cast<std::uint16_t>(static_cast<std::int16_t>(p.y));
  return static_cast<LPARAM>(static_cast<std::uint32_t>(y) << 16 | x);
}

POINT UnpackDropPoint(LPARAM l) {
  const auto v = static_cast<std::uint32_t>(l);
  return POINT{static_cast<std::int16_t>(v & 0xFFFF), static_cast<std::int16_t>(v >> 16)};
}

std::string TransferFolder() {
  std::string folder = platform::GetAppDataFolder(true);
  return folder.empty() ? std::string("c:") : folder;
}

std::string TransferFileName(const std::string& folder, std::uint32_t n) {
  return folder + "\\" + std::to_string(n) + ".txt";
}

InstrumentDropTarget::InstrumentDropTarget(HWND view, std::string folder) : view_(view), folder_(std::move(folder)) {}

DWORD InstrumentDropTarget::DragEnter(const platform::DragData& data, POINT, DWORD, DWORD allowed) {
  // Decided once on entry, because DragOver gets no data and can only repeat it. The text itself
  // is checked in Drop.
  effect_ = data.Find("CF_TEXT") != nullptr && (allowed & DROPEFFECT_COPY) != 0 ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return effect_;
}

DWORD InstrumentDropTarget::DragOver(POINT, DWORD, DWORD) { return effect_; }

DWORD InstrumentDropTarget::Drop(const platform::DragData& data, POINT point, DWORD, DWORD) {
  const std::string* text = data.Find("CF_TEXT");
  if (text == nullptr) return DROPEFFECT_NONE;
  const std::string t(text->c_str());  // up to a NUL inside, as a C text
  const std::size_t comma = t.find(',');
  if (t.size() + 1 > kDragTextMax + 1 || comma == std::string::npos) return DROPEFFECT_NONE;
  // The first comma becomes the separator: "ab,12" is written as the 6 bytes ab, NUL, 12, NUL.
  std::string content = t;
  content[comma] = '\0';
  content.push_back('\0');
  const std::string folder = folder_.empty() ? TransferFolder() : folder_;
  // Created exclusively: a name taken meanwhile by anyone moves on to the next.
  std::uint32_t n = StartNumber();
  platform::FileHandle f = platform::kNoFile;
  for (int tries = 0; tries < 1000; ++tries, ++n) {
    f = platform::OpenFile(TransferFileName(folder, n), platform::kFileWrite, platform::OpenDisposition::kCreateNew);
    // When creation fails and no such file exists, the name was not the obstacle, so trying
    // further numbers would not help.
    if (f != platform::kNoFile || !platform::FileExists(TransferFileName(folder, n))) break;
  }
  if (f == platform::kNoFile) return DROPEFFECT_NONE;
  g_next = n + 1;
  const bool written =
      platform::WriteAll(f, content.data(), content.size()) == static_cast<std::int64_t>(content.size());
  // Closed before the message is posted, so the view can open and delete the file.
  platform::CloseFileHandle(f);
  if (!written) return DROPEFFECT_NONE;
  last_ = n;
  PostMessage(view_, UM_STOCK_DROPPED_MSG, n, PackDropPoint(point));
  return DROPEFFECT_COPY;
}

bool ReadDroppedInstrument(const std::string& folder, std::uint32_t n, STKPTR* out) {
  const std::string path = TransferFileName(folder.empty() ? TransferFolder() : folder, n);
  // At most 260 bytes are read, which leaves one for the NUL set at buffer[got].
  char buffer[261] = {};
  std::int64_t got = 0;
  const platform::FileHandle f =
      platform::OpenFile(path, platform::kFileRead, platform::OpenDisposition::kOpenExisting);
  if (f != platform::kNoFile) {
    got = platform::ReadAll(f, buffer, 260);
    platform::CloseFileHandle(f);
  }
  // Deleted before the content is checked, so a malformed file goes too and a number can be read
  // once.
  platform::DeleteFilePath(path);
  if (got <= 0) return false;
  // The texts end at the bytes read whatever the file holds.
  buffer[got] = '\0';
  const std::string marketFolder(buffer);
  // Skips the folder and its NUL. For the 6 bytes of "ab", "12" the code starts at 3; a file
  // ending after "ab" and its NUL has 3 bytes and is refused.
  const std::size_t codeAt = marketFolder.size() + 1;
  if (codeAt >= static_cast<std::size_t>(got)) return false;
  const std::string code(buffer + codeAt);
  if (code.empty()) return false;
  for (int m = 0; m < TDataIO::MarketCount(); ++m) {
    TMarketData* md = TDataIO::Market(m);
    if (md == nullptr) continue;
    const MKINFO& info = md->Info();
    const std::string name(info.folder, strnlen(info.folder, sizeof info.folder));
    if (strcasecmp(name.c_str(), marketFolder.c_str()) != 0) continue;
    const int index = md->FindCodeIndex(code.c_str());
    // The first market with this folder decides; a code it lacks is not sought in later markets.
    if (index < 0 || index >= md->Count()) return false;
    *out = STKPTR(static_cast<std::uint8_t>(m), md->GetClass(index), static_cast<std::uint16_t>(index));
    return true;
  }
  return false;
}
