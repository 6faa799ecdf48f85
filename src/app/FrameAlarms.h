// The program's alarm side of the main window: the alarm engine and its
// windows (quotes/AlarmEngine.h, quotes/AlarmWindows.h) behind the frame's
// AlarmSide. The fired-alarm window opens trend charts through the frame's
// view request and its 设置 button runs the settings window. GUI thread only.
#pragma once

#include <functional>

#include "app/FrameNeighbours.h"

class PageResolver;

class QWidget;

namespace app {

class FrameAlarms : public AlarmSide {
 public:
  // The page's resolver gives a trend request its defaults (null: none).
  explicit FrameAlarms(std::function<PageResolver*()> resolver = {}) : resolver_(std::move(resolver)) {}
  ~FrameAlarms() override;

  void Create(HWND frame) override;
  void Destroy() override;
  bool Exists() override;
  std::vector<STKMS> UnfiredAlarmInstruments() override;
  void CheckQuote(const STKPTR& instrument, const STKREAL& quote) override;
  void ClearFiredStates() override;
  void Save() override;
  void Load() override;
  void OnTimer() override;
  void ShowFired() override;
  void ShowSettings() override;
  void ShowList() override;

 private:
  void OpenTrend(const STKPTR& instrument);

  std::function<PageResolver*()> resolver_;
  HWND frame_ = 0;
};

}  // namespace app
