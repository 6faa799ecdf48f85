// Page file names, the start-page record LP3.DAT, and what may be done to a
// page file found damaged. Paths in page records come from editable files, so
// nothing here removes or renames a file outside the two page folders.
#pragma once

#include <string>
#include <string_view>

constexpr const char* kDefaultPageName = "Default";
constexpr int kUserPageSlots = 64;
constexpr int kStartPageRecordSize = 260;

// "<user folder>vxpage<n>.ppg"; the folder ends with its separator.
std::string UserPagePath(std::string_view user_folder, int n);

// Pages that a save in place leaves alone: the default page and install pages.
bool IsProtectedPagePath(std::string_view path);
// An install-wide page: the path holds "..\cfg\vxpage" in any letter case
// (the file system does not tell "CFG" from "cfg" for the user), or, spelt
// any other way, resolves to a "vxpage..." file in the real ..\cfg folder.
bool IsInstallPagePath(std::string_view path);

// A page file name: "vxpage<0-63>.ppg" or "Default.ppg" (any case for the latter).
bool IsPageFileName(std::string_view name);

// Sets a damaged page file aside as "<name>.bad" (replacing an older one),
// only when it is a page file directly inside one of the two page folders.
// Returns true when the file was moved.
bool SetAsidePageFile(const std::string& path, const std::string& user_folder, const std::string& system_folder);

// LP3.DAT in the user folder: the page to open at start-up. A short or
// missing record reads as empty.
std::string ReadStartPage(const std::string& user_folder);
// False (nothing written) when the path does not fit the 260-byte record.
bool WriteStartPage(const std::string& user_folder, std::string_view page_path);

// What saving a page does, by save mode (0 save, 1 save as, 2 auto-save).
enum class PageSaveAction { kNothing, kInPlace, kAskName };
PageSaveAction DecidePageSave(int mode, std::string_view page_path);

// The file a page window opens: mode 2 the default page, mode 1 none (a new
// empty page), mode 0 the page path, else the start page; an empty or
// "Default" choice gives the default page file.
std::string ChoosePageToOpen(int page_mode, std::string_view page_path, std::string_view start_page);
constexpr const char* kDefaultPageFile = "..\\CFG\\Default.ppg";
