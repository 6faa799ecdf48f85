// The start-up sequence of the settings object.
#include "market/TUtilData.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "market/CacheFile.h"
#include "market/IStartupHooks.h"
#include "market/ProfileAccess.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"
#include "platform/files/FileApi.h"
#include "platform/files/SaveFile.h"
#include "platform/profile/Profile.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"

namespace {

// These relative paths are meant to be resolved from the program's own folder, so
// SettleWorkingFolder has to run before they are used.
constexpr const char* kUserPathIni = "..\\CFG\\UserPath.INI";
constexpr const char* kInstallSetting = "..\\cfg\\Setting.ini";
constexpr const char* kDefaultPage = "..\\cfg\\vxpage0.ppg";
constexpr std::size_t kStartPageBytes = 260;
constexpr std::size_t kMaxUserFolder = 259;

bool EndsWithSeparator(const std::string& s) { return !s.empty() && (s.back() == '\\' || s.back() == '/'); }

// Creates the folder and proves it can be written with a probe file.
bool IsWritableFolder(const std::string& folder) {
  mkt::CreateDirectories(folder);
  // The name is appended directly, so the folder must already end with a separator.
  std::string probe = folder + "___wt___.dat";
  platform::FileHandle fd = platform::OpenFile(probe, platform::kFileWrite, platform::OpenDisposition::kCreateAlways);
  if (fd == platform::kNoFile) return false;
  platform::CloseFileHandle(fd);
  platform::DeleteFilePath(probe);
  return true;
}

// The last component of a folder with its leading separator: "\zhang".
std::string LastComponent(std::string folder) {
  while (EndsWithSeparator(folder)) folder.pop_back();
  // Trailing separators are gone by now, otherwise the last component would come out empty. A name
  // with no separator at all is used whole.
  std::size_t cut = folder.find_last_of("\\/");
  return cut == std::string::npos ? "\\" + folder : "\\" + folder.substr(cut + 1);
}

std::string AppDataFolder() { return platform::GetAppDataFolder(true); }

// The folder fits the 259-character setting with its final "\".
std::string Bounded(std::string folder) {
  // A 300-character folder is cut to 258, and the separator brings it to exactly 259.
  if (folder.size() > kMaxUserFolder) {
    folder.resize(kMaxUserFolder - 1);
    folder += "\\";
  }
  return folder;
}

}  // namespace

// The four characters of the section name take two bytes each in GBK, so the lines add up to 12 +
// 11 + 2 + 12 = 37 bytes.
std::string EmptyBlocksIni() { return "[FileInfo]\r\nVersion=1\r\n\r\n[" + platform::GBK("我的板块") + "]\r\n"; }

TUtilData& UtilData() {
  static TUtilData data(TUtilData::ModuleFileName());
  return data;
}

