#include "net/InfoReplies.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "market/CacheFile.h"
#include "market/CacheMerge.h"
#include "market/PackedDate.h"
#include "market/TDataIO.h"
#include "market/TNewsIndex.h"
#include "market/UtilSettings.h"
#include "net/InfoRequestService.h"
#include "net/MessageFiles.h"
#include "net/NetMessages.h"
#include "net/NoticeFiles.h"
#include "net/RequestQueue.h"
#include "net/StartupSync.h"
#include "net/TNormalClnt.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/process/ProcessList.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WindowRegistry.h"

namespace {

constexpr int kCodeField = 8;

template <class T>
T Load(const BYTE* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

TMarketData* MarketAt(int market) {
  return market >= 0 && market < TDataIO::MarketCount() ? TDataIO::Market(market) : nullptr;
}

// A notice name from the server becomes a file name under the notes folder:
// it must stay a plain name.
bool IsSafeFileName(const std::string& name) {
  return !name.empty() && name.find("..") == std::string::npos && name.find_first_of("\\/:") == std::string::npos;
}

// Opens for appending (creating when missing); false when it cannot be opened.
bool AppendTo(const std::string& path, const void* data, std::size_t bytes, bool truncateFirst = false) {
  mkt::CacheFile file(path, truncateFirst ? mkt::CacheFile::kCreateTruncate : mkt::CacheFile::kReadWriteCreate);
  if (!file.IsOpen()) return false;
  return bytes == 0 || file.WriteAt(file.Size(), data, bytes);
}

// Folder part of a cache path ("a\b\c.x" -> "a\b").
std::string FolderOf(const std::string& path) {
  const std::size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Appends to a cache file; a failed write deletes it so it is fetched again whole.
// Returns 1 written, 0 not opened, -1 write failed (file deleted).
int AppendCache(const std::string& path, const void* data, std::size_t bytes, bool truncateFirst = false) {
  if (path.empty()) return 0;
  mkt::CreateDirectories(FolderOf(path));
  mkt::CacheFile file(path, truncateFirst ? mkt::CacheFile::kCreateTruncate : mkt::CacheFile::kReadWriteCreate);
  if (!file.IsOpen()) return 0;
  if (bytes == 0 || file.WriteAt(file.Size(), data, bytes)) return 1;
  file.Close();
  platform::DeleteFilePath(path);
  return -1;
}

// The minute record of the .tr3 file from a 40-byte wire record, or from the
// 32-byte record the server sends for index securities.
TrendMinuteRecord WidenTrendRecord(const BYTE* wire, bool index) {
  TrendMinuteRecord out{};
  auto* dst = reinterpret_cast<BYTE*>(&out);
  if (!index) {
    std::memcpy(dst, wire, 40);
    return out;
  }
  std::memcpy(dst + 0, wire + 0, 12);
  std::memcpy(dst + 20, wire + 12, 12);
  std::memcpy(dst + 40, wire + 24, 4);
  std::memcpy(dst + 44, wire + 28, 4);
  return out;
}

// A 20-byte day-trend file record from a 12-byte wire record, or from the
// 20-byte record of an index security.
TrendDayRecord DayRecordOf(const BYTE* wire, bool index) {
  TrendDayRecord out{};
  std::memcpy(&out, wire, 12);
  if (index) {
    out.value = static_cast<std::int16_t>(Load<std::uint32_t>(wire + 16) & 0xFFFF);
    std::memcpy(out.extra, wire + 12, 4);
  }
  return out;
}

}  // namespace

struct InfoReplies::Target {
  int market = -1;
  int index = -1;
  TMarketData* data = nullptr;
  std::string code;  // the name table's own code text, read within its field
  std::uint32_t Handle() const {
    return STKPTR(static_cast<std::uint8_t>(market), 0, static_cast<std::uint16_t>(index)).Value();
  }
  std::string Path(const char* sub, const std::string& suffix) const {
    return data->CachePath(sub, code, suffix.c_str());
  }
};

bool InfoReplies::FindTarget(int market, const BYTE* codeField, Target* out) const {
  TMarketData* data = MarketAt(market);
  if (!data) return false;
  char code[kCodeField + 1] = {};
  std::memcpy(code, codeField, kCodeField);
  // Only a code of the market's table may name a cache file, and the file is
  // named from the table's copy of it.
  const int index = data->FindCodeIndex(code);
  if (index < 0 || index >= data->Count()) return false;
  out->market = market;
  out->index = index;
  out->data = data;
  const STKNAME& name = data->Names()[index];
  out->code.assign(name.code, strnlen(name.code, sizeof name.code));
  return !out->Path("x", "").empty();
}

void InfoReplies::Post(UINT msg, WPARAM wParam, LPARAM lParam) const {
  ::PostMessage(mainWindow_, msg, wParam, lParam);
}

int InfoReplies::Percent() const { return head_.count == 0 ? 100 : (head_.index * 100 + 100) / head_.count; }

int InfoReplies::DispatchInfo(TNormalClnt& client, const BYTE* body, int length) {
  return Dispatch(&client, client.CurrentHead(), body, length);
}

int InfoReplies::Dispatch(TNormalClnt* client, const PKTHEAD& head, const BYTE* body, int length) {
  if (length <= 0 || !body) return 0;
  head_ = head;
  if (First()) {
    unmatched_ = false;
    newerHeadlines_ = false;
  }
  switch (head.type) {
    case 2:
      OnServerText(client, body, length);
      break;
    case 10:
      OnMinuteTrend(body, length);
      break;
    case 11:
      OnTicks(body, length, true);
      break;
    case 12:
      OnBars(body, length);
      break;
    case 15:
      OnNews(body, length);
      break;
    case 16:
      OnNotices(body, length);
      break;
    case 18:
    case 21:
      OnAppendFile(body, length, head.type);
      break;
    case 20:
      OnTicks(body, length, false);
      break;
    case 30:
      if (client) client->SetMessageText(platform::GBK("用户密码修改成功，下次登录时请使用新密码。  ").c_str());
      Post(UM_SERVER_NOTICE, 0, 0);
      break;
    case 31:
      OnTrendDay(body, length);
      break;
    case 33:
      OnAdvice(body, length);
      break;
    case 34:
      OnShortCodes(body, length);
      break;
    case 40:
      OnMineIndex(body, length);
      break;
    case 41:
      OnMineText(body, length);
      break;
    case 51:
      OnCodeTable(body, length);
      break;
    case 101:
      OnRanking(body, length);
      break;
    case 102:
      OnBrokerQueue(body, length);
      break;
    case 203:
    case 204:
      OnMessages(body, length, head.type);
      break;
    default:
      return -1;
  }
  // A reply that names no outstanding request (one that came after its request
  // was given up) completes nothing.
  if (Last() && !unmatched_ && queue_.CompleteRequest(head) == 1) {
    // The server may say "nothing newer" with an empty page as well as with a
    // server text: only a page that brought newer headlines asks for the next.
    if (newerHeadlines_) {
      if (requests_) requests_->RequestNewsList(false, 0);
    } else {
      EndHeadlineFetch();
    }
  }
  return 0;
}

void InfoReplies::EndHeadlineFetch() {
  TNewsIndex& news = NewsIndex();
  if (!news.requestPending) return;
  news.requestPending = false;
  Post(UM_SERVER_DATA, 15 << 16, 0);
}

void InfoReplies::OnServerText(TNormalClnt* client, const BYTE* body, int length) {
  if (length < 3 || body[2] < 20) return;
  if (client) client->SetMessageText(std::string(reinterpret_cast<const char*>(body + 3), length - 3).c_str());
  Post(UM_SERVER_NOTICE, 0, 0);
}

void InfoReplies::UpdateQuote(const Target& t, std::uint32_t price, float volume) {
  STKREAL* quotes = t.data->Quotes();
  if (!quotes || t.index >= t.data->Capacity()) return;
  STKREAL& q = quotes[t.index];
  if (volume > q.volume) {
    q.volume = volume;
    q.last = price;
  }
}

void InfoReplies::OnMinuteTrend(const BYTE* body, int length) {
  if (length < 14) return;
  Target t;
  if (!FindTarget(body[1], body + 2, &t)) return;
  const bool index = TDataIO::IsIndexClassSecurity(t.market, t.code.c_str()) != 0;
  const int size = index ? 32 : 40;
  const int headBytes = First() ? 16 : 0;
  const int n = length - 14 - headBytes >= 0 ? (length - 14 - headBytes) / size : 0;
  const BYTE* records = body + 14 + headBytes;
  if (n > 0) {
    const std::string path = t.Path("tick", ".tr3");
    mkt::CreateDirectories(FolderOf(path));
    mkt::CacheFile file(path, mkt::CacheFile::kReadWriteCreate);
    if (file.IsOpen()) {
      bool ok = true;
      std::int64_t at = file.Size();
      if (First()) {
        ok = file.WriteAt(0, body + 14, 16);
        at = std::max<std::int64_t>(file.Size(), 16);
        // The last stored minute may have been incomplete: the new download replaces it.
        if (at >= 64) at -= 48;
      }
      std::vector<TrendMinuteRecord> wide(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) wide[i] = WidenTrendRecord(records + i * size, index);
      ok = ok && file.WriteAt(at, wide.data(), wide.size() * sizeof(TrendMinuteRecord));
      file.Close();
      if (ok) {
        StampCacheFile(path);
      } else {
        platform::DeleteFilePath(path);
      }
    }
  }
  if (n > 0 || Last()) {
    if (n > 0 && Last()) {
      const BYTE* rec = records + (n - 1) * size;
      UpdateQuote(t, Load<std::uint32_t>(rec), Load<float>(rec + 4));
    }
    Post(UM_SERVER_DATA, static_cast<WPARAM>(10 << 16 | Percent()), t.Handle());
  }
}

void InfoReplies::OnTicks(const BYTE* body, int length, bool recent) {
  const int at = recent ? 13 : 14;
  if (length < at) return;
  Target t;
  const BYTE* id = recent ? body : body + 1;
  if (!FindTarget(id[0], id + 1, &t)) return;
  const std::string path = t.Path("tick", recent ? ".nnt" : ".tik");
  if (recent && First()) platform::DeleteFilePath(path);
  const int n = (length - at) / static_cast<int>(sizeof(STKTICK));
  if (n > 0 && AppendCache(path, body + at, static_cast<std::size_t>(n) * sizeof(STKTICK)) > 0 && !recent) {
    StampCacheFile(path);
  }
  if (n > 0 || Last()) {
    if (n > 0 && Last()) {
      const BYTE* rec = body + at + (n - 1) * sizeof(STKTICK);
      UpdateQuote(t, Load<std::uint32_t>(rec + 4), Load<float>(rec + 8));
    }
    Post(UM_SERVER_DATA, static_cast<WPARAM>((recent ? 11 : 20) << 16 | Percent()), t.Handle());
  }
}

void InfoReplies::OnBars(const BYTE* body, int length) {
  if (length < 14) return;
  Target t;
  if (!FindTarget(body[1], body + 2, &t)) return;
  const int type = body[0];
  const int n = (length - 14) / static_cast<int>(sizeof(KLineBar));
  if (n > 0) {
    const char* sub = type == 8 ? "day" : type == 7 ? "MIN60" : type < 4 ? "min1" : "min";
    const char* ext = type == 8 ? ".da1" : type == 7 ? ".hr1" : type < 4 ? ".m11" : ".mi1";
    const std::string path = t.Path(sub, ext);
    mkt::CreateDirectories(FolderOf(path));
    std::vector<KLineBar> bars(static_cast<std::size_t>(n));
    std::memcpy(bars.data(), body + 14, bars.size() * sizeof(KLineBar));
    MergeBarFile(path, bars.data(), type, n);
  }
  Post(UM_SERVER_DATA, static_cast<WPARAM>(12 << 16 | (Percent() & 0xFF) << 8 | type), t.Handle());
}

void InfoReplies::OnNews(const BYTE* body, int length) {
  if (length < 2) return;
  if (body[0] == 0) {
    const int n = (length - 2) / 90;
    TNewsIndex& news = NewsIndex();
    if (First()) newestBefore_ = news.EdgeId(false, 0);
    if (n > 0) {
      news.EnsureRoom(n);
      for (int i = 0; i < n; ++i) {
        const BYTE* rec = body + 2 + i * 90;
        NEWSHEAD head{};
        head.flags = static_cast<std::uint32_t>(rec[1]) << 1;
        head.time = Load<std::uint32_t>(rec + 6);
        head.id = Load<std::uint32_t>(rec + 2);
        std::memcpy(head.title, rec + 10, 79);
        if (newestBefore_ < 0 || head.id > newestBefore_) newerHeadlines_ = true;
        news.Add(head, true);
      }
    }
    if (Last() && !news.requestPending) Post(UM_SERVER_DATA, 15 << 16, 0);
  } else if (body[0] == 2) {
    if (First()) {
      // What the first packet holds is the server's own matter. When it names
      // an article still asked for, the text is that one's; when it names one
      // already answered or given up, the reply came late and is not stored
      // under the next request; otherwise it answers the oldest request.
      newsId_ = -1;
      bool late = false;
      if (length >= 6) {
        const std::uint32_t named = Load<std::uint32_t>(body + 2);
        newsId_ = queue_.FindOutstandingNewsText(named);
        late = newsId_ < 0 && queue_.IsAnsweredNewsText(named);
      }
      if (newsId_ < 0 && !late) newsId_ = queue_.FindOutstandingNewsText();
      unmatched_ = newsId_ < 0;
    }
    if (newsId_ < 0) return;
    char name[32];
    std::snprintf(name, sizeof name, "%08u.txt", static_cast<unsigned>(newsId_));
    const std::string path = Settings().dataRoot + "data\\info\\" + name;
    mkt::CreateDirectories(FolderOf(path));
    AppendTo(path, body + 2, First() ? 0 : static_cast<std::size_t>(length - 2), First());
    if (Last()) {
      Post(UM_SERVER_DATA, 15 << 16 | 2, static_cast<LPARAM>(newsId_));
      newsId_ = -1;
    }
  }
}

void InfoReplies::OnNotices(const BYTE* body, int length) {
  if (length < 2) return;
  if (body[0] == 0) {
    const int exchange = body[1];
    if (exchange > 4) return;  // five exchanges, five list files
    const std::string path = NoticeListPath(exchange);
    mkt::CreateDirectories(NotesFolder());
    const int n = (length - 2) / 108;
    std::vector<BYTE> out(static_cast<std::size_t>(n) * 108, 0);
    for (int i = 0; i < n; ++i) {
      const BYTE* in = body + 2 + i * 108;
      BYTE* rec = out.data() + i * 108;
      std::memcpy(rec, in, 6);
      const std::uint16_t one = 1;
      std::memcpy(rec + 6, &one, 2);
      std::memcpy(rec + 8, in + 6, 80);
      std::memcpy(rec + 88, in + 90, 16);
      std::memcpy(rec + 104, in + 86, 4);
    }
    AppendTo(path, out.data(), out.size(), First());
    if (Last()) {
      StampCacheFile(path);
      Post(UM_SERVER_DATA, 16 << 16, exchange);
    }
  } else if (body[0] == 1) {
    if (First()) {
      char name[17] = {};
      // The reply names its exchange: only a request to that exchange takes it.
      noteActive_ = queue_.FindOutstandingNoteText(name, body[1]);
      unmatched_ = !noteActive_;
      noteName_ = name;
      // The name becomes a file name: a hostile one must not leave the notes folder.
      if (noteActive_ && !IsSafeFileName(noteName_)) noteActive_ = false;
    }
    if (!noteActive_) return;
    mkt::CreateDirectories(NotesFolder());
    AppendTo(NotesFolder() + "\\" + noteName_, body + 2, static_cast<std::size_t>(length - 2), First());
    if (Last()) {
      if (views_) views_->ShowNoteText(noteName_.c_str());
      noteActive_ = false;
    }
  }
}

// Types 18 (ex-rights weights) and 21 (F10 text): byte market, u32, code, data at 13.
void InfoReplies::OnAppendFile(const BYTE* body, int length, int type) {
  if (length < 13) return;
  Target t;
  if (!FindTarget(body[0], body + 5, &t)) return;
  const std::string path = type == 18 ? t.Path("weight", ".wgt") : t.Path("base", ".Txt");
  const int written = AppendCache(path, body + 13, static_cast<std::size_t>(length - 13), type == 21 && First());
  if (Last()) {
    if (written > 0) StampCacheFile(path);
    Post(UM_SERVER_DATA, static_cast<WPARAM>(type << 16), t.Handle());
  }
}

void InfoReplies::OnTrendDay(const BYTE* body, int length) {
  if (length < 14) return;
  Target t;
  if (!FindTarget(body[1], body + 2, &t)) return;
  const std::uint32_t date = mkt::PackedDate(Load<std::uint32_t>(body + 10));
  const bool index = TDataIO::IsIndexClassSecurity(t.market, t.code.c_str()) != 0;
  const int start = index ? 18 : 14;
  const int size = index ? 20 : 12;
  const int n = length >= start ? (length - start) / size : 0;
  const std::string path = t.Path("trend", std::to_string(date) + ".ot3");
  mkt::CreateDirectories(FolderOf(path));
  {
    mkt::CacheFile file(path, First() ? mkt::CacheFile::kCreateTruncate : mkt::CacheFile::kReadWriteCreate);
    if (file.IsOpen()) {
      std::int64_t at = file.Size();
      if (index && at == 0 && length >= 18 && file.WriteAt(0, body + 14, 4)) at = 4;
      std::vector<TrendDayRecord> out(static_cast<std::size_t>(n));
      // Each record holds what its minute traded: a minute without a trade
      // stays one (price 0, nothing traded), which the merge into the
      // multi-day file turns into the price before it with no volume.
      for (int i = 0; i < n; ++i) out[i] = DayRecordOf(body + start + i * size, index);
      if (n > 0) file.WriteAt(at, out.data(), out.size() * sizeof(TrendDayRecord));
    }
  }
  if (Last()) {
    if (n > 0) {
      TDataIO::MergeTrendHistoryDay(t.Handle(), date);
      platform::DeleteFilePath(path);
    }
    struct {
      std::uint32_t handle;
      std::uint32_t date;
    } reply{t.Handle(), date};
    ::SendMessage(mainWindow_, UM_SERVER_DATA, 31 << 16, reinterpret_cast<LPARAM>(&reply));
  }
}

void InfoReplies::OnAdvice(const BYTE* body, int length) {
  if (length < 9) return;
  Target t;
  if (!FindTarget(body[0], body + 1, &t)) return;
  const int n = (length - 9) / kAdviceRecordBytes;
  if (n > 0) MergeInstrumentAdvice(*t.data, t.code, body + 9, n);
  if (Last()) Post(UM_SERVER_DATA, 33 << 16, t.Handle());
}

void InfoReplies::OnShortCodes(const BYTE* body, int length) {
  TMarketData* data = MarketAt(body[0]);
  if (!data || !data->ShortCodes()) return;
  ApplyShortCodes(*data, body + 1, (length - 1) / 14);
  if (Last()) {
    const std::string path = data->MarketFile("nametble");
    if (!path.empty()) {
      mkt::KeepOrSaveWholeFile(path, data->ShortCodes(),
                               static_cast<std::size_t>(data->Count()) * sizeof(STKSHORTCODE));
    }
    Post(UM_SERVER_DATA, 51 << 16, body[0]);
  }
}

void InfoReplies::OnMineIndex(const BYTE* body, int length) {
  if (length < 14) return;
  Target t;
  if (!FindTarget(body[0], body + 1, &t)) return;
  const int kind = body[9];
  const std::string path = t.Path("base", std::to_string(kind) + ".idx");
  const std::size_t bytes = static_cast<std::size_t>((length - 14) / 256) * 256;
  const int written = AppendCache(path, body + 14, bytes);
  if (Last()) {
    if (written > 0) StampCacheFile(path);
    Post(UM_SERVER_DATA, static_cast<WPARAM>(40 << 16 | kind), t.Handle());
  }
}

void InfoReplies::OnMineText(const BYTE* body, int length) {
  if (length < 98) return;
  Target t;
  if (!FindTarget(body[0], body + 1, &t)) return;
  const int kind = body[9];
  const std::int32_t rawOffset = Load<std::int32_t>(body + 90);
  const std::int64_t offset = rawOffset < 0 ? 0 : rawOffset;
  const std::size_t bytes = static_cast<std::size_t>(length - 98);
  if (First()) {
    mineWritten_ = 0;
    mineRefused_ = false;
  }
  // The offset pads the file with zeros up to it and every packet names its
  // own: a huge one in any packet would fill the disk.
  if (offset > kMaxMineTextOffset || offset + mineWritten_ + static_cast<std::int64_t>(bytes) > kMaxMineTextEnd) {
    mineRefused_ = true;
  }
  const std::string path = t.Path("base", std::to_string(kind) + ".txt");
  if (!mineRefused_) {
    mkt::CreateDirectories(FolderOf(path));
    mkt::CacheFile file(path, mkt::CacheFile::kReadWriteCreate);
    if (file.IsOpen()) {
      if (First()) {
        static const BYTE zeros[1024] = {};
        for (std::int64_t size = file.Size(); size < offset;) {
          const std::size_t step = static_cast<std::size_t>(std::min<std::int64_t>(offset - size, sizeof zeros));
          if (!file.WriteAt(size, zeros, step)) break;
          size += static_cast<std::int64_t>(step);
        }
      }
      if (file.WriteAt(offset + mineWritten_, body + 98, bytes)) mineWritten_ += static_cast<std::int64_t>(bytes);
    }
  }
  if (Last()) Post(UM_SERVER_DATA, static_cast<WPARAM>(41 << 16 | kind), t.Handle());
}

void InfoReplies::OnCodeTable(const BYTE* body, int length) {
  if (length < 7) return;
  const int market = body[0];
  TMarketData* data = MarketAt(market);
  if (!data) return;
  const std::uint16_t start = Load<std::uint16_t>(body + 1);
  const std::uint16_t inReply = Load<std::uint16_t>(body + 3);
  const std::uint16_t total = Load<std::uint16_t>(body + 5);
  const std::string temp = data->MarketFile("codetemp");
  if (temp.empty()) return;
  mkt::CreateDirectories(FolderOf(temp));
  const std::size_t records = static_cast<std::size_t>(length - 7) / sizeof(STKNAME);
  AppendTo(temp, body + 7, records * sizeof(STKNAME));
  if (start + inReply < total) {
    Post(UM_INFO_CLIENT_DEFERRED, static_cast<WPARAM>(market << 16 | 1), start + inReply);
    return;
  }
  // Complete: the table replaces the market's names (at most its capacity).
  const std::string names = data->MarketFile("nametbl");
  if (mkt::CopyFilePath(temp, names)) data->ReadNameTable();
  platform::DeleteFilePath(temp);
  if (data->ShortCodes()) {
    std::memset(data->ShortCodes(), 0, static_cast<std::size_t>(data->Capacity()) * sizeof(STKSHORTCODE));
  }
  if (data->Info().type == kMarketFutures) {
    Post(UM_INFO_CLIENT_DEFERRED, static_cast<WPARAM>(market << 16 | 2), 0);
  } else {
    Post(UM_SERVER_DATA, 51 << 16, market);
  }
}

InfoReplies::~InfoReplies() {
  for (const auto& [file, view] : handedAnswers_) platform::DeleteFilePath(file);
}

void InfoReplies::DropUnreadAnswers() {
  std::erase_if(handedAnswers_, [](const std::pair<std::string, HWND>& a) {
    if (!platform::FileExists(a.first)) return true;  // read by its view
    if (::IsWindow(a.second)) return false;           // its message is still on the way
    platform::DeleteFilePath(a.first);
    return true;
  });
}

void InfoReplies::OnRanking(const BYTE* body, int length) {
  // The temporary folder is shared by every running copy of the program:
  // the snapshot being gathered carries the process id, and the answer file
  // handed to the view is created exclusively, so two copies never write
  // into each other's answers.
  const std::string folder = platform::GetTempFolder();
  const std::string snapshot = folder + "sortdata" + std::to_string(platform::CurrentProcessId()) + ".tmp";
  AppendTo(snapshot, body + 1, static_cast<std::size_t>(length - 1), First());
  if (!Last()) return;
  std::uint32_t tag = 0, value = 0;
  const int mode = queue_.FindOutstandingRanking(&tag, &value);
  if (mode == 0) {
    DropUnreadAnswers();
    std::srand(static_cast<unsigned>(platform::UtcNowMs()) ^ static_cast<unsigned>(platform::CurrentProcessId()));
    const std::vector<std::uint8_t> bytes = mkt::ReadWholeFile(snapshot);
    platform::DeleteFilePath(snapshot);
    int r = -1;
    for (int tries = 0; tries < 32768 && r < 0; ++tries) {
      const int n = std::rand() % 32768;
      const std::string name = folder + std::to_string(n) + ".tmp";
      const platform::FileHandle fd =
          platform::OpenFile(name, platform::kFileWrite, platform::OpenDisposition::kCreateNew);
      if (fd == platform::kNoFile) {
        if (platform::FileExists(name)) continue;  // taken (here or by another copy)
        break;
      }
      const bool written = bytes.empty() || platform::WriteAll(fd, bytes.data(), bytes.size()) ==
                                                static_cast<std::int64_t>(bytes.size());
      platform::CloseFileHandle(fd);
      if (!written) {
        platform::DeleteFilePath(name);
        break;
      }
      r = n;
    }
    const HWND view = views_ && r >= 0 ? views_->FindRankingView(tag) : 0;
    if (r >= 0) {
      // An answer no view will read is not left in the temporary folder.
      const std::string answer = folder + std::to_string(r) + ".tmp";
      if (view != 0 && ::PostMessage(view, UM_RANKING_READY, static_cast<WPARAM>(r), value))
        handedAnswers_.emplace_back(answer, view);
      else
        platform::DeleteFilePath(answer);
    }
  } else if (mode == 1) {
    const std::vector<std::uint8_t> bytes = mkt::ReadWholeFile(snapshot);
    for (std::size_t at = 0; at + 11 <= bytes.size(); at += 11) {
      const BYTE* rec = bytes.data() + at;
      TMarketData* data = MarketAt(rec[0]);
      const int index = Load<std::uint16_t>(rec + 1);
      if (!data || !data->Quotes() || index >= data->Count()) continue;
      const float a = Load<float>(rec + 3), b = Load<float>(rec + 7);
      // A base below one whole unit (or none at all: NaN, infinity) has no change.
      const bool noBase = !(std::fabs(b) >= 1.0f) || std::isinf(b);
      data->Quotes()[index].quickChange = noBase ? 0.0f : (a - b) * 100 / b;
    }
    platform::DeleteFilePath(snapshot);
    if (views_) views_->RepaintQuickChange(tag);
  }
}

void InfoReplies::OnBrokerQueue(const BYTE* body, int length) {
  if (length < 13) return;
  Target t;
  if (FindTarget(body[0], body + 1, &t) && t.data->BrokerQueues() && t.index < t.data->Capacity()) {
    STKBROKERQ& q = t.data->BrokerQueues()[t.index];
    q.buyCount = Load<std::uint16_t>(body + 9);
    q.sellCount = Load<std::uint16_t>(body + 11);
    const std::size_t bytes = std::min<std::size_t>(sizeof q.entries, static_cast<std::size_t>(length - 13));
    std::memcpy(q.entries, body + 13, bytes);
  }
  if (Last() && t.data) Post(UM_SERVER_DATA, 102 << 16, t.Handle());
}

void InfoReplies::OnMessages(const BYTE* body, int length, int type) {
  if (length < 4) return;
  const std::string path = net::MessageFile(type == 203 ? 'a' : 'b');
  AppendTo(path, body + 4, static_cast<std::size_t>(length - 4), First());
  if (Last()) Post(UM_SERVER_DATA, static_cast<WPARAM>(type << 16), type == 203 ? 0 : Load<std::uint32_t>(body));
}
