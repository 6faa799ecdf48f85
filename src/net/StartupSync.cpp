/*
 * Brings the local reference data up to date over a blocking connection, one request and its reply
 * at a time. Config files are staged in a temporary file before they replace the old copy, blocks
 * are fetched only when missing or changed, and name tables and finance records go into the market
 * tables held by TDataIO. Ask reads just the first reply packet; where a reply spans several, the
 * caller goes on with ReadPacket until the head's index plus one equals its count. CurrentHead and
 * CurrentBody describe the latest packet, so whatever is needed later must be copied out before
 * the next read.
 */
#include "net/StartupSync.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "core/PackedTime.h"
#include "market/CacheFile.h"
#include "market/CacheMerge.h"
#include "market/TDataIO.h"
#include "market/TradingCalendar.h"
#include "net/REQITEM.h"
#include "net/TNormalClnt.h"
#include "platform/files/FileApi.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinApi.h"

namespace {

const char* const kConfigFiles[] = {"mkinfo.cfg", "systime.dat", "hldy.ini",  "hldyex.ini",
                                    "forfur.ini", "forex.ini",   "hs300w.ini"};
const char* const kTempDownload = ".\\updt.tmp";
const char* const kBlockFolder = "..\\CFG\\Block\\";
constexpr int kFileHead = 44;
constexpr int kIndexRecord = 26;

template <class T>
T Load(const BYTE* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::string BlockFile(std::uint32_t id) { return kBlockFolder + std::to_string(id) + ".dat"; }

}  // namespace

// The lookup uses the full code in bytes 7 to 13 of a record, so the market's names must be loaded
// first. The eighth, zeroed byte of the buffer terminates a full code that fills all seven bytes.
void ApplyShortCodes(TMarketData& market, const BYTE* records, int count) {
  if (!market.ShortCodes()) return;
  for (int i = 0; i < count; ++i) {
    const BYTE* rec = records + i * 14;
    char full[8] = {};
    std::memcpy(full, rec + 7, 7);
    const int index = market.FindCodeIndex(full);
    if (index < 0 || index >= market.Count()) continue;
    std::memcpy(market.ShortCodes()[index].code, rec, 7);
    // The seventh byte is overwritten to guarantee a terminator, which limits a short code to six
    // characters.
    market.ShortCodes()[index].code[6] = '\0';
  }
}

bool StartupSync::ReadPacket() { return client_.ReadHeader() && client_.ReadBody() >= 0; }

bool StartupSync::Ask(const REQITEM& item) { return client_.SendRequest(item) > 0 && ReadPacket(); }

// A reply of another type, or one too short for a version number, counts as nothing to update and
// returns 0; only a failed exchange gives -1.
int StartupSync::CheckClientVersion(HWND progress) {
  REQITEM item;
  item.kind = kReqVersionQuery;
  if (!Ask(item)) return -1;
  if (client_.CurrentHead().type != 202 || client_.CurrentBodyLength() < 4) return 0;
  const std::uint32_t serverVersion = Load<std::uint32_t>(client_.CurrentBody());
  char text[12] = {};
  {
    // At most 11 of the 12 zeroed bytes are filled, so the text stays terminated. If the file
    // can't be opened the text stays empty and parses as version 0, older than any server version
    // above 0.
    mkt::CacheFile file(".\\version.txt", mkt::CacheFile::kRead);
    if (file.IsOpen()) file.ReadAt(0, text, static_cast<std::size_t>(std::min<std::int64_t>(file.Size(), 11)));
  }
  const unsigned long installed = std::strtoul(text, nullptr, 10);
  SendMessage(progress, UM_VERSION_CHECKED, 1, 1);
  if (installed >= serverVersion) return 0;
  // WinExec reports success with a value above 31. A failed start is shown to the user but still
  // returns 0, so it isn't mistaken for a network failure.
  if (WinExec(".\\renew.exe -Silently -runbykalo", 0) <= 31) {
    MessageBox(mainWindow_, "客户端软件已更新，但无法启动自动升级程序。请稍后手动下载更新。  ", "提示",
               MB_ICONERROR | MB_TOPMOST);
  }
  return 0;
}

int StartupSync::SendClientVersion() {
  REQITEM item;
  item.kind = kReqVersionReport;
  return Ask(item) ? 0 : -1;
}

bool StartupSync::DownloadConfigFile(const char* name) {
  mkt::CacheFile temp(kTempDownload, mkt::CacheFile::kCreateTruncate);
  if (!temp.IsOpen()) return false;
  // Common exit for every path that ends before the last piece is stored: the temporary file is
  // closed before it is deleted, and the given result is passed through.
  auto drop = [&](bool result) {
    temp.Close();
    platform::DeleteFilePath(kTempDownload);
    return result;
  };
  std::uint32_t received = 0;
  for (;;) {
    REQITEM item;
    item.kind = kReqConfigCheck;
    // The bytes received so far are the offset of the next piece. With a total of 10000 and a
    // first piece of 8000, the second request carries 8000.
    item.variant = static_cast<std::int32_t>(received);
    std::snprintf(item.name, sizeof item.name, "%s", name);
    if (!Ask(item)) return drop(false);
    const int length = client_.CurrentBodyLength();
    // Anything but file data leaves the local file as it is (it is current).
    if (client_.CurrentHead().type != 206 || length <= kFileHead) return drop(true);
    const BYTE* body = client_.CurrentBody();
    const std::uint32_t total = Load<std::uint32_t>(body + 32);
    const std::uint32_t date = Load<std::uint32_t>(body + 36);
    const std::uint32_t n = static_cast<std::uint32_t>(length - kFileHead);
    // A store that fails keeps the old file and is a failure, never a silent success.
    if (!temp.WriteAt(received, body + kFileHead, n)) return drop(false);
    received += n;
    if (received < total) continue;
    temp.Close();
    // The date is a decimal number of year, month and day: 20240315 gives 2024, then 202403 % 100
    // = 3, then 15.
    const std::uint32_t packed = MakePackedTime(date / 10000, date / 100 % 100, date % 100);
    const bool stored = platform::SetFileLastWriteUtcMs(kTempDownload, UtcMsOfPacked(packed)) &&
                        mkt::CopyFilePath(kTempDownload, std::string("..\\cfg\\") + name);
    platform::DeleteFilePath(kTempDownload);
    return stored;
  }
}

// The seven files report steps 1 to 7 before their download, and UpdateBlocks reports 8 once its
// blocks are in. The first failure ends the run, so the holidays are loaded only after everything
// before them succeeded.
int StartupSync::UpdateConfigFiles(HWND progress) {
  int step = 0;
  for (const char* name : kConfigFiles) {
    SendMessage(progress, UM_UPDATE_STEP, 0, ++step);
    if (!DownloadConfigFile(name)) return -1;
  }
  if (UpdateBlocks(progress) < 0) return -1;
  LoadHolidays();
  return 0;
}

int StartupSync::UpdateBlocks(HWND progress) {
  REQITEM ask;
  ask.kind = kReqBlockIndex;
  if (!Ask(ask)) return -1;
  if (client_.CurrentHead().type != 110 || client_.CurrentBodyLength() <= 10) return 0;
  // Copied because the block downloads below reuse the client's body buffer while the index is
  // still being walked.
  const std::vector<BYTE> index(client_.CurrentBody(), client_.CurrentBody() + client_.CurrentBodyLength());
  // Records follow a 4-byte head; a trailing partial record is dropped, so 87 bytes give (87 - 4)
  // / 26 = 3.
  const std::size_t received = (index.size() - 4) / kIndexRecord;
  mkt::CreateDirectories(kBlockFolder);

  std::map<std::uint32_t, std::uint32_t> localVersions;  // id -> version stamp
  const std::vector<std::uint8_t> local = mkt::ReadWholeFile(std::string(kBlockFolder) + "BlockIndex.idx");
  for (std::size_t at = 4; at + kIndexRecord <= local.size(); at += kIndexRecord) {
    localVersions.emplace(Load<std::uint32_t>(local.data() + at + 1), Load<std::uint32_t>(local.data() + at + 22));
  }

  std::vector<BYTE> entries;
  // Requests the collected entries and stores each block file as soon as it is whole. It returns
  // true only after the last packet of the reply; files saved before a failure stay on disk.
  auto fetch = [&]() {
    REQITEM item;
    item.kind = kReqBlockFiles;
    item.prepared = entries.data();
    item.preparedLength = static_cast<int>(entries.size());
    entries.clear();
    if (client_.SendRequest(item) <= 0) return false;
    // Block files follow one another across the packets; one may continue in the next packet.
    std::vector<BYTE> pending;
    for (;;) {
      if (!ReadPacket() || client_.CurrentHead().type != 111 || client_.CurrentBodyLength() <= 10) return false;
      pending.insert(pending.end(), client_.CurrentBody(), client_.CurrentBody() + client_.CurrentBodyLength());
      std::size_t at = 0;
      while (at + 7 <= pending.size()) {
        // A block file is a 7-byte head, with a 16-bit count at offset 5, plus 9 bytes per member:
        // a count of 3 makes 34 bytes. When fewer are pending, the rest is kept for the next
        // packet.
        const std::size_t size = 7 + 9u * Load<std::uint16_t>(pending.data() + at + 5);
        if (at + size > pending.size()) break;
        mkt::SaveWholeFile(BlockFile(Load<std::uint32_t>(pending.data() + at + 1)), pending.data() + at, size);
        at += size;
      }
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
      const PKTHEAD& head = client_.CurrentHead();
      if (head.index + 1 == head.count) return true;
    }
  };

  for (std::size_t i = 0; i < received; ++i) {
    const BYTE* rec = index.data() + 4 + i * kIndexRecord;
    const std::uint32_t id = Load<std::uint32_t>(rec + 1);
    const auto known = localVersions.find(id);
    std::uint64_t size = 0;
    // A matching stamp isn't enough: the file itself must exist and hold at least 9 bytes, so a
    // deleted or truncated block is fetched again.
    const bool needed = known == localVersions.end() || known->second != Load<std::uint32_t>(rec + 22) ||
                        !platform::GetFileSizeByPath(platform::ResolvePath(BlockFile(id)), &size) || size < 9;
    if (needed) {
      entries.push_back(rec[0]);
      entries.insert(entries.end(), rec + 1, rec + 5);
      entries.push_back(0);
      entries.push_back(0);
    }
    // A batch goes out at ten 7-byte entries, or at the end of the index with whatever is left,
    // even when the last record itself needs nothing. With 23 needed blocks the batches are 10, 10
    // and 3.
    const bool full = entries.size() == kMaxBlocksPerRequest * 7u;
    if ((full || (i + 1 == received && !entries.empty())) && !fetch()) return -1;
  }
  SendMessage(progress, UM_UPDATE_STEP, 0, 8);
  // Written only after every fetch succeeded. Saved earlier, it would record new stamps for blocks
  // that never arrived, and a later run could take their old files for current.
  mkt::SaveWholeFile(std::string(kBlockFolder) + "BlockIndex.idx", index.data(), 4 + received * kIndexRecord);
  return 0;
}

// Pages through the name table, asking each time from the entry after the last one received. The
// count is reset first and raised page by page, so a failure midway returns -1 with the pages so
// far in memory, but neither adopted nor saved.
int StartupSync::DownloadNameTableCount(int marketIndex) {
  TMarketData* market = TDataIO::Market(marketIndex);
  if (!market || !market->Names()) return -1;
  market->SetCount(0);
  int count = 0;
  std::uint16_t start = 0;
  for (;;) {
    REQITEM item;
    item.kind = kReqCodeTable;
    item.market = static_cast<std::uint16_t>(marketIndex);
    item.variant = start;
    if (!Ask(item)) return -1;
    const int length = client_.CurrentBodyLength();
    if (client_.CurrentHead().type != 51 || length <= 7) break;
    const BYTE* body = client_.CurrentBody();
    const int n = (length - 7) / static_cast<int>(sizeof(STKNAME));
    const int total = Load<std::uint16_t>(body + 5);
    start = static_cast<std::uint16_t>(start + n);
    // Clamped to the room left, so a server table larger than the capacity is cut off instead of
    // written past the array.
    const int fit = std::min(n, market->Capacity() - count);
    std::memcpy(market->Names() + count, body + 7, static_cast<std::size_t>(fit) * sizeof(STKNAME));
    count += fit;
    market->SetCount(count);
    // An empty page must end the loop too; otherwise start would not advance and the same request
    // would repeat.
    if (fit < n || count >= total || n == 0) break;
  }
  market->AdoptNames();
  const std::string names = market->MarketFile("nametbl");
  if (!names.empty()) {
    mkt::CreateDirectories(names.substr(0, names.find_last_of('\\')));
    mkt::KeepOrSaveWholeFile(names, market->Names(), static_cast<std::size_t>(count) * sizeof(STKNAME));
  }
  if (market->Info().type == kMarketFutures && market->ShortCodes()) {
    REQITEM item;
    item.kind = kReqShortCodes;
    item.market = static_cast<std::uint16_t>(marketIndex);
    if (!Ask(item)) return -1;
    // Ask has already read the first packet, so each one is handled before the next is read. A
    // packet of another type is skipped but still counts towards the end of the reply.
    for (;;) {
      if (client_.CurrentHead().type == 34 && client_.CurrentBodyLength() > 1) {
        ApplyShortCodes(*market, client_.CurrentBody() + 1, (client_.CurrentBodyLength() - 1) / 14);
      }
      const PKTHEAD& head = client_.CurrentHead();
      if (head.index + 1 == head.count) break;
      if (!ReadPacket()) return -1;
    }
    mkt::KeepOrSaveWholeFile(market->MarketFile("nametble"), market->ShortCodes(),
                             static_cast<std::size_t>(count) * sizeof(STKSHORTCODE));
  }
  return count;
}

// Stores 34-byte records, a 16-bit table index and 32 bytes of values. A packet of another type or
// under 10 bytes ends the download with 0, keeping what was stored.
int StartupSync::DownloadFinanceRecords(int marketIndex) {
  REQITEM item;
  item.kind = kReqFinance;
  item.market = static_cast<std::uint16_t>(marketIndex);
  if (!Ask(item)) return -1;
  TMarketData* target = nullptr;
  for (;;) {
    const PKTHEAD& head = client_.CurrentHead();
    const int length = client_.CurrentBodyLength();
    if (head.type != 14 || length < 10) return 0;
    const BYTE* body = client_.CurrentBody();
    int at = 0;
    // Only the first packet carries the 9-byte head with the market number; later ones start
    // directly with records, so target must outlive the iteration. A first packet of 77 bytes
    // holds (77 - 9) / 34 = 2 records.
    if (head.index == 0) {
      target = TDataIO::Market(Load<std::uint16_t>(body + 1));
      at = 9;
    }
    // Without a market or finance table the records are ignored, but the remaining packets are
    // still read, so the next request doesn't meet leftovers of this reply.
    for (; target && target->Finance() && at + 34 <= length; at += 34) {
      const int index = Load<std::uint16_t>(body + at);
      if (index < target->Capacity()) std::memcpy(target->Finance()[index].values, body + at + 2, 32);
    }
    if (head.index + 1 == head.count) return 0;
    if (!ReadPacket()) return -1;
  }
}
