// TAlarm: the price-alarm engine. At most 100 alarms, each with five limits
// (upper and lower price, last trade volume, volume, turnover or open
// interest), tested against every live quote the main window receives. A
// reached limit marks the alarm fired with the local time, queues its sound
// for the sound thread and tells the main window (UM_ALARM_FIRED unless the
// fired-alarm window shows, UM_RESUBSCRIBE always). The alarms and the two
// options live in the user's ALARM.SET, instruments named by market folder
// and code, so they survive a code-table rebuild through Save and Load.
// One engine per process (AlarmEngine), GUI thread only; the sound table is
// shared with the sound thread under the engine's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/EArray.h"
#include "core/ECriticalSection.h"
#include "market/MarketRecords.h"
#include "market/STKPTR.h"
#include "quotes/AlarmData.h"
#include "quotes/AlarmSounds.h"

namespace quotes {

inline constexpr UINT UM_ALARM_FIRED = 2530;
inline constexpr UINT UM_ALARM_RESUBSCRIBE = 2626;

class TAlarm {
 public:
  // Both options on, ALARM.SET loaded, the sound thread started. Without
  // room for the sound table no sound is ever queued (the user is told).
  explicit TAlarm(HWND frame = 0, std::unique_ptr<AlarmSoundOutput> output = PlatformSoundOutput());
  ~TAlarm();  // stops the sound thread, saves ALARM.SET
  TAlarm(const TAlarm&) = delete;
  TAlarm& operator=(const TAlarm&) = delete;

  std::uint8_t SoundOption = 1;
  std::uint8_t PopupOption = 1;

  int Count() const { return alarms_.GetCount(); }
  AlarmData& Item(int i) { return alarms_.GetData()[i]; }
  // Every change below is saved to ALARM.SET at once, so a crash loses none.
  // Appends a copy, armed (fired bits and time cleared); -1 when 100 exist.
  int Add(const AlarmData& record);
  // Appends a copy as it is, fired state and all (an edit that was cancelled
  // puts its alarm back unchanged); -1 when 100 exist.
  int Restore(const AlarmData& record);
  // A confirmed edit: the alarm at `index` is taken out and the edited copy
  // appended armed, in one save, so the file never lacks the alarm. Without
  // an alarm at `index` the copy is only appended. The copy's index, or -1.
  int Replace(int index, const AlarmData& record);
  // The index of the alarm equal to `record` (instrument, limits, sound),
  // looked for at `hint` first; -1 when there is none.
  int Find(const AlarmData& record, int hint) const;
  // False for an index out of range or a non-zero reserved flag.
  bool Remove(int index, int reserved = 0);
  void RemoveAll();
  // The two options, as the settings window's check boxes set them.
  void SetOptions(std::uint8_t sound, std::uint8_t popup);

  // The instrument's alarms against its quote; the number of alarms (0 for a
  // quote without a last price).
  int CheckQuote(std::uint32_t instrument, const STKREAL& quote);
  void OnTimer() {}
  // A new trading day: every alarm armed again.
  void ClearFiredStates();
  // The instruments of the armed alarms (the live subscription takes them).
  std::vector<STKMS> ArmedInstruments() const;

  // False when the file could not be replaced; the failure is reported as
  // every failed save of a user file is (platform/files/SaveFailures.h).
  bool Save();
  void Load();
  static std::string FilePath();

  // "中止声音": every pending sound dropped; one that plays ends normally.
  void StopSounds();
  // Posts UM_RESUBSCRIBE to the main window: the armed alarms changed.
  void Resubscribe() const;

  // The sound table under its lock, and the thread (tests).
  AlarmSoundTable* Sounds() { return sounds_.get(); }
  ECriticalSection& SoundLock() { return lock_; }
  bool SoundThreadRunning() const { return thread_ && thread_->Running(); }

 private:
  void QueueSound(const char* path);

  HWND frame_;
  EArray<AlarmData> alarms_{kMaxAlarms};
  ECriticalSection lock_;
  std::unique_ptr<AlarmSoundOutput> output_;
  std::unique_ptr<AlarmSoundTable> sounds_;
  std::unique_ptr<AlarmSoundThread> thread_;
};

// The process's engine: null until the main window creates it.
extern TAlarm* AlarmEngine;

// A file's firing bit as the fired-alarm window names it: the lowest bit set.
const char* AlarmReasonText(std::uint32_t fired);
// The name record of an instrument; null when the market has none for it.
const STKNAME* AlarmNameRecord(const STKPTR& instrument);
// The live quote of an instrument; null when there is none.
const STKREAL* AlarmQuoteRecord(const STKPTR& instrument);

}  // namespace quotes
