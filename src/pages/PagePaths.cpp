/*
 * Decides which page file a window opens and what a save may do to it, and keeps the start-page
 * record. Install and default pages are recognised in two steps: first by the spelling of the
 * path, then by the place the file system resolves it to. SetAsidePageFile is stricter, since it
 * renames: the file must exist and its real folder must be one of the two given. No state is kept
 * between calls.
 */
#include "pages/PagePaths.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/files/FileApi.h"
#include "platform/files/SaveFile.h"

namespace fs = std::filesystem;

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The folder as the file system sees it, or empty when it does not exist.
fs::path RealFolder(const std::string& folder) {
  std::error_code ec;
  fs::path p = fs::canonical(folder, ec);
  return ec ? fs::path() : p;
}

bool IsInstallPageName(std::string_view name) { return name.size() >= 6 && EqualNoCase(name.substr(0, 6), "vxpage"); }
bool IsDefaultPageFileName(std::string_view name) { return EqualNoCase(name, "Default.ppg"); }

// The path names, whatever its spelling ("/" or "\", "." and "..", letter
// case, links), a file in the install's page folder ..\cfg whose name passes
// the test.
bool InInstallPageFolder(std::string_view path, bool (*nameTest)(std::string_view)) {
  if (path.empty()) return false;
  std::error_code ec;
  // weakly_canonical accepts a file that does not exist yet, so a path about to be written can be
  // judged too. Name and folder are both taken after links are resolved, so a link elsewhere that
  // leads to an install page counts as that page.
  const fs::path file = fs::weakly_canonical(fs::path(platform::ResolvePath(path)), ec);
  if (ec || file.filename().empty() || !nameTest(file.filename().string())) return false;
  const fs::path install = RealFolder(platform::ResolvePath("..\\cfg"));
  return !install.empty() && file.parent_path() == install;
}

}  // namespace

std::string UserPagePath(std::string_view user_folder, int n) {
  return std::string(user_folder) + "vxpage" + std::to_string(n) + ".ppg";
}

bool IsInstallPagePath(std::string_view path) {
  constexpr std::string_view kInstallPages = "..\\cfg\\vxpage";
  // Adding to i instead of subtracting from path.size() keeps the unsigned sum from wrapping when
  // the path is shorter than the pattern; the loop then does not run.
  for (size_t i = 0; i + kInstallPages.size() <= path.size(); ++i)
    if (EqualNoCase(path.substr(i, kInstallPages.size()), kInstallPages)) return true;
  return InInstallPageFolder(path, IsInstallPageName);
}

bool IsProtectedPagePath(std::string_view path) {
  return path == kDefaultPageName || EqualNoCase(path, "..\\Cfg\\Default.ppg") || IsInstallPagePath(path) ||
         InInstallPageFolder(path, IsDefaultPageFileName);
}

bool IsPageFileName(std::string_view name) {
  if (EqualNoCase(name, "Default.ppg")) return true;
  if (name.size() < 11 || name.size() > 12 || name.substr(0, 6) != "vxpage" || name.substr(name.size() - 4) != ".ppg")
    return false;
  // The length check leaves one or two characters here: 11 - 10 = 1 for vxpage7.ppg, 12 - 10 = 2
  // for vxpage63.ppg. Refusing a leading zero below gives each slot a single spelling.
  const std::string_view digits = name.substr(6, name.size() - 10);
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (digits.size() == 2 && digits[0] == '0') return false;
  return n < kUserPageSlots;
}

bool SetAsidePageFile(const std::string& path, const std::string& user_folder, const std::string& system_folder) {
  std::error_code ec;
  const fs::path file(path);
  if (!IsPageFileName(file.filename().string())) return false;
  // Compare real folders: ".." or a link in the stored path cannot reach out.
  const fs::path folder = RealFolder(file.parent_path().empty() ? "." : file.parent_path().string());
  // A missing user or system folder also resolves to an empty path, so an empty folder must be
  // refused before the comparison below. is_symlink looks at the link itself while is_regular_file
  // follows it, hence both tests.
  if (folder.empty() || fs::is_symlink(file, ec) || !fs::is_regular_file(file, ec)) return false;
  const fs::path user = RealFolder(user_folder);
  const fs::path system = RealFolder(system_folder);
  if (folder != user && folder != system) return false;
  fs::path aside = folder / file.filename();
  aside += ".bad";
  fs::rename(folder / file.filename(), aside, ec);
  return !ec;
}

std::string ReadStartPage(const std::string& user_folder) {
  std::ifstream in(user_folder + "LP3.DAT", std::ios::binary);
  char record[kStartPageRecordSize] = {};
  if (!in.read(record, sizeof(record))) return {};
  // A record may fill all its bytes without a terminator, so the length search is bounded.
  return std::string(record, strnlen(record, sizeof(record)));
}

bool WriteStartPage(const std::string& user_folder, std::string_view page_path) {
  // The record needs room for a closing zero, so 259 bytes is the longest path accepted.
  if (page_path.size() >= kStartPageRecordSize) return false;
  std::string record(kStartPageRecordSize, '\0');
  std::memcpy(record.data(), page_path.data(), page_path.size());
  return platform::SaveFileContents(user_folder + "LP3.DAT", record);
}

PageSaveAction DecidePageSave(int mode, std::string_view page_path) {
  // Save as asks even when the current page is protected. Without a path a plain save asks too,
  // but auto-save does nothing, so it never prompts.
  if (mode == 1) return PageSaveAction::kAskName;
  if (page_path.empty()) return mode == 0 ? PageSaveAction::kAskName : PageSaveAction::kNothing;
  return IsProtectedPagePath(page_path) ? PageSaveAction::kNothing : PageSaveAction::kInPlace;
}

std::string ChoosePageToOpen(int page_mode, std::string_view page_path, std::string_view start_page) {
  if (page_mode == 1) return {};
  if (page_mode == 2) return kDefaultPageFile;
  const std::string_view chosen = !page_path.empty() ? page_path : start_page;
  if (chosen.empty() || chosen == kDefaultPageName) return kDefaultPageFile;
  return std::string(chosen);
}
