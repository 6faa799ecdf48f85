// The production loop backend: Qt's event loop drains the core's queue and
// fires its timers. A post from any thread wakes the GUI thread with one Qt
// event (coalesced); one precise single-shot QTimer is armed for the earliest
// core timer. Qt's own nested loops (QDialog::exec, QMessageBox) keep
// draining, so posted messages, timers and cross-thread sends keep flowing
// while a modal dialog is up.
// Create and destroy on the GUI thread, after the QApplication.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>

#include "platform/windows/MessageLoop.h"

namespace platform {

class QtLoop final : public QObject, public LoopBackend {
 public:
  // Binds the calling thread as the GUI thread and installs itself.
  QtLoop();
  // Uninstalls; what is still queued is dropped and waiting senders get 0.
  ~QtLoop() override;

  void Wake() override;
  void TimersChanged() override;
  bool WaitForWork() override;

 protected:
  bool event(QEvent* e) override;

 private:
  void drain();
  std::atomic<bool> wakePending_{false};
  QTimer timer_;
};

}  // namespace platform
