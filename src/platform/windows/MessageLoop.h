// The GUI thread's loop: dispatching the queue, timers and paints, the
// application-wide pre-dispatch hook, nested modal loops and the seam to the
// event loop underneath (Qt in production, the test driver in tests).
// GUI thread only unless said otherwise.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinTypes.h"

namespace platform {

// What drives the loop underneath. Production: Qt's event loop. Tests: the fake loop.
class LoopBackend {
 public:
  virtual ~LoopBackend() = default;
  // Any thread: something was queued; make the GUI thread call ProcessPending soon.
  virtual void Wake() = 0;
  // GUI thread: the earliest timer changed (TimerTable::NextDueMs).
  virtual void TimersChanged() = 0;
  // GUI thread, inside a modal loop with nothing to do: block until work may
  // have arrived. False when nothing can ever arrive (the modal loop then gives up).
  virtual bool WaitForWork() = 0;
};

// Something the loop asks for work each round (the fake loop's socket poller).
class LoopSource {
 public:
  virtual ~LoopSource() = default;
  // Non-blocking; true when it queued or handled something.
  virtual bool Poll() = 0;
};

// The thread that owns windows. Bound by the backend or the test driver; the
// first GUI-thread call (AssertGuiThread) binds its thread when nothing did.
void BindGuiThread();
bool IsGuiThread();
// A broken invariant of our own code: fatal in debug builds.
void AssertGuiThread(const char* where);

// Installing or removing a backend waits for wake-ups in progress, so a
// worker never wakes a backend that is being destroyed.
void SetLoopBackend(LoopBackend* backend);  // null: none (posts just wait)
LoopBackend* CurrentLoopBackend();
// Any thread: wakes the installed backend, if any.
void WakeLoop();
// Any thread (a socket may be selected on a worker thread); the GUI thread
// polls the sources in its loop.
void AddLoopSource(LoopSource* source);
void RemoveLoopSource(LoopSource* source);
bool HasLoopSources();

// The application message hook: sees every queued message (posted messages,
// input, timers) before its window; setting handled stops it there.
using MessageHook = std::function<void(MSG& msg, bool& handled)>;
// Installs a hook and returns the previous one, so a caller can chain in front.
MessageHook SetMessageHook(MessageHook hook);

// Dispatches one queued message through the hook to its window (key state
// follows key messages first, as GetKeyState expects).
void DispatchQueuedMessage(MSG& msg);

// Handles everything that is due now: calls from other threads, posted
// messages and tasks in order, loop sources, due timers (each at most once per
// call), then paints. Returns how many things it handled.
int ProcessPending();
// One step of the above; false when nothing was due.
bool ProcessOne();
// Runs one call carried over from another thread (a cross-thread SendMessage,
// a window made for a worker); false when none waits. GUI thread, for code
// that waits for a worker which may itself be waiting for the GUI thread.
bool RunOneCrossThreadCall();

// Runs a nested loop that keeps dispatching messages, timers and cross-thread
// calls until done() is true. Returns 0, or -1 when the backend reports that
// nothing can ever arrive. Handlers called from here must be re-entrant.
int RunModalLoop(const std::function<bool()>& done);
// Keeps dispatching for ms milliseconds of the clock service and returns (a
// nested loop that is not modal: "wait, processing messages"). Under the test
// driver the fake clock moves to each timer and then to the end.
void ProcessMessagesFor(std::uint32_t ms);
// How many modal loops (including message boxes and modal dialogs) are running.
int ModalLoopDepth();
// RAII for the depth count, used by the dialog host around boxes and dialogs,
// popup menus and drags; each takes the mouse, so the capture is released.
class ModalScope {
 public:
  ModalScope();
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;
};

// The process-wide modal flag: one byte that the code showing a modal dialog
// of the main window sets and clears; hot keys stay silent while it is set.
unsigned char& ModalFlag();
// The key-filter pause flag: a view sets it while a text box or a web page of
// its own has the focus, so that the application's key filter (hot keys,
// function keys, system keys, the keyboard wizard) leaves the typed keys to
// that box; it clears it when the box loses the focus.
unsigned char& KeyFilterPause();

// Forgets queued work, hooks, sources and timers; test driver use.
void ResetMessageLoop();

}  // namespace platform

// Posts a task to run on the GUI thread in queue order. Any thread.
void PostTask(std::function<void()> task);

