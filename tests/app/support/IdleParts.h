// A trading side and an alarm engine that hold nothing and do nothing, for
// the frames of tests about other things: the frame's own (the trading panel
// with its session, the alarm engine with its windows) stay out of them.
#pragma once

#include "app/FrameNeighbours.h"
#include "app/TMFrame.h"

namespace apptest {

class IdleTrade : public app::TradeSide {};
class IdleAlarms : public app::AlarmSide {};

// The frame's trading side and alarm engine left idle where the parts name none.
struct IdleParts {
  IdleTrade trade;
  IdleAlarms alarms;
  void Fill(app::FrameParts& parts) {
    if (parts.trade == nullptr) parts.trade = &trade;
    if (parts.alarms == nullptr) parts.alarms = &alarms;
  }
};

}  // namespace apptest
