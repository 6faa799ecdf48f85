/*
 * Keeps the alarm sounds waiting to be heard and plays them from a thread of their own. Queue puts
 * a pointer to one slot into each queue, and Take pops a pointer and lowers the slot's count,
 * which frees the slot at 0. The sound thread holds the shared lock only while it takes a path,
 * then gives the path to the output and waits out the sound. The platform output posts the playing
 * itself to the GUI thread.
 */
#include "quotes/AlarmSounds.h"

#include <algorithm>
#include <cstring>

#include "core/EAutoLock.h"
#include "platform/shell/ShellHost.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinMessages.h"

namespace quotes {

bool AlarmSoundTable::Queue(const char* path) {
  Slot* slot = nullptr;
  for (Slot& s : slots_) {
    if (s.count < 1) {
      slot = &s;
      break;
    }
  }
  if (slot == nullptr) return false;
  std::memset(slot->path, 0, sizeof slot->path);
  std::strncpy(slot->path, path, sizeof slot->path - 1);
  slot->count = kQueues;
  for (auto& queue : queues_) {
    // A free slot is in no queue, and a used one is at most once in each. With as many entries as
    // slots, there is room for the new pointer.
    for (Slot*& entry : queue) {
      if (entry == nullptr) {
        entry = slot;
        break;
      }
    }
  }
  return true;
}

// Queue 0 is drained before queue 1, so sounds A and B queued together are heard as A B A B A B.
bool AlarmSoundTable::Take(std::string* path) {
  for (auto& queue : queues_) {
    if (queue[0] == nullptr) continue;
    Slot* slot = queue[0];
    std::move(queue + 1, queue + kQueueLength, queue);
    queue[kQueueLength - 1] = nullptr;
    path->assign(slot->path, strnlen(slot->path, sizeof slot->path));
    --slot->count;
    return true;
  }
  return false;
}

void AlarmSoundTable::Clear() {
  for (Slot& s : slots_) s = Slot{};
  for (auto& queue : queues_) std::fill(std::begin(queue), std::end(queue), nullptr);
}

bool AlarmSoundTable::Empty() const {
  return std::all_of(std::begin(queues_), std::end(queues_), [](const auto& q) { return q[0] == nullptr; });
}

namespace {

// The longest a wave file holds the queue: a longer one still plays, the
// next sound simply does not wait for its end.
constexpr int kLongestWaitMs = 30'000;

class PlatformOutput final : public AlarmSoundOutput {
 public:
  void Beep(int hz, int ms) override {
    // The task holds its own reference to the flag, so it may run after the output object is gone.
    PostTask([alive = alive_, hz, ms] {
      if (!*alive) return;
      ::Beep(static_cast<DWORD>(hz), static_cast<DWORD>(ms));
    });
  }
  int Play(const std::string& path) override {
    const int length = std::min(platform::WaveDurationMs(path), kLongestWaitMs);
    PostTask([alive = alive_, path] {
      if (!*alive) return;
      PlaySoundA(path.c_str(), nullptr, SND_ASYNC | SND_FILENAME);
    });
    return length;
  }
  void Cancel() override {
    // Sounds handed over but not started yet are dropped; one that plays is
    // stopped on the GUI thread.
    *alive_ = false;
    PostTask([] { PlaySoundA(nullptr, nullptr, SND_PURGE); });
  }

 private:
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace

std::unique_ptr<AlarmSoundOutput> PlatformSoundOutput() { return std::make_unique<PlatformOutput>(); }

AlarmSoundThread::AlarmSoundThread(AlarmSoundTable& table, ECriticalSection& lock, AlarmSoundOutput& output)
    : table_(table), lock_(lock), output_(output) {}

void AlarmSoundThread::Start() {
  if (thread_.joinable()) return;
  run_ = true;
  thread_ = std::thread([this] { Run(); });
}

void AlarmSoundThread::Stop() {
  if (!thread_.joinable()) return;
  {
    // The flag changes under the lock that Wait holds while testing it, so the wake-up cannot fall
    // between the test and the sleep.
    std::lock_guard<std::mutex> hold(waitLock_);
    run_ = false;
  }
  wake_.notify_all();
  thread_.join();
  // After the join the thread can hand over no further sound, so the cancel covers them all.
  output_.Cancel();
}

void AlarmSoundThread::Wake() {
  {
    std::lock_guard<std::mutex> hold(waitLock_);
    woken_ = true;
  }
  wake_.notify_all();
}

bool AlarmSoundThread::Wait(int ms, bool wakeable) {
  std::unique_lock<std::mutex> hold(waitLock_);
  wake_.wait_for(hold, std::chrono::milliseconds(ms), [&] { return !run_ || (wakeable && woken_); });
  // A Wake during a sound's own wait does not cut the sound short. It stays noted until the next
  // idle wait.
  if (wakeable) woken_ = false;
  return run_;
}

void AlarmSoundThread::Run() {
  if (!Wait(1000, true)) return;
  while (run_) {
    std::string path;
    bool took = false;
    {
      EAutoLock hold(&lock_);
      took = table_.Take(&path);
    }
    if (!took) {
      if (!Wait(1000, true)) return;
      continue;
    }
    if (path.empty()) {
      if (!Wait(1000, false)) return;
    } else if (path == kAlarmBeep) {
      output_.Beep(kAlarmBeepHz, kAlarmBeepMs);
      if (!Wait(kAlarmBeepMs, false)) return;
    } else {
      const int length = output_.Play(path);
      if (!Wait(std::max(length, 500), false)) return;
    }
  }
}

}  // namespace quotes
