// INI look-ups as the settings code makes them: one key near the end of a
// 500-key file, read again and again (the file is at rest, so the parsed
// copy is reused), and the parse itself for a file read the first time.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/files/FileApi.h"
#include "platform/files/SaveFile.h"
#include "platform/profile/IniDocument.h"
#include "platform/profile/Profile.h"

namespace {

std::string settingsText() {
  std::string text = "[Parameter]\r\n";
  for (int i = 1; i <= 500; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
  return text;
}

// A 500-key file in a fresh folder, last written an hour ago.
class SettingsFile {
 public:
  SettingsFile() {
    std::string folder = platform::GetTempFolder() + "kalo-bench-XXXXXX";
    if (::mkdtemp(folder.data())) folder_ = folder;
    path_ = folder_ + "/SETTING.INI";
    platform::SaveFileContents(path_, settingsText());
    platform::SetFileLastWriteUtcMs(path_, (static_cast<std::int64_t>(::time(nullptr)) - 3600) * 1000);
  }
  ~SettingsFile() {
    ::unlink(path_.c_str());
    ::rmdir(folder_.c_str());
  }
  const char* path() const { return path_.c_str(); }

 private:
  std::string folder_;
  std::string path_;
};

void BM_GetPrivateProfileString500(benchmark::State& state) {
  SettingsFile file;
  char out[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetPrivateProfileString("parameter", "KEY490", "", out, sizeof out, file.path()));
  }
}
BENCHMARK(BM_GetPrivateProfileString500);

void BM_GetPrivateProfileInt500(benchmark::State& state) {
  SettingsFile file;
  for (auto _ : state) benchmark::DoNotOptimize(GetPrivateProfileInt("Parameter", "Key490", 0, file.path()));
}
BENCHMARK(BM_GetPrivateProfileInt500);

void BM_IniParse500(benchmark::State& state) {
  const std::string text = settingsText();
  for (auto _ : state) {
    platform::IniDocument document(text);
    benchmark::DoNotOptimize(document.value("Parameter", "Key490"));
  }
}
BENCHMARK(BM_IniParse500);

}  // namespace

namespace {

// A folder like a market's day-bar folder: 2000 files. Looking up a name in
// another case, and a name that does not exist (what every existence check
// before a download does), both need the folder's names.
class BarFolder {
 public:
  BarFolder() {
    std::string folder = platform::GetTempFolder() + "kalo-bench-XXXXXX";
    if (::mkdtemp(folder.data())) folder_ = folder;
    for (int i = 0; i < kFiles; ++i)
      platform::CloseFileHandle(
          platform::OpenFile(name(i), platform::kFileWrite, platform::OpenDisposition::kCreateNew));
    // At rest, as a market folder is between downloads.
    platform::SetFileLastWriteUtcMs(folder_, (static_cast<std::int64_t>(::time(nullptr)) - 3600) * 1000);
  }
  ~BarFolder() {
    for (int i = 0; i < kFiles; ++i) ::unlink(name(i).c_str());
    ::rmdir(folder_.c_str());
  }
  std::string name(int i) const { return folder_ + "/" + std::to_string(600000 + i) + ".DA1"; }
  const std::string& folder() const { return folder_; }

 private:
  static constexpr int kFiles = 2000;
  std::string folder_;
};

void BM_ResolveOtherCase2000(benchmark::State& state) {
  BarFolder folder;
  const std::string path = folder.folder() + "\\601999.da1";
  for (auto _ : state) benchmark::DoNotOptimize(platform::ResolvePath(path));
}
BENCHMARK(BM_ResolveOtherCase2000);

void BM_FileExistsMissing2000(benchmark::State& state) {
  BarFolder folder;
  const std::string path = folder.folder() + "\\999999.DA1";
  for (auto _ : state) benchmark::DoNotOptimize(platform::FileExists(path));
}
BENCHMARK(BM_FileExistsMissing2000);

}  // namespace

namespace {

// Erasing a section of 50,000 lines from a document (the in-memory edit a
// section erase makes before its one file replace).
void BM_IniEraseSection50000(benchmark::State& state) {
  std::string text = "[Keep]\r\na=1\r\n[Big]\r\n";
  for (int i = 0; i < 50000; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  text += "[Tail]\r\nz=2\r\n";
  const platform::IniDocument original(text);
  for (auto _ : state) {
    state.PauseTiming();
    platform::IniDocument document = original;
    state.ResumeTiming();
    benchmark::DoNotOptimize(document.eraseSection("Big"));
  }
}
BENCHMARK(BM_IniEraseSection50000)->Unit(benchmark::kMillisecond);

// 256 keys written to one file: one synced replace per key (anchor) against
// one batch in a single replace, side by side in the same run.
void BM_IniWrite256KeysOneByOne(benchmark::State& state) {
  SettingsFile file;
  int round = 0;
  for (auto _ : state) {
    const std::string value = std::to_string(++round);
    for (int i = 0; i < 256; ++i) {
      WritePrivateProfileString("Server", ("Host" + std::to_string(i)).c_str(), value.c_str(), file.path());
    }
  }
}
BENCHMARK(BM_IniWrite256KeysOneByOne)->Unit(benchmark::kMillisecond);

void BM_IniWrite256KeysBatch(benchmark::State& state) {
  SettingsFile file;
  int round = 0;
  for (auto _ : state) {
    const std::string value = std::to_string(++round);
    platform::ProfileBatch batch;
    for (int i = 0; i < 256; ++i) batch.write("Server", ("Host" + std::to_string(i)).c_str(), value.c_str());
    benchmark::DoNotOptimize(batch.commit(file.path()));
  }
}
BENCHMARK(BM_IniWrite256KeysBatch)->Unit(benchmark::kMillisecond);

}  // namespace
