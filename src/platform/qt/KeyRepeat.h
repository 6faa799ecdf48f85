// Held keys. X repeats a held key as a release and a press of the same key
// at the same moment; the toolkit marks such a press as a repeat only when
// it sees both in time, so some repeats arrive as plain presses. This is the
// one place that tells a repeat from a press, for everything that acts on a
// key: one physical press, one action. GUI thread only.
#pragma once

class QKeyEvent;

namespace platform {

// Whether a key press is a held key's repeat: marked so by the toolkit, or a
// press within a millisecond of its own key's release (no hand presses a key
// again that fast).
bool IsHeldKeyRepeat(const QKeyEvent& press);

// Installs the application-wide guard that notes every key release and keeps
// a held key's repeats of Space, Enter and Return from pressing a button
// again: a focused button, or the default button of a modal dialog.
void InstallKeyRepeatGuard();

}  // namespace platform
