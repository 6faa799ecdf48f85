#include "platform/qt/QtShellHost.h"

#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QSoundEffect>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "platform/shell/ToneWave.h"
#include "platform/windows/WinMessages.h"

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

namespace platform {
namespace {

constexpr int kMaxSyncSoundMs = 30'000;

}  // namespace

bool QtShellHost::StartProcess(const std::string& program, const std::vector<std::string>& args,
                               const std::string& workDir) {
  // A program given by its path that is not there would fail only after a
  // fork of the whole process (tens of milliseconds at start-up, where the
  // messenger is asked for and no install has one).
  if (program.find('/') != std::string::npos) {
    const QFileInfo file(QString::fromStdString(program));
    if (!file.isFile() || !file.isExecutable()) return false;
  }
  QStringList arguments;
  for (const std::string& arg : args) arguments << QString::fromStdString(arg);
  qint64 pid = 0;
  const bool started =
      QProcess::startDetached(QString::fromStdString(program), arguments, QString::fromStdString(workDir), &pid);
  if (started && pid > 0) started_.emplace(program, pid);
  return started;
}

void QtShellHost::QuitProgram(const std::string& program) {
  auto [first, last] = started_.equal_range(program);
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::canonical(program, ec);
  for (auto it = first; it != last; ++it) {
    // Only while the id still runs that program: a copy that has ended may
    // have left its id to another process.
    const std::filesystem::path running =
        std::filesystem::read_symlink("/proc/" + std::to_string(it->second) + "/exe", ec);
    if (!ec && !file.empty() && running == file) ::kill(static_cast<pid_t>(it->second), SIGTERM);
  }
  started_.erase(first, last);
}

bool QtShellHost::OpenUrl(const std::string& url) {
  const bool mail = IsMailAddress(url);
  if (!IsWebAddress(url) && !mail) return false;
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || (mail ? scheme != "mailto" : scheme != "http" && scheme != "https")) return false;
  return QDesktopServices::openUrl(parsed);
}

QtShellHost::QtShellHost() = default;
QtShellHost::~QtShellHost() = default;

bool QtShellHost::PlaySound(const std::string& file, DWORD flags) {
  if (file.empty() || (flags & SND_PURGE)) {
    if (sound_) sound_->stop();
    return true;
  }
  if (sound_ && sound_->isPlaying() && (flags & SND_NOSTOP)) return false;
  if (!IsWaveFile(file)) return false;
  if (!sound_) sound_ = std::make_unique<QSoundEffect>();
  sound_->stop();
  sound_->setSource(QUrl::fromLocalFile(QString::fromStdString(file)));
  sound_->setLoopCount((flags & SND_LOOP) ? QSoundEffect::Infinite : 1);
  sound_->play();
  if (!(flags & SND_ASYNC) && !(flags & SND_LOOP)) {
    // A synchronous sound returns when it has played; a device that never
    // plays it cannot hold the program longer than the bound.
    QEventLoop wait;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &wait, &QEventLoop::quit);
    QObject::connect(sound_.get(), &QSoundEffect::playingChanged, &wait, [&] {
      if (!sound_->isPlaying()) wait.quit();
    });
    bound.start(kMaxSyncSoundMs);
    wait.exec();
  }
  return sound_->status() != QSoundEffect::Error;
}

void QtShellHost::Beep(DWORD frequency, DWORD durationMs) {
  if (frequency == 0 || durationMs == 0) return;
  // The tone is a wave file of its own (one per pitch and length, kept for
  // the run): the desktop bell has neither pitch nor length, and may be off.
  if (!toneFolder_) toneFolder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/kalo-tones-XXXXXX");
  if (!toneFolder_->isValid()) return;
  const int hz = static_cast<int>(std::min<DWORD>(frequency, 0x7FFF));
  const int ms = static_cast<int>(std::min<DWORD>(durationMs, 10'000));
  const QString file = toneFolder_->filePath(QString("tone-%1-%2.wav").arg(hz).arg(ms));
  if (!QFileInfo::exists(file) && !WriteToneWave(file.toStdString(), {{hz, ms}})) return;
  if (!tone_) tone_ = std::make_unique<QSoundEffect>();
  tone_->stop();
  tone_->setSource(QUrl::fromLocalFile(file));
  tone_->play();
}

}  // namespace platform
