/*
 * Carries an instrument through a drag as text and turns it back into an instrument afterwards.
 * InstrumentDragText builds the text and DragInstrument offers it; on the receiving side Drop
 * stores it with WriteDropTransfer and posts only the file number and the point. ReadDropTransfer
 * later looks the two names up in the market tables. Writer and reader find the same file because
 * both build its path with DropTransferPath.
 */
#include "quotes/StockDrop.h"

#include <chrono>
#include <cstring>

#include "market/MarketRecords.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "platform/files/FileApi.h"
#include "platform/windows/MessageQueue.h"

namespace {

constexpr std::size_t kDragTextRoom = 64;  // the text with its NUL
constexpr std::size_t kTransferReadLimit = 260;

// Returned without a trailing slash in the temporary case, because DropTransferPath adds its own:
// "/tmp/" leads to "/tmp/7.txt".
std::string TransferFolder() {
  std::string folder = platform::GetAppDataFolder(true);
  if (folder.empty()) {
    folder = platform::GetTempFolder();
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
  }
  return folder;
}

}  // namespace

std::string DropTransferPath(std::uint32_t n) { return TransferFolder() + "/" + std::to_string(n) + ".txt"; }

bool WriteDropTransfer(const std::string& text, std::uint32_t first, std::uint32_t* number) {
  const std::size_t comma = text.find(',');
  if (text.size() + 1 > kDragTextRoom || comma == std::string::npos) return false;
  std::string content = text;
  // The two NULs let the reader treat the content as two C strings: "ab,123" is stored as "ab",
  // NUL, "123", NUL, 7 bytes.
  content[comma] = '\0';
  content.push_back('\0');
  std::uint32_t n = first;
  for (int tries = 0; tries < 4096; ++tries, ++n) {
    // Creating only a new file tests and claims the number in one step, so two drops cannot end up
    // writing to the same file.
    const std::string path = DropTransferPath(n);
    const platform::FileHandle fd =
        platform::OpenFile(path, platform::kFileWrite, platform::OpenDisposition::kCreateNew);
    if (fd == platform::kNoFile) {
      if (platform::FileExists(path)) continue;  // taken: the next number
      return false;
    }
    const bool written =
        platform::WriteAll(fd, content.data(), content.size()) == static_cast<std::int64_t>(content.size());
    platform::CloseFileHandle(fd);
    if (!written) return false;
    *number = n;
    return true;
  }
  return false;
}

bool ReadDropTransfer(std::uint32_t n, STKPTR* instrument) {
  const std::string path = DropTransferPath(n);
  // Two bytes beyond the read limit leave room for both terminators even when all 260 bytes are
  // filled.
  char buffer[kTransferReadLimit + 2] = {};
  std::int64_t got = -1;
  const platform::FileHandle fd =
      platform::OpenFile(path, platform::kFileRead, platform::OpenDisposition::kOpenExisting);
  if (fd != platform::kNoFile) {
    got = platform::ReadAll(fd, buffer, kTransferReadLimit);
    platform::CloseFileHandle(fd);
  }
  // Deleting before the content is judged lets every return below leave without cleaning up.
  platform::DeleteFilePath(path);
  if (got <= 0) return false;
  // Only the bytes read count: a file without its NULs ends where it ends.
  buffer[got] = '\0';
  buffer[got + 1] = '\0';
  const char* folder = buffer;
  const std::size_t folderLength = std::strlen(folder);
  // The folder name must end inside the bytes read; otherwise no code follows it. With "ab" and
  // one NUL, got is 3 and the code is the empty string at buffer[3].
  if (static_cast<std::int64_t>(folderLength) >= got) return false;
  const char* code = buffer + folderLength + 1;
  TMarketData* market = TDataIO::FindMarketByFolder(folder);
  if (market == nullptr) return false;
  const STKNAME* name = TDataIO::FindSecurityInMarketData(code, market);
  if (name == nullptr) return false;
  *instrument = STKPTR(static_cast<std::uint8_t>(market->MarketIndex()), name->cls, name->codeIndex);
  return true;
}

std::string InstrumentDragText(const STKPTR& s) {
  TMarketData* m = TDataIO::Market(s.market);
  const STKNAME* n = TDataIO::GetNameRecord(s.Value());
  if (m == nullptr || n == nullptr) return {};
  const MKINFO& info = m->Info();
  // The lengths are bounded by the arrays, since a name that fills its field may have no NUL. The
  // cut below keeps the text within what WriteDropTransfer accepts.
  std::string text(info.folder, strnlen(info.folder, sizeof info.folder));
  text += ',';
  text.append(n->code, strnlen(n->code, sizeof n->code));
  if (text.size() + 1 > kDragTextRoom) text.resize(kDragTextRoom - 1);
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

// The 16-bit casts restore the sign: a low half of 0xFFF6 becomes x = -10.
POINT UnpackDropPoint(LPARAM l) {
  const auto v = static_cast<std::uint32_t>(l);
  return POINT{static_cast<std::int16_t>(v & 0xFFFF), static_cast<std::int16_t>(v >> 16)};
}

DWORD StockDropTarget::DragEnter(const platform::DragData& data, POINT, DWORD, DWORD allowed) {
  // Decided once on entry and kept in effect_, because DragOver is not given the data and can only
  // repeat the answer.
  effect_ = data.Find("CF_TEXT") != nullptr && (allowed & DROPEFFECT_COPY) != 0 ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return effect_;
}

DWORD StockDropTarget::DragOver(POINT, DWORD, DWORD) { return effect_; }

DWORD StockDropTarget::Drop(const platform::DragData& data, POINT point, DWORD, DWORD allowed) {
  effect_ = DROPEFFECT_NONE;
  const std::string* text = data.Find("CF_TEXT");
  if (text == nullptr || (allowed & DROPEFFECT_COPY) == 0) return DROPEFFECT_NONE;
  // Any start will do: a busy number moves on to the next free one.
  const auto start = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::uint32_t n = 0;
  if (!WriteDropTransfer(*text, start, &n)) return DROPEFFECT_NONE;
  // Masking each half keeps the sign bits of a negative x out of y: -10 is packed as 0xFFF6.
  const LPARAM at = static_cast<LPARAM>((static_cast<std::uint32_t>(point.x) & 0xFFFF) |
                                        ((static_cast<std::uint32_t>(point.y) & 0xFFFF) << 16));
  // From here on the file belongs to the view, which has to call ReadDropTransfer with this number
  // to remove it.
  PostMessage(view_, UM_STOCK_DROPPED, static_cast<WPARAM>(n), at);
  return DROPEFFECT_COPY;
}
