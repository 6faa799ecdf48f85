// The alarm sounds: a table of 20 sound slots and three queues of 20
// entries, and the thread that plays them. A queued sound takes a free slot
// (its count set to 3) and one entry in each queue, so it is heard once in
// each pass over the queues. The table is shared by the GUI thread (queueing,
// stopping) and the sound thread (taking), always under one lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/ECriticalSection.h"
#include "quotes/AlarmData.h"

namespace quotes {

// The beep's marker in the queues, and the default sound.
inline constexpr char kAlarmBeep[] = "BEP";
inline constexpr char kAlarmDefaultSound[] = ".\\alarm.wav";
inline constexpr int kAlarmBeepHz = 597;
inline constexpr int kAlarmBeepMs = 500;

// The slots and queues; the caller holds the lock.
class AlarmSoundTable {
 public:
  static constexpr int kSlots = 20;
  static constexpr int kQueues = 3;
  static constexpr int kQueueLength = 20;

  // Takes the first free slot (none: the sound is dropped) and appends it to
  // every queue that has room. False when dropped.
  bool Queue(const char* path);
  // The head of the first non-empty queue (queue 0 first), the queue moved
  // forward; false when every queue is empty.
  bool Take(std::string* path);
  // Empties every slot and queue ("中止声音").
  void Clear();
  bool Empty() const;

 private:
  struct Slot {
    int count = 0;  // pending plays; free below 1
    char path[kAlarmSoundPathSize] = {};
  };
  Slot slots_[kSlots];
  Slot* queues_[kQueues][kQueueLength] = {};
};

// How the thread sounds: a beep, or a wave file. Play returns the time to
// wait before the next sound (the file's length); both run on the sound
// thread and must not block. Cancel stops what plays (any thread).
class AlarmSoundOutput {
 public:
  virtual ~AlarmSoundOutput() = default;
  virtual void Beep(int hz, int ms) = 0;
  virtual int Play(const std::string& path) = 0;
  virtual void Cancel() = 0;
};

// The platform's sound service, reached on the GUI thread: the sound thread
// hands each sound over as a posted task and waits the sound's length
// itself, so stopping it never waits for a device.
std::unique_ptr<AlarmSoundOutput> PlatformSoundOutput();

// The sound thread: one second after its start, and then whenever a sound is
// queued or a second passed, it takes the next sound from the table and
// sounds it (an empty path waits a second; a wave file at least 500 ms).
// Stop() wakes it from any wait, cancels the sound and joins it.
class AlarmSoundThread {
 public:
  AlarmSoundThread(AlarmSoundTable& table, ECriticalSection& lock, AlarmSoundOutput& output);
  ~AlarmSoundThread() { Stop(); }
  void Start();  // nothing while it runs
  void Stop();
  // A sound was queued: no need to wait out the second.
  void Wake();
  bool Running() const { return thread_.joinable(); }

 private:
  void Run();
  // Waits up to ms; false when the thread is to stop.
  bool Wait(int ms, bool wakeable);

  AlarmSoundTable& table_;
  ECriticalSection& lock_;
  AlarmSoundOutput& output_;
  std::atomic<bool> run_{false};
  std::mutex waitLock_;
  std::condition_variable wake_;
  bool woken_ = false;
  std::thread thread_;
};

}  // namespace quotes
