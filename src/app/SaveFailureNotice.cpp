/*
 * Gathers the paths of failed saves and reports them in one message box. The installed handler
 * calls Add(), which queues a path and posts a task, and that task runs Show(). List, lock and
 * alive flag sit in a shared Pending, so a task still queued when the notice is destroyed finds
 * valid memory.
 */
#include "app/SaveFailureNotice.h"

#include <QString>
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/files/SaveFailures.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WinMessages.h"

namespace app {

struct SaveFailureNotice::Pending {
  HWND owner = 0;
  std::mutex lock;
  std::vector<std::string> paths;  // in the order they failed, each once
  bool alive = true;

  void Add(const std::string& path, const std::shared_ptr<Pending>& self) {
    std::lock_guard<std::mutex> hold(lock);
    if (!alive || std::find(paths.begin(), paths.end(), path) != paths.end()) return;
    paths.push_back(path);
    // Only the step from empty to one path posts a task: failures of A, B and A again give one
    // task and two lines.
    if (paths.size() == 1) PostTask([self] { self->Show(); });
  }
  // Takes the list under the lock but opens the box after releasing it, so a save failing
  // meanwhile can still call Add(). If ShowNow() has emptied the list, the posted task shows
  // nothing.
  void Show() {
    std::vector<std::string> shown;
    {
      std::lock_guard<std::mutex> hold(lock);
      if (!alive) return;
      shown.swap(paths);
    }
    if (!shown.empty()) ::MessageBox(owner, Text(shown), "提示", MB_OK | MB_ICONWARNING);
  }
};

SaveFailureNotice::SaveFailureNotice(HWND owner) : pending_(std::make_shared<Pending>()) {
  pending_->owner = owner;
  std::weak_ptr<Pending> weak = pending_;
  platform::SetSaveFailureHandler([weak](const std::string& path) {
    if (std::shared_ptr<Pending> p = weak.lock()) p->Add(path, p);
  });
}

void SaveFailureNotice::ShowNow() { pending_->Show(); }

SaveFailureNotice::~SaveFailureNotice() {
  platform::SetSaveFailureHandler({});
  // A report already past the handler, or a task still queued, sees alive as false under this lock
  // and stops.
  std::lock_guard<std::mutex> hold(pending_->lock);
  pending_->alive = false;
}

std::string SaveFailureNotice::Text(const std::vector<std::string>& paths) {
  std::string text = "以下文件无法保存，刚才的修改在下次启动时将不再生效：\n";
  for (const std::string& path : paths) {
    // A name made from a block's name is GBK bytes; the rest of a path is
    // what the file system gave (UTF-8). The box takes UTF-8.
    const bool utf8 =
        QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())).toUtf8().toStdString() == path;
    // Bytes that are not UTF-8 do not survive the round trip through QString, so inequality marks
    // a GBK path.
    text += "    " + (utf8 ? path : platform::GbkToUtf8(path)) + "\n";
  }
  text += "请检查文件是否只读，或磁盘是否已满。  ";
  return text;
}

}  // namespace app
