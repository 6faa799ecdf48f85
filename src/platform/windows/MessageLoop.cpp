#include "platform/windows/MessageLoop.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/clock/TimerTable.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/WindowRegistry.h"

namespace platform {
namespace {

struct LoopState {
  std::atomic<std::thread::id> guiThread{};
  std::atomic<LoopBackend*> backend{nullptr};
  // Sources are added from any thread (a socket selected on a worker thread)
  // while the GUI thread polls them: the list is only touched under its lock.
  std::mutex sourcesMu;
  std::vector<LoopSource*> sources;
  std::shared_ptr<const MessageHook> hook;  // shared, so a hook may replace itself while it runs
  int modalDepth = 0;
  unsigned char modalFlag = 0;
  unsigned char keyFilterPause = 0;
  std::uint64_t timerRound = 1;  // each ProcessPending call is one round for the timers
};

LoopState& state() {
  static LoopState* s = new LoopState;
  return *s;
}

bool isKeyMessage(UINT msg) { return msg >= WM_KEYFIRST && msg <= WM_KEYLAST; }
bool isMouseMessage(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST; }

bool runOneCall() {
  auto call = MessageQueue::Instance().TakeCall();
  if (!call) return false;
  // The caller is released even when the handler throws (the loop's outer
  // handler catches it); it then sees the call as not run.
  struct Release {
    MessageQueue::Call& call;
    bool ran = false;
    ~Release() { MessageQueue::Finish(call, ran); }
  } release{*call};
  call->fn();
  release.ran = true;
  return true;
}

bool runOneItem() {
  MessageQueue::Item item;
  if (!MessageQueue::Instance().TakeItem(item)) return false;
  if (item.task)
    (*item.task)();
  else
    DispatchQueuedMessage(item.msg);
  return true;
}

bool isSource(LoopSource* source) {
  auto& s = state();
  std::lock_guard lock(s.sourcesMu);
  return std::find(s.sources.begin(), s.sources.end(), source) != s.sources.end();
}

bool pollSources() {
  bool any = false;
  std::vector<LoopSource*> sources;  // a copy: a poll may add or remove sources
  {
    std::lock_guard lock(state().sourcesMu);
    sources = state().sources;
  }
  for (LoopSource* source : sources) {
    if (!isSource(source)) continue;  // removed meanwhile
    any = source->Poll() || any;
  }
  return any;
}

bool fireOneTimer(std::uint64_t round) {
  auto timer = TimerTable::Instance().TakeDue(MonotonicMs(), round);
  if (!timer) return false;
  if (timer->proc) {
    timer->proc(timer->hwnd, WM_TIMER, timer->id, GetTickCount());
  } else {
    MSG msg{timer->hwnd, WM_TIMER, timer->id, 0, GetTickCount(), POINT{0, 0}};
    DispatchQueuedMessage(msg);
  }
  return true;
}

bool paintOne() {
  const HWND hwnd = WindowRegistry::Instance().FirstDirty();
  if (hwnd == 0) return false;
  WindowRegistry::Instance().Paint(hwnd);
  return true;
}

bool step(std::uint64_t round) {
  return runOneCall() || runOneItem() || pollSources() || fireOneTimer(round) || paintOne();
}

}  // namespace

void BindGuiThread() { state().guiThread.store(std::this_thread::get_id()); }

bool IsGuiThread() { return state().guiThread.load() == std::this_thread::get_id(); }

void AssertGuiThread(const char* where) {
  // Nothing bound yet: the first thread that does GUI-thread work takes the role.
  std::thread::id none{};
  state().guiThread.compare_exchange_strong(none, std::this_thread::get_id());
  if (IsGuiThread()) return;
  std::fprintf(stderr, "%s called outside the GUI thread\n", where);
  assert(false && "GUI-thread function called from another thread");
}

std::mutex& backendMutex() {
  static auto* mu = new std::mutex;
  return *mu;
}

void SetLoopBackend(LoopBackend* backend) {
  std::lock_guard lock(backendMutex());
  state().backend.store(backend);
}

LoopBackend* CurrentLoopBackend() { return state().backend.load(); }

void WakeLoop() {
  std::lock_guard lock(backendMutex());
  if (LoopBackend* backend = state().backend.load()) backend->Wake();
}

void AddLoopSource(LoopSource* source) {
  std::lock_guard lock(state().sourcesMu);
  state().sources.push_back(source);
}

bool HasLoopSources() {
  std::lock_guard lock(state().sourcesMu);
  return !state().sources.empty();
}

void RemoveLoopSource(LoopSource* source) {
  std::lock_guard lock(state().sourcesMu);
  auto& v = state().sources;
  v.erase(std::remove(v.begin(), v.end(), source), v.end());
}

MessageHook SetMessageHook(MessageHook hook) {
  AssertGuiThread("SetMessageHook");
  MessageHook previous = state().hook ? *state().hook : MessageHook{};
  state().hook = hook ? std::make_shared<const MessageHook>(std::move(hook)) : nullptr;
  return previous;
}

void DispatchQueuedMessage(MSG& msg) {
  if (msg.hwnd != 0 && !WindowRegistry::Instance().IsAlive(msg.hwnd)) return;  // its window is gone
  if (isKeyMessage(msg.message)) KeyboardState::Instance().Track(msg.message, msg.wParam);
  if (isKeyMessage(msg.message) || isMouseMessage(msg.message)) NoteInput();
  if (std::shared_ptr<const MessageHook> hook = state().hook) {
    bool handled = false;
    (*hook)(msg, handled);
    if (handled) return;
  }
  if (msg.hwnd != 0) WindowRegistry::Instance().Deliver(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

bool ProcessOne() {
  AssertGuiThread("ProcessOne");
  return step(state().timerRound++);
}

bool RunOneCrossThreadCall() {
  AssertGuiThread("RunOneCrossThreadCall");
  return runOneCall();
}

int ProcessPending() {
  AssertGuiThread("ProcessPending");
  const std::uint64_t round = state().timerRound++;
  int handled = 0;
  while (step(round)) ++handled;
  return handled;
}

int RunModalLoop(const std::function<bool()>& done) {
  AssertGuiThread("RunModalLoop");
  // A nested loop: modal for the depth count, but it leaves the mouse where it is.
  ++state().modalDepth;
  struct Leave {
    ~Leave() { --state().modalDepth; }
  } leave;
  int result = 0;
  while (!done()) {
    if (ProcessOne()) continue;  // one at a time, so done() is seen as soon as it holds
    LoopBackend* backend = CurrentLoopBackend();
    if (backend == nullptr || !backend->WaitForWork()) {
      result = -1;
      break;
    }
  }
  MessageQueue::Instance().LeaveItems();  // posts it did not come to wake the loop underneath
  return result;
}

namespace {
void wakeOnly(HWND, UINT, std::uintptr_t, DWORD) {}
}  // namespace

void ProcessMessagesFor(std::uint32_t ms) {
  AssertGuiThread("ProcessMessagesFor");
  const std::uint64_t end = MonotonicMs() + ms;
  // A timer at the end makes the loop underneath wake up (or the fake clock move) then.
  const std::uintptr_t alarm = SetTimer(0, 0, ms, &wakeOnly);
  while (MonotonicMs() < end) {
    if (ProcessOne()) continue;
    LoopBackend* backend = CurrentLoopBackend();
    if (backend == nullptr || !backend->WaitForWork()) break;
  }
  KillTimer(0, alarm);
  MessageQueue::Instance().LeaveItems();
}

int ModalLoopDepth() { return state().modalDepth; }
ModalScope::ModalScope() {
  ++state().modalDepth;
  // The box, dialog, menu or drag takes the mouse: a press held elsewhere
  // never sees its release, so its capture ends here and its holder is told.
  MouseState::Instance().ReleaseCapture();
}
ModalScope::~ModalScope() { --state().modalDepth; }

unsigned char& ModalFlag() { return state().modalFlag; }
unsigned char& KeyFilterPause() { return state().keyFilterPause; }

void ResetMessageLoop() {
  MessageQueue::Instance().Clear();
  TimerTable::Instance().Clear();
  KeyboardState::Instance().Reset();
  MouseState::Instance().Reset();
  NoteInput();
  auto& s = state();
  {
    std::lock_guard lock(s.sourcesMu);
    s.sources.clear();
  }
  s.hook = nullptr;
  s.modalFlag = 0;
  s.keyFilterPause = 0;
}

}  // namespace platform

void PostTask(std::function<void()> task) { platform::MessageQueue::Instance().PostTask(std::move(task)); }
