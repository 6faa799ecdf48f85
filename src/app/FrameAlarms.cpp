/*
 * Owns the life of the one global alarm engine and ties the alarm windows to the main window
 * through two hooks. Create makes the engine and sets the hooks, and Destroy undoes both. The
 * methods that forward to the engine test its pointer first, so they do nothing before Create or
 * after Destroy.
 */
#include "app/FrameAlarms.h"

#include <cstring>

#include "pages/TMultiViewChild.h"
#include "pages/ViewRequest.h"
#include "platform/windows/Window.h"
#include "quotes/AlarmEngine.h"
#include "quotes/AlarmWindows.h"
#include "quotes/QuoteViewHost.h"

namespace app {
// The trend chart of a fired alarm's instrument: the frame's view request,
// which shows it in the page's linked views or in the active pane (and
// follows the tick-chart preference there).
void FrameAlarms::OpenTrend(const STKPTR& instrument) {
  ViewRequest request;
  // Both the resolver function and its result may be null; the request then carries only the view
  // kind and the instrument.
  if (PageResolver* resolver = resolver_ ? resolver_() : nullptr)
    InitViewAttributes(VIEW_TREND, &request.attr, *resolver);
  else
    request.attr.kind = VIEW_TREND;
  CopyStk(&request.attr.instrument, instrument);
  QuoteHost().OpenView(request);
}

// The hooks capture this object, so they must not outlive it.
FrameAlarms::~FrameAlarms() { Destroy(); }

void FrameAlarms::Create(HWND frame) {
  frame_ = frame;
  // An engine that already exists is kept, while the hooks are set again on each call.
  if (quotes::AlarmEngine == nullptr) quotes::AlarmEngine = new quotes::TAlarm(frame);
  quotes::AlarmHooks().openTrend = [this](const STKPTR& s) { OpenTrend(s); };
  quotes::AlarmHooks().showSettings = [this] { ShowSettings(); };
}

void FrameAlarms::Destroy() {
  // The windows close while the engine still exists. A second call, such as the destructor's after
  // an explicit Destroy, finds a null engine, and deleting null does nothing.
  quotes::CloseAlarmWindows();
  delete quotes::AlarmEngine;
  quotes::AlarmEngine = nullptr;
  quotes::AlarmHooks() = {};
}

bool FrameAlarms::Exists() { return quotes::AlarmEngine != nullptr; }

std::vector<STKMS> FrameAlarms::UnfiredAlarmInstruments() {
  return quotes::AlarmEngine ? quotes::AlarmEngine->ArmedInstruments() : std::vector<STKMS>{};
}

void FrameAlarms::CheckQuote(const STKPTR& instrument, const STKREAL& quote) {
  if (quotes::AlarmEngine) quotes::AlarmEngine->CheckQuote(instrument.Value(), quote);
}

void FrameAlarms::ClearFiredStates() {
  if (quotes::AlarmEngine) quotes::AlarmEngine->ClearFiredStates();
}

void FrameAlarms::Save() {
  if (quotes::AlarmEngine) quotes::AlarmEngine->Save();
}

void FrameAlarms::Load() {
  if (quotes::AlarmEngine) quotes::AlarmEngine->Load();
}

void FrameAlarms::OnTimer() {
  if (quotes::AlarmEngine) quotes::AlarmEngine->OnTimer();
}

void FrameAlarms::ShowFired() { quotes::OnAlarmFired(); }

void FrameAlarms::ShowSettings() { quotes::ShowAlarmSettings(nullptr); }

void FrameAlarms::ShowList() { quotes::ShowFiredAlarms(); }

}  // namespace app
