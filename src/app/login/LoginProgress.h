// The login dialog's progress strip: a bar as wide as the strip slides in
// from the left. Each step moves the bar back to one width before the last
// target and aims three quarters of the way to the new target; each tick of
// the 100 ms timer moves it one pixel right until its right edge reaches
// that stop point. Plain state, no widgets.
#pragma once

namespace app {

class LoginProgress {
 public:
  explicit LoginProgress(int width) : width_(width) { Reset(); }

  // The bar back at its start, left of the strip.
  void Reset() {
    left_ = -width_;
    target_ = 0;
    stop_ = 0;
  }
  // done of total parts are finished.
  void Step(int done, int total) {
    left_ = target_ - width_;
    const int next = total > 0 ? done * width_ / total : 0;
    stop_ = target_ + (next - target_) * 3 / 4;
    target_ = next;
  }
  // One timer tick; true when the bar moved.
  bool Tick() {
    if (left_ + width_ >= stop_) return false;
    ++left_;
    return true;
  }

  int Left() const { return left_; }
  int Width() const { return width_; }

 private:
  int width_;
  int left_ = 0;
  int target_ = 0;
  int stop_ = 0;
};

}  // namespace app
