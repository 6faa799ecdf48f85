/*
 * Builds the page list from the saved index and then from numbered files in two fixed folders,
 * taking in a file only when its header and length agree. Loading sends each candidate through
 * Try, so the name of a loaded entry comes from the page file and only its path from the index.
 * The position in the vector is the order kept on disk. Remove and Swap change memory only, so a
 * caller that wants an edit to last must call Save afterwards.
 */
#include "app/pagebar/PageTable.h"

#include <cstdio>
#include <cstring>

#include "pages/PagePaths.h"
#include "platform/files/FileApi.h"
#include "platform/files/SaveFile.h"

namespace {

constexpr const char* kMagics[] = {"vxpage13", "vxpage12", "vxpage11", "vxpage10",
                                   "vxpage09", "vxpage08", "vxpage07", "vxpage05"};

bool EqualNoCaseImpl(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Clears the whole field first and copies at most size - 1 bytes, so the text stays
// zero-terminated; a 300-byte path in a 260-byte field keeps its first 259 bytes.
void CopyField(char* field, std::size_t size, std::string_view text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

bool ReadPageHeaderName(const std::string& path, char name[64]) {
  FILE* f = std::fopen(platform::ResolvePath(path).c_str(), "rb");
  if (f == nullptr) return false;
  unsigned char head[76] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, f);
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  // The length word sits at offset 72: a file too short to hold it fails
  // here instead of being read past its end.
  if (size <= 4 || got < sizeof head) return false;
  bool magic = false;
  for (const char* m : kMagics) magic = magic || std::memcmp(head, m, 8) == 0;
  if (!magic) return false;
  // The length is little-endian; the top byte is widened to unsigned before the shift so that it
  // cannot land in the sign bit of an int.
  const std::uint32_t body = head[72] | head[73] << 8 | head[74] << 16 | std::uint32_t(head[75]) << 24;
  // The sum is taken in 64 bits so a huge length cannot wrap round to match a small file. A length
  // of 1000 needs a file of exactly 1076 bytes.
  if (static_cast<std::uint64_t>(size) != 76ull + body) return false;
  std::memcpy(name, head + 8, 64);
  name[63] = 0;
  return true;
}

bool SamePagePath(std::string_view a, std::string_view b) { return EqualNoCaseImpl(a, b); }

bool IsSystemPageEntry(const CPageData& page) {
  return IsInstallPagePath(std::string_view(page.path, strnlen(page.path, sizeof page.path)));
}

PageTable::PageTable(std::string userFolder, std::string systemFolder)
    : userFolder_(std::move(userFolder)), systemFolder_(std::move(systemFolder)) {}

std::string PageTable::Name(int i) const { return std::string(At(i).name, strnlen(At(i).name, 64)); }
std::string PageTable::Path(int i) const { return std::string(At(i).path, strnlen(At(i).path, kPathSize)); }

int PageTable::FindPath(std::string_view path) const {
  for (int i = 0; i < Count(); ++i)
    if (SamePagePath(Path(i), path)) return i;
  return -1;
}

bool PageTable::Try(const std::string& path, bool setAsideInvalid) {
  char name[64] = {};
  if (ReadPageHeaderName(path, name)) {
    CPageData page{};
    std::memcpy(page.name, name, sizeof page.name);
    CopyField(page.path, sizeof page.path, path);
    entries_.push_back(page);
    return true;
  }
  if (setAsideInvalid)
    SetAsidePageFile(platform::ResolvePath(path), platform::ResolvePath(userFolder_),
                     platform::ResolvePath(systemFolder_));
  return false;
}

void PageTable::LoadPageIndex() {
  entries_.clear();
  bool changed = false;
  FILE* f = std::fopen(platform::ResolvePath(IndexFile()).c_str(), "rb");
  if (f != nullptr) {
    unsigned char version[4] = {};
    // Any other version, or a file shorter than four bytes, leaves the list empty here, and the
    // folder scans below fill it.
    if (std::fread(version, 1, 4, f) == 4 && version[0] == 1 && version[1] == 0 && version[2] == 0 && version[3] == 0) {
      char record[kPathSize];
      // The count is tested before the read, and a cut-off last record ends the loop.
      while (Count() < kMaxPages && std::fread(record, 1, kPathSize, f) == kPathSize) {
        const std::string path(record, strnlen(record, kPathSize));
        if (path.empty() || !platform::FileExists(path)) continue;  // gone: dropped quietly
        Try(path, true);
      }
    }
    std::fclose(f);
  }
  // Indexed pages keep their saved order and the scans only append, install folder first; FindPath
  // stops a page already listed from being added twice.
  for (const std::string& folder : {systemFolder_, userFolder_}) {
    for (int d = 0; d < kUserPageSlots && Count() < kMaxPages; ++d) {
      const std::string path = folder + "vxpage" + std::to_string(d) + ".ppg";
      if (!platform::FileExists(path) || FindPath(path) >= 0) continue;
      if (Try(path, true)) changed = true;
    }
  }
  if (changed) Save();
}

bool PageTable::Save() const {
  // Three pages make 4 + 3 * 260 = 784 bytes; the zero fill supplies the upper bytes of the
  // version.
  std::string bytes(4 + kPathSize * entries_.size(), '\0');
  bytes[0] = 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) std::memcpy(&bytes[4 + kPathSize * i], entries_[i].path, kPathSize);
  return platform::SaveFileContents(IndexFile(), bytes);
}

void PageTable::Remove(int i) {
  // Later entries move down by one, so their page numbers change too.
  if (i >= 0 && i < Count()) entries_.erase(entries_.begin() + i);
}

bool PageTable::Swap(int i, int j) {
  if (i < 0 || j < 0 || i >= Count() || j >= Count() || i == j) return false;
  std::swap(entries_[i], entries_[j]);
  return true;
}
