/*
 * Keeps the list of price alarms and compares each incoming quote with the armed ones of its
 * instrument. CheckQuote marks what was reached, queues sounds and posts messages to the main
 * window, which does the showing and subscribing. A fired alarm is skipped until it is replaced by
 * an edited copy or ClearFiredStates arms it again. Changes to the list or the options go through
 * Save, which turns market and index into folder and code; Load resolves them back against the
 * current tables. The sound table is the part shared with the sound thread, so it is touched under
 * lock_.
 */
#include "quotes/AlarmEngine.h"

#include <cstring>
#include <new>

#include "core/EAutoLock.h"
#include "market/MarketRecords.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/files/SaveFailures.h"
#include "platform/files/SaveFile.h"
#include "platform/shell/DialogHost.h"
#include "platform/windows/WinApi.h"
#include "quotes/AlarmFile.h"
#include "quotes/AlarmWindows.h"

namespace quotes {

TAlarm* AlarmEngine = nullptr;

namespace {

// The packed value has the market in its low byte and the index in its high 16 bits: 0x00120003 is
// market 3, index 18. Bits 8 to 15 are not compared, so an alarm from Load, which sets that part
// to 0, still matches.
bool SameInstrument(const STKPTR& a, std::uint32_t value) {
  return a.market == (value & 0xFF) && a.index == (value >> 16);
}

bool FileExists(const char* path) {
  std::uint64_t size = 0;
  return path[0] != 0 && platform::GetFileSizeByPath(path, &size);
}

// The file's bytes, at most what 100 records need.
bool ReadAlarmFile(const std::string& path, std::string* bytes) {
  platform::FileHandle fd = platform::OpenFile(path, platform::kFileRead, platform::OpenDisposition::kOpenExisting);
  if (fd == platform::kNoFile) return false;
  // The buffer starts at the largest useful size, 10 + 100 * 296 = 29610 bytes, and shrinks to
  // what was read. Anything beyond that in the file is ignored.
  bytes->assign(kAlarmFileMaxRead, '\0');
  const std::int64_t got = platform::ReadAll(fd, bytes->data(), bytes->size());
  platform::CloseFileHandle(fd);
  if (got < 0) return false;
  bytes->resize(static_cast<std::size_t>(got));
  return true;
}

// Finds a market's position by comparing pointers; null or an unknown market gives -1.
int MarketIndexOf(const TMarketData* market) {
  for (int m = 0; market != nullptr && m < TDataIO::MarketCount(); ++m) {
    if (TDataIO::Market(m) == market) return m;
  }
  return -1;
}

}  // namespace

// Several bits can be set at once and the first match wins: 0x22 is reported as the lower price
// limit, not as the volume.
const char* AlarmReasonText(std::uint32_t fired) {
  if (fired & kAlarmPriceAbove) return "超过价格上限";
  if (fired & kAlarmPriceBelow) return "低于价格下限";
  if (fired & kAlarmLastVolume) return "高出单笔上限";
  if (fired & kAlarmVolume) return "成交量上限";
  if (fired & kAlarmAmount) return "金额/持仓上限";
  return "";
}

const STKNAME* AlarmNameRecord(const STKPTR& instrument) {
  if (instrument.IsNone()) return nullptr;
  return TDataIO::GetNameRecord(instrument.Value());
}

// Each index is checked against its table first, as an alarm may name a market or position that
// has no quote now. The result points into the market's own quote array.
const STKREAL* AlarmQuoteRecord(const STKPTR& instrument) {
  if (instrument.market >= TDataIO::MarketCount()) return nullptr;
  TMarketData* m = TDataIO::Market(instrument.market);
  if (m == nullptr || m->Quotes() == nullptr || instrument.index >= m->Count()) return nullptr;
  return &m->Quotes()[instrument.index];
}

// The thread comes last because it works on references to the table, the lock and the output. If
// the table cannot be allocated, no thread exists and QueueSound does nothing, but alarms are
// still tested and shown.
TAlarm::TAlarm(HWND frame, std::unique_ptr<AlarmSoundOutput> output) : frame_(frame), output_(std::move(output)) {
  Load();
  sounds_.reset(new (std::nothrow) AlarmSoundTable());
  if (!sounds_) {
    MessageBox(0, "内存不足，价格预警系统无法正常运行。  ", "警告", MB_OK | MB_ICONWARNING | MB_TOPMOST);
    return;
  }
  thread_ = std::make_unique<AlarmSoundThread>(*sounds_, lock_, *output_);
  thread_->Start();
}

// The thread is stopped before any member goes away, since it uses the table, the lock and the
// output.
TAlarm::~TAlarm() {
  if (thread_) thread_->Stop();
  Save();
}

int TAlarm::Add(const AlarmData& record) {
  AlarmData copy = record;
  copy.fired = 0;
  copy.firedAt = SYSTEMTIME{};
  return Restore(copy);
}

// The limit of 100 is checked here for Add as well. Only a successful append is saved.
int TAlarm::Restore(const AlarmData& record) {
  if (alarms_.GetCount() >= kMaxAlarms) return -1;
  const int at = alarms_.Add(record);
  if (at >= 0) Save();
  return at;
}

int TAlarm::Replace(int index, const AlarmData& record) {
  if (index < 0 || index >= alarms_.GetCount()) return Add(record);
  // Taking the old alarm out first makes room even in a full list. The copy goes to the end, so
  // positions shift: replacing index 1 of 5 moves the later alarms down and gives index 4.
  alarms_.RemoveAt(index, 1);
  AlarmData copy = record;
  copy.fired = 0;
  copy.firedAt = SYSTEMTIME{};
  const int at = alarms_.Add(copy);
  Save();
  return at;
}

// Limits are compared as bytes because an off limit is a NaN, which never equals itself. The whole
// sound buffer is compared too, so the bytes after the path must be zero, as OkClick and Load
// leave them. The fired state does not count.
int TAlarm::Find(const AlarmData& record, int hint) const {
  const auto same = [&record](const AlarmData& a) {
    return a.instrument.Value() == record.instrument.Value() &&
           std::memcmp(a.limits, record.limits, sizeof a.limits) == 0 &&
           std::memcmp(a.sound, record.sound, sizeof a.sound) == 0;
  };
  const int n = alarms_.GetCount();
  const AlarmData* all = alarms_.GetData();
  // Equal alarms can exist more than once; trying the hint first finds the one the caller means.
  if (hint >= 0 && hint < n && same(all[hint])) return hint;
  for (int i = 0; i < n; ++i)
    if (same(all[i])) return i;
  return -1;
}

bool TAlarm::Remove(int index, int reserved) {
  if (reserved != 0 || index < 0 || index >= alarms_.GetCount()) return false;
  alarms_.RemoveAt(index, 1);
  Save();
  return true;
}

void TAlarm::RemoveAll() {
  alarms_.RemoveAll();
  Save();
}

void TAlarm::SetOptions(std::uint8_t sound, std::uint8_t popup) {
  SoundOption = sound;
  PopupOption = popup;
  Save();
}

int TAlarm::CheckQuote(std::uint32_t instrument, const STKREAL& quote) {
  // A last price of 0 means there is no trade to test; without this exit it would reach every
  // lower limit.
  if (quote.last == 0) return 0;
  const int n = alarms_.GetCount();
  AlarmData* a = alarms_.GetData();
  bool fired = false, defaultSound = false;
  // A negative price means not looked up yet. All alarms that get past the instrument test share
  // one name record, so a single look-up serves them all.
  double price = -1.0;  // in price units; looked up once, for the first price limit
  for (int i = 0; i < n; ++i) {
    AlarmData& alarm = a[i];
    if (alarm.fired != 0 || !SameInstrument(alarm.instrument, instrument)) continue;
    std::uint32_t bits = 0;
    const float* lim = alarm.limits;
    if (AlarmLimitOn(lim[kLimitUpper]) || AlarmLimitOn(lim[kLimitLower])) {
      if (price < 0) {
        const STKNAME* name = AlarmNameRecord(alarm.instrument);
        // With a divisor of 100, a last price of 350020 becomes 3500.2. A missing record or a zero
        // divisor leaves the price undivided.
        price =
            quote.last / (name != nullptr && name->priceDivisor != 0 ? static_cast<double>(name->priceDivisor) : 1.0);
      }
      // A limit is kept as the float nearest to what was typed (3500.2 is
      // 3500.19995...): the price is compared at that same precision, so a
      // price equal to the typed limit reaches it from either side.
      const float typed = static_cast<float>(price);
      if (AlarmLimitOn(lim[kLimitUpper]) && typed >= lim[kLimitUpper]) bits |= kAlarmPriceAbove;
      if (AlarmLimitOn(lim[kLimitLower]) && typed <= lim[kLimitLower]) bits |= kAlarmPriceBelow;
    }
    // These three are compared in the quote's own units, without the divisor. The bits add up, so
    // one quote can reach several limits.
    if (AlarmLimitOn(lim[kLimitLastVolume]) && quote.currentVolume >= lim[kLimitLastVolume]) bits |= kAlarmLastVolume;
    if (AlarmLimitOn(lim[kLimitVolume]) && quote.volume >= lim[kLimitVolume]) bits |= kAlarmVolume;
    if (AlarmLimitOn(lim[kLimitAmount]) && quote.amount >= lim[kLimitAmount]) bits |= kAlarmAmount;
    if (bits == 0) continue;
    alarm.fired = bits;
    ::GetLocalTime(&alarm.firedAt);
    fired = true;
    if (SoundOption == 1) {
      // A missing file or an empty path falls back to the default sound, which is queued once
      // below however many alarms need it. The disk is checked before the lock is taken, so the
      // sound thread does not wait for it.
      if (!FileExists(alarm.sound)) {
        defaultSound = true;
      } else {
        EAutoLock hold(&lock_);
        QueueSound(alarm.sound);
      }
    }
  }
  if (!fired) return n;
  {
    EAutoLock hold(&lock_);
    // The beep is queued for every firing, even with SoundOption off; the option governs only the
    // alarms' own sounds and the default one.
    QueueSound(kAlarmBeep);
    if (defaultSound) QueueSound(kAlarmDefaultSound);
  }
  // The lock is already released here, so the woken thread can take it at once.
  if (thread_) thread_->Wake();
  // A visible window is refreshed in place. Otherwise the main window gets a posted message, which
  // it handles after this call has returned.
  if (FiredAlarmWindow != nullptr && FiredAlarmWindow->isVisible())
    FiredAlarmWindow->FillGrid();
  else if (PopupOption == 1 && frame_ != 0)
    PostMessage(frame_, UM_ALARM_FIRED, 0, 0);
  if (AlarmSettingsWindow != nullptr && AlarmSettingsWindow->isVisible()) AlarmSettingsWindow->FillGrid();
  // The alarms that just fired are no longer in ArmedInstruments, so the subscription has to be
  // rebuilt.
  Resubscribe();
  return n;
}

void TAlarm::Resubscribe() const {
  if (frame_ != 0) PostMessage(frame_, UM_ALARM_RESUBSCRIBE, 0, 0);
}

// The caller must hold lock_.
void TAlarm::QueueSound(const char* path) {
  if (sounds_) sounds_->Queue(path);
}

void TAlarm::StopSounds() {
  if (!sounds_) return;
  EAutoLock hold(&lock_);
  sounds_->Clear();
}

// Nothing is saved, because the file holds no fired state.
void TAlarm::ClearFiredStates() {
  AlarmData* a = alarms_.GetData();
  for (int i = 0; i < alarms_.GetCount(); ++i) {
    a[i].fired = 0;
    a[i].firedAt = SYSTEMTIME{};
  }
}

// An instrument with several armed alarms appears once for each of them.
std::vector<STKMS> TAlarm::ArmedInstruments() const {
  std::vector<STKMS> out;
  const AlarmData* a = alarms_.GetData();
  for (int i = 0; i < alarms_.GetCount(); ++i) {
    if (a[i].fired == 0) out.push_back(STKMS{a[i].instrument.market, a[i].instrument.index});
  }
  return out;
}

std::string TAlarm::FilePath() { return UserFile("ALARM.SET"); }

bool TAlarm::Save() {
  std::vector<AlarmFileRecord> records;
  const AlarmData* a = alarms_.GetData();
  for (int i = 0; i < alarms_.GetCount(); ++i) {
    const STKNAME* name = AlarmNameRecord(a[i].instrument);
    // An alarm is stored by folder and code, so one whose name record cannot be found is left out
    // of the file.
    if (name == nullptr || a[i].instrument.market >= TDataIO::MarketCount()) continue;
    const MKINFO& market = TDataIO::MarketRecord(a[i].instrument.market);
    AlarmFileRecord r;
    r.folder.assign(market.folder, strnlen(market.folder, sizeof market.folder));
    r.code = std::string(CodeOf(*name));
    std::memcpy(r.limits, a[i].limits, sizeof r.limits);
    r.sound.assign(a[i].sound, strnlen(a[i].sound, sizeof a[i].sound));
    records.push_back(std::move(r));
  }
  const std::uint32_t flags = (SoundOption == 1 ? kAlarmSoundOption : 0) | (PopupOption == 1 ? kAlarmPopupOption : 0);
  const std::string path = FilePath();
  if (platform::SaveFileContents(path, EncodeAlarmFile(flags, records))) return true;
  platform::ReportSaveFailure(platform::ResolvePath(path));
  return false;
}

// The list is emptied first, so an unreadable file leaves no alarms and the options as they were.
// Loaded alarms start armed. Records whose market or code is not found now are skipped.
void TAlarm::Load() {
  alarms_.RemoveAll();
  std::string bytes;
  if (!ReadAlarmFile(FilePath(), &bytes)) return;
  const std::optional<AlarmFileContent> content = DecodeAlarmFile(bytes);
  if (!content || !content->hasFlags) return;
  SoundOption = (content->flags & kAlarmSoundOption) ? 1 : 0;
  PopupOption = (content->flags & kAlarmPopupOption) ? 1 : 0;
  for (const AlarmFileRecord& r : content->records) {
    TMarketData* market = TDataIO::FindMarketByFolder(r.folder.c_str());
    const STKNAME* name = TDataIO::FindSecurityInMarketData(r.code.c_str(), market);
    const int m = MarketIndexOf(market);
    if (name == nullptr || m < 0) continue;
    AlarmData alarm;
    // The index is the record's distance from the start of the market's name table. The check
    // above has already ruled out a null market and a null name.
    alarm.instrument = STKPTR(static_cast<std::uint8_t>(m), 0, static_cast<std::uint16_t>(name - market->Names()));
    std::memcpy(alarm.limits, r.limits, sizeof alarm.limits);
    // A sound file that no longer exists leaves the path empty, which selects the default sound.
    // Copying at most 259 bytes keeps the last zero in place.
    if (FileExists(r.sound.c_str())) std::strncpy(alarm.sound, r.sound.c_str(), sizeof alarm.sound - 1);
    if (alarms_.Add(alarm) < 0) break;
  }
}

}  // namespace quotes
