// Sounds through Qt Multimedia on the offscreen platform: what reaches the
// players (their source, their own status), with no sound card needed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSoundEffect>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/qt/QtShellHost.h"
#include "platform/shell/ShellHost.h"
#include "platform/shell/ToneWave.h"
#include "platform/windows/WinMessages.h"

namespace {

using platform::testing::TempFolder;

void ensureApp() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "kalo_platform_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

std::string SourceOf(const QSoundEffect* player) {
  return player ? player->source().toLocalFile().toStdString() : std::string();
}

// Lets the player load its file; it ends Ready, or Error when the file
// cannot be decoded (or no device takes it).
QSoundEffect::Status Settled(const QSoundEffect* player) {
  QElapsedTimer waited;
  waited.start();
  while (player->status() == QSoundEffect::Loading && waited.elapsed() < 10'000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return player->status();
}

// The 16-bit samples of a tone wave (after its 44-byte header).
std::vector<std::int16_t> Samples(const std::vector<std::uint8_t>& wav) {
  std::vector<std::int16_t> out;
  for (std::size_t i = 44; i + 1 < wav.size(); i += 2)
    out.push_back(static_cast<std::int16_t>(wav[i] | (wav[i + 1] << 8)));
  return out;
}

// The pitch heard: rising zero crossings over the length.
double PitchHz(const std::vector<std::int16_t>& s) {
  int rising = 0;
  for (std::size_t i = 1; i < s.size(); ++i) rising += s[i - 1] < 0 && s[i] >= 0;
  return rising * double(platform::kToneSampleRate) / double(s.size());
}

TEST(QtSound, ToneWavesHaveTheirPitchAndLength) {
  struct Row {
    int hz, ms;
    double pitch;  // expected, 0 = silence
  };
  const Row rows[] = {{597, 500, 597}, {800, 100, 800}, {0, 200, 0}, {20, 100, 37}, {40000, 100, 11024}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.hz);
    const std::vector<std::uint8_t> wav = platform::ToneWave({{r.hz, r.ms}});
    ASSERT_EQ(wav.size(), 44u + std::size_t(r.ms) * platform::kToneSampleRate / 1000 * 2);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    const auto s = Samples(wav);
    if (r.pitch == 0) {
      EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](std::int16_t v) { return v == 0; }));
    } else {
      EXPECT_NEAR(PitchHz(s), r.pitch, r.pitch * 0.02 + 20);
      EXPECT_EQ(s.front(), 0);  // faded in: no click at the start
    }
  }
}

TEST(QtSound, TheBeepIsATonePlayedThroughQtMultimedia) {
  ensureApp();
  platform::QtShellHost shell;
  shell.Beep(597, 500);
  const QSoundEffect* tone = shell.TonePlayer();
  ASSERT_NE(tone, nullptr);
  const std::string file = SourceOf(tone);
  ASSERT_TRUE(platform::IsWaveFile(file)) << file;
  EXPECT_EQ(platform::WaveDurationMs(file), 500);
  // The player decodes the tone file (its status stays clear of Error).
  EXPECT_EQ(Settled(tone), QSoundEffect::Ready);

  // Another pitch is another tone; the file of a tone goes with the shell.
  shell.Beep(800, 100);
  const std::string other = SourceOf(shell.TonePlayer());
  EXPECT_NE(other, file);
  EXPECT_EQ(platform::WaveDurationMs(other), 100);
  // Qt loads sounds on a thread of its own: none is left loading at the end.
  EXPECT_EQ(Settled(shell.TonePlayer()), QSoundEffect::Ready);
  shell.Beep(0, 100);  // no pitch: nothing is played
  EXPECT_EQ(SourceOf(shell.TonePlayer()), other);
}

TEST(QtSound, AWaveFileReachesThePlayerAndAMissingOneIsRefused) {
  ensureApp();
  TempFolder folder;
  ASSERT_TRUE(platform::WriteToneWave(folder.path("ding.wav"), {{660, 120}}));
  platform::QtShellHost shell;
  EXPECT_FALSE(shell.PlaySound(folder.path("missing.wav"), SND_ASYNC | SND_FILENAME));
  EXPECT_EQ(SourceOf(shell.WavePlayer()), "");
  EXPECT_TRUE(shell.PlaySound(folder.path("ding.wav"), SND_ASYNC | SND_FILENAME));
  ASSERT_NE(shell.WavePlayer(), nullptr);
  EXPECT_EQ(SourceOf(shell.WavePlayer()), folder.path("ding.wav"));
  EXPECT_EQ(Settled(shell.WavePlayer()), QSoundEffect::Ready);
  // A missing file later leaves the player with what it had.
  EXPECT_FALSE(shell.PlaySound(folder.path("gone.wav"), SND_ASYNC | SND_FILENAME));
  EXPECT_EQ(SourceOf(shell.WavePlayer()), folder.path("ding.wav"));
}

TEST(QtSound, TheProgramFolderShipsTheDefaultAlarmSound) {
  ensureApp();
  // The build's install tree sits beside the test programs' folder.
  const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const std::string file = (bin.parent_path() / "dist" / "bin" / "alarm.wav").string();
  ASSERT_TRUE(platform::IsWaveFile(file)) << file;
  EXPECT_GT(platform::WaveDurationMs(file), 200);
  EXPECT_LT(platform::WaveDurationMs(file), 3000);
  platform::QtShellHost shell;
  EXPECT_TRUE(shell.PlaySound(file, SND_ASYNC | SND_FILENAME));
  EXPECT_EQ(Settled(shell.WavePlayer()), QSoundEffect::Ready);
}

}  // namespace
