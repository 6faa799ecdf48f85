/*
 * Starts the program in a fixed sequence: it moves to the program's own folder, proves that it can
 * be written, hands over to a waiting update, then starts the sockets, warns of low disk space,
 * deletes old logs, reads the build number and runs the main window. The probe, update and log
 * files are named relative to the working folder, so RunEntry changes folder before it calls the
 * helpers that touch them. A failed check shows a box and ends the run with 0, the same value a
 * normal end gives.
 */
#include "app/EntryPoint.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>

#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/qt/QtApplication.h"
#include "platform/shell/BuildNumber.h"
#include "platform/shell/DialogHost.h"
#include "platform/shell/ShellHost.h"
#include "platform/sockets/WinSock.h"
#include "platform/windows/WinApi.h"

namespace app {

namespace {

// Stays 0 until ReadBuildNumber succeeds.
std::uint32_t g_buildNumber = 0;

constexpr UINT kErrorBox = MB_TOPMOST | MB_ICONERROR;
constexpr const char* kTitle = "卡洛星盘";
constexpr UINT kWarningBox = MB_TOPMOST | MB_ICONWARNING;
constexpr const char* kProbeFile = ".\\___wt___.dat";
constexpr const char* kSwapIn = ".\\swapin.exe";

void ErrorBox(const std::string& text) { ::MessageBox(0, text, "错误", kErrorBox); }

std::string Upper(std::string s) {
  // The cast to unsigned char matters: toupper is undefined for negative values, which bytes of
  // Chinese text have where char is signed.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int ReadBuildNumber() {
  const unsigned n = platform::BuildNumber();
  // Zero from the platform means failure; the stored number is then left as it was.
  if (n == 0) return 0;
  g_buildNumber = n;
  return 1;
}

std::uint32_t BuildNumber() { return g_buildNumber; }

bool ProbeProgramFolder() {
  // Creating a file is itself the test. With kCreateAlways, a probe file left by an interrupted
  // run is replaced and does not fail the check.
  platform::FileHandle fd =
      platform::OpenFile(kProbeFile, platform::kFileWrite, platform::OpenDisposition::kCreateAlways);
  if (fd == platform::kNoFile) return false;
  platform::CloseFileHandle(fd);
  platform::DeleteFilePath(kProbeFile);
  return true;
}

std::string WriteProbeFailureText() {
  return "由于以下原因，卡洛星盘无法正常运行:\r\n"
         "\r\n"
         "    * 您没有写入卡洛星盘安装目录的权限。\r\n"
         "\r\n"
         "解决问题的方法:\r\n"
         "\r\n"
         "    * 重新安装卡洛星盘，并将安装路径设置为“C:\\”、“D:\\”等根目录。\r\n";
}

std::string SwapInCommandLine(const std::string& programName) {
  if (programName.empty()) return kSwapIn;
  return std::string(kSwapIn) + " -start:" + programName;
}

bool HandOffPendingUpdate(const std::string& programName) {
  // The default of 0 makes a missing file or key count as no update.
  if (mkt::ProfileInt(".\\update\\update.ini", "Update", "Result", 0) != 1) return false;
  if (!platform::FileExists(platform::MapProgramName(kSwapIn))) return false;
  // WinExec reports success with a value above 31. If the start fails, the result is false and the
  // current program carries on.
  return WinExec(SwapInCommandLine(programName).c_str(), 1) > 31;
}

std::string FreeSpaceWarning(const std::string& folder, std::uint64_t freeBytes) {
  // The limit itself is enough: 52,428,800 bytes free gives no warning, one byte less does.
  if (freeBytes >= kLowFreeSpaceBytes) return {};
  return folder.substr(0, 2) + "盘剩余空间小于50M，卡洛星盘可能无法正常运行。  ";
}

bool TradeLogDate(const std::string& name, CTime64* date) {
  const std::string upper = Upper(name);
  const std::size_t head = upper.find("TBINTERB2C");
  if (head == std::string::npos) return false;
  const std::size_t tail = upper.find(".KLG", head + 10);
  if (tail == std::string::npos) return false;
  std::uint32_t n = 0;
  // The prefix is ten characters long, so the digits begin at head + 10, and reading stops at the
  // first character that is not a digit. "TBInterB2C20240305.klg" gives n = 20240305: year n /
  // 10000 = 2024, month 305 / 100 = 3, day 5.
  for (std::size_t i = head + 10; i < tail && std::isdigit(static_cast<unsigned char>(upper[i])); ++i) {
    n = n * 10 + static_cast<std::uint32_t>(upper[i] - '0');
  }
  // A year beyond what the packed date holds is kept as the latest year it can hold.
  *date = CTime64(std::min<std::uint32_t>(n / 10000, 4095), n % 10000 / 100, n % 100);
  return true;
}

int PurgeOldTradeLogs(const CTime64& today) {
  int removed = 0;
  for (const platform::DirEntry& e : platform::ListDirectory(".\\TBInterB2C*.klg")) {
    if (e.isDirectory) continue;
    CTime64 date;
    if (!TradeLogDate(e.name, &date)) continue;
    // The date is moved to the log's last day of grace. A log of 1 March moves to 31 March, is
    // still kept on that day, and goes from 1 April on.
    for (int i = 0; i < kTradeLogKeepDays; ++i) date.NextDay();
    if (date < today && platform::DeleteFilePath(".\\" + Upper(e.name))) ++removed;
  }
  return removed;
}

CTime64 MarketToday() {
  SYSTEMTIME st{};
  GetLocalTime(&st);  // the market's time
  // The time of day is dropped, so logs are compared by whole days.
  return CTime64(st.wYear, st.wMonth, st.wDay);
}

int RunEntry(const EntryEnvironment& env) {
  // A path of 1023 characters passes, one of 1024 is refused.
  if (env.programFile.empty() || env.programFile.size() >= 1024) {
    ErrorBox("卡洛星盘安装路径太深，无法正常运行。  ");
    return 0;
  }
  const std::size_t cut = env.programFile.find_last_of("\\/");
  std::string programName;
  if (cut != std::string::npos) {
    programName = env.programFile.substr(cut + 1);
    // For a program directly under the root, cut is 0 and the folder would be an empty string;
    // keeping one character gives the root itself.
    if (::chdir(env.programFile.substr(0, cut == 0 ? 1 : cut).c_str()) != 0) {
      // The folder stays as it was; the write probe below tells.
    }
  }
  if (!ProbeProgramFolder()) {
    ErrorBox(WriteProbeFailureText());
    return 0;
  }
  // Done before the sockets start, so this return has nothing to shut down.
  if (HandOffPendingUpdate(programName)) return 0;

  WSADATA_WS data{};
  // 0x0202 asks for Winsock version 2.2.
  if (winsock::WSAStartup(0x0202, &data) != 0) {
    ErrorBox("网络初始化失败，卡洛星盘无法运行。  ");
    return 0;
  }
  for (const std::string& folder : {std::string(".\\"), Settings().userFolder}) {
    std::uint64_t freeBytes = 0;
    const bool known =
        env.freeSpace ? env.freeSpace(folder, &freeBytes) : platform::GetFreeDiskBytes(folder, &freeBytes);
    // Free space that cannot be found out gives no warning, and a warning does not stop the start.
    if (!known) continue;
    const std::string warning = FreeSpaceWarning(folder, freeBytes);
    if (!warning.empty()) ::MessageBox(0, warning, "警告", kWarningBox);
  }
  PurgeOldTradeLogs(MarketToday());
  if (!ReadBuildNumber()) {
    ErrorBox("文件版本信息获取失败，卡洛星盘无法运行 ");
    return 0;
  }
  // One guard over the main window's life: an exception that leaves its
  // creation or its loop is shown, and the program ends.
  try {
    platform::SetApplicationTitle(kTitle);
    platform::SetApplicationIcon(".\\kaloico.ico");  // a missing or unreadable icon leaves Qt's own
    if (env.runMainWindow) env.runMainWindow();
  } catch (const std::exception& e) {
    ::MessageBox(0, e.what(), kTitle, kErrorBox);
  }
  return 0;
}

}  // namespace app
