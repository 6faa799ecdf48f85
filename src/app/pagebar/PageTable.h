// The table of known pages: up to 128 (name, path) entries kept in memory and
// in the user's page index "vxpage.idx" (a u32 version 1, then one 260-byte
// path per page). Names are not stored in the index; they come from each
// page file's header. The scans add install pages ("..\cfg\vxpage<d>.ppg")
// and user pages the index misses; a page file that fails the header test
// is set aside inside its page folder, never deleted. A page's number is its
// index + 1. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#pragma pack(push, 1)
struct CPageData {
  char name[64];
  char path[260];
};
static_assert(sizeof(CPageData) == 324);
#pragma pack(pop)

// A page file passes when it is longer than 4 bytes, starts with one of the
// known magics and its size is 76 + the u32 at offset 72. Its name is the 64
// bytes after the magic.
bool ReadPageHeaderName(const std::string& path, char name[64]);

class PageTable {
 public:
  static constexpr int kMaxPages = 128;
  static constexpr int kPathSize = 260;

  // userFolder ends with its separator ("..\cfg\user\"); the install pages
  // live in "..\cfg\".
  explicit PageTable(std::string userFolder, std::string systemFolder = "..\\cfg\\");

  int Count() const { return static_cast<int>(entries_.size()); }
  const CPageData& At(int i) const { return entries_[i]; }
  std::string Name(int i) const;
  std::string Path(int i) const;
  // The entry whose path equals, ignoring case; -1 when none.
  int FindPath(std::string_view path) const;

  // Rebuilds from the index and the two scans; writes the index again when
  // a scan added a page or the index was unreadable.
  void LoadPageIndex();
  // Writes the whole index through a crash-safe replace: a failed write
  // leaves the old index whole. False when it could not be written.
  bool Save() const;

  // The manager's edits (no file is touched here).
  void Remove(int i);
  bool Swap(int i, int j);

  std::string IndexFile() const { return userFolder_ + "vxpage.idx"; }
  const std::string& UserFolder() const { return userFolder_; }

 private:
  // Appends the page when its file passes; a failing file is set aside.
  bool Try(const std::string& path, bool setAsideInvalid);

  std::string userFolder_;
  std::string systemFolder_;
  std::vector<CPageData> entries_;
};

// Page paths compare ignoring ASCII case (the file system of the users'
// installs does not tell them apart).
bool SamePagePath(std::string_view a, std::string_view b);

// An install-wide page: its path holds "..\cfg\vxpage" (any case).
bool IsSystemPageEntry(const CPageData& page);
