// Held keys. X repeats a held key as a release and a press of the same key
// at the same moment; the toolkit marks such a press as a repeat only when
// it sees both in time, so some repeats arrive as plain presses. This is the
// one place that tells a repeat from a press, for everything that acts on a
// key: one physical press, one action. GUI thread only.
#pragma once

#include <functional>

class QKeyEvent;
class QObject;

namespace platform {

// Whether a key press is a held key's repeat: marked so by the toolkit, or a
// press within a millisecond of its own key's release (no hand presses a key
// again that fast).
bool IsHeldKeyRepeat(const QKeyEvent& press);

// Installs the application-wide guard that notes every key release and keeps
// a held key's repeats of Space, Enter and Return from pressing a button
// again: a focused button, or the default button of a modal dialog.
void InstallKeyRepeatGuard();

// Hands a key release on to `deliver` only when it ends a physical press, so
// that a held key gives repeated presses and one release, as the forms expect.
// A release the toolkit marks as a repeat is dropped. Any other release is
// held back until the events that came with it are handled: a press of the
// same key at the same moment shows it was a repeat and drops it; any other
// key event, or a short wait, hands it on first, so keys keep their order.
// Nothing is handed on once `receiver` is gone. Installs the guard above.
void DeliverKeyRelease(QObject* receiver, const QKeyEvent& release, std::function<void(QKeyEvent&)> deliver);

// Hands on at once every release still waiting for its repeat's press, as
// the end of its wait would: a test's quiet point after the last key.
void HandOnHeldKeyReleases();

}  // namespace platform
