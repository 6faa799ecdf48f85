// Keys typed while a modal dialog opens. The window system sends them to the
// window that had the keyboard until the window manager hands it to the new
// dialog, and Qt drops keys for a window a modal dialog blocks: a trader who
// types "600519" quickly would see the keyboard wizard get "6" alone. Such
// keys are held and sent again, in the order typed, to the window that has
// the keyboard once that window takes keys (as keys typed ahead reach the
// dialog on the desktop the system was made for). GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace platform {

// A key press or release as the window system delivered it.
struct HeldKey {
  std::array<std::uint8_t, 32> event{};
  std::uint64_t atMs = 0;
};

// The order of held and sent-again keys, apart from the window system.
class TypeAheadQueue {
 public:
  static constexpr std::size_t kMaxHeld = 256;
  static constexpr std::uint64_t kMaxAgeMs = 3000;  // older keys are typed for something else

  // A key arriving: `resent` when it is one of ours coming back, `blocked`
  // when its window is blocked by a modal dialog. True when it is held (not
  // to be handled now): keys for a blocked window, and every key behind held
  // or resent ones, so that none overtakes another.
  bool Arrive(const HeldKey& key, bool resent, bool blocked);
  // The held keys to send again now that a window that takes keys has the
  // keyboard; they are in flight until they come back.
  std::vector<HeldKey> TakeForResend(std::uint64_t nowMs);
  bool Holding() const { return !held_.empty(); }

 private:
  std::deque<HeldKey> held_;
  int inFlight_ = 0;
  std::uint64_t lastResendMs_ = 0;
};

// Installs the window-system filter that holds and resends such keys (X11 only).
void InstallTypeAhead();

}  // namespace platform