std::string TUtilData::ModuleFileName() {
  std::vector<char> buffer(1025, '\0');
  // readlink writes no terminator, so the string is built from the returned length. A failure
  // returns -1 and yields an empty name, which makes SettleWorkingFolder leave the folder as it
  // is.
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

TUtilData::TUtilData(const std::string& programFile) {
  // The order matters: the working folder anchors the relative paths, the user folder must be
  // known before UserFile is used, and the default files have to be in place before
  // LoadUserSettings reads them.
  SettleWorkingFolder(programFile);
  // Sockets need no start-up here; the entry point checks the network itself.
  if (StartupHooks()) StartupHooks()->StartClockCheck();
  SettleUserFolder();
  RemoveStaleSaveFiles();
  CopyDefaultFiles();
  RepairStartPage();
  InitCurrentTime();
  LoadUserSettings();
  LoadHolidays();
  LoadGlobalOptions();
}

TUtilData::~TUtilData() { FreeBarBuffer(); }

void TUtilData::SettleWorkingFolder(const std::string& programFile) {
  std::size_t cut = programFile.find_last_of("\\/");
  if (cut == std::string::npos) return;
  // Keeps the separator when it is the first character: "/app" gives "/", not an empty folder,
  // while "/opt/bin/app" gives "/opt/bin".
  std::string folder = programFile.substr(0, cut == 0 ? 1 : cut);
  if (::chdir(platform::ResolvePath(folder).c_str()) != 0) return;  // left unchanged
}

// A configured folder is kept if it can be written. Otherwise its last component is moved under
// the application data folder and the result is written back, so the next start reads the
// replacement. With D:\zhang unwritable and application data in P, the folder becomes
// P\kalo\zhang\. With nothing configured, the default is used and the ini file is left alone.
void TUtilData::SettleUserFolder() {
  std::string configured = mkt::ProfileString(kUserPathIni, "Path", "UserPath", "", 258);
  std::string folder;
  if (!configured.empty()) {
    // UserFile joins folder and name by plain concatenation, so the separator is added here. The
    // 258-character read limit leaves room for it within 259.
    folder = EndsWithSeparator(configured) ? configured : configured + "\\";
    if (!IsWritableFolder(folder)) {
      std::string app = AppDataFolder();
      std::string component = LastComponent(folder);
      folder = Bounded(app.empty() ? "..\\cfg\\user" + component + "\\" : app + "\\kalo" + component + "\\");
      mkt::CreateDirectories(folder);
      mkt::WriteProfileString(kUserPathIni, "Path", "UserPath", folder);
    }
  } else {
    std::string app = AppDataFolder();
    folder = Bounded(app.empty() ? "..\\cfg\\user\\" : app + "\\kalo\\");
    mkt::CreateDirectories(folder);
  }
  Settings().userFolder = folder;
}

// Saves killed half-way (a crash, a kill at shutdown) leave their temporary
// files beside the files the program saves; those of runs that are gone go.
void TUtilData::RemoveStaleSaveFiles() {
  for (const std::string& folder : {std::string("..\\cfg"), std::string("..\\data"), Settings().userFolder}) {
    platform::RemoveStaleSaveFiles(folder);
  }
}

void TUtilData::CopyDefaultFiles() {
  // Only a missing file is copied, so the user's own settings survive later starts.
  if (!platform::FileExists(UserFile("Setting.ini"))) mkt::CopyFilePath(kInstallSetting, UserFile("Setting.ini"));
  // Runs after the copy: a freshly copied file already holds the installed tables, so only an
  // older user file gains any.
  UpgradeColumnTables();
  for (const char* name : {"clrfont.ini", "defui.ini"}) {
    if (!platform::FileExists(UserFile(name))) mkt::CopyFilePath(std::string("..\\CFG\\") + name, UserFile(name));
  }
  if (!platform::FileExists(UserFile("blocks.ini"))) {
    std::string blocks = EmptyBlocksIni();
    mkt::SaveWholeFile(UserFile("blocks.ini"), blocks.data(), blocks.size());
  }
}

// Up to 32 tables of six keys: written in one replace of the file, not one
// synced replace per key.
void TUtilData::UpgradeColumnTables() {
  std::string user = UserFile("Setting.ini");
  platform::ProfileBatch batch;
  for (int n = 1; n <= 32; ++n) {
    std::string section = "TableDef" + std::to_string(n);
    // A version of 0 or a missing key means the installation offers no such table. The next test
    // keeps any table the user already has, whatever its version, so the two versions are never
    // compared with each other.
    if (mkt::ProfileInt(kInstallSetting, section, "ver", 0) == 0) continue;
    if (mkt::ProfileInt(user, section, "ver", 0) != 0) continue;
    for (const char* key : {"Name", "ver", "Count", "Id", "ColWidth", "FixedCol"}) {
      std::string value = mkt::ProfileString(kInstallSetting, section, key, "", 1023);
      // Empty values are left out, so such a key is not added to the user file.
      if (!value.empty()) batch.write(section, key, value.c_str());
    }
  }
  if (!batch.empty()) batch.commit(user.c_str());
}

void TUtilData::RepairStartPage() {
  std::vector<std::uint8_t> bytes = mkt::ReadWholeFile(UserFile("LP3.DAT"));
  // Brings whatever was read to exactly 260 bytes, zero-padded or cut, so the bounded scan below
  // stays inside the buffer.
  bytes.resize(kStartPageBytes, 0);
  std::string page(reinterpret_cast<const char*>(bytes.data()),
                   strnlen(reinterpret_cast<const char*>(bytes.data()), kStartPageBytes));
  // An empty name or a page that no longer exists is replaced by the default page, stored in a
  // zeroed 260-byte record so that the name is NUL-terminated.
  if (page.empty() || !platform::FileExists(page)) {
    std::vector<std::uint8_t> fresh(kStartPageBytes, 0);
    std::memcpy(fresh.data(), kDefaultPage, std::strlen(kDefaultPage));
    mkt::SaveWholeFile(UserFile("LP3.DAT"), fresh.data(), fresh.size());
  }
  // Checked whichever page was chosen, so the message also appears when the user's own page is
  // present.
  if (!platform::FileExists(kDefaultPage)) {
    ::MessageBox(0, "文件 Vxpage0.ppg 不存在，页面无法正常显示。  ", "错误", MB_ICONERROR | MB_TOPMOST);
  }
}

void TUtilData::LoadGlobalOptions() {
  UtilSettings& s = Settings();
  s.f10Mode = mkt::ProfileInt(kInstallSetting, "Parameter", "F10Mode", 0);
  s.onlineSrvMode = mkt::ProfileInt(kInstallSetting, "Parameter", "OnlineSrvMode", 0);
  s.grabPriceMode = mkt::ProfileInt("..\\cfg\\Trading.ini", "Option", "GrapPriceMode", 0);
  // Any nonzero value becomes 1, and a missing key counts as 1.
  s.resortTrade = mkt::ProfileInt("..\\cfg\\NightTrade.ini", "Option", "ResortTrade", 1) != 0 ? 1 : 0;
  s.beginMinute = mkt::ProfileInt("..\\cfg\\NightTrade.ini", "Option", "BeginMinute", 1200);
}
