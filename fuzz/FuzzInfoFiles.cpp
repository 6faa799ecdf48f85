// The information views' files from the server: an information-mine index
// (ReadInfoMineEntries, each entry's list line as the dialog builds it), an
// exchange notice list (.ls2: the kept records, their headline lines and the
// text file names they name, as the notice view reads them) and the news
// type settings (NEWSTYPE.INI of the install and the user's own filter:
// LoadNewsTypes, NewsSearchTabs). Input: [mode] then the file; for the news
// types two parts [length u16][bytes], the install's file and the user's.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzParts.h"
#include "info/InfoMine.h"
#include "info/InfoRules.h"
#include "market/TNewsIndex.h"
#include "market/UtilSettings.h"
#include "platform/files/SaveFile.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    const std::string f = fuzzing::MakeFolder("infofiles");
    Settings().userFolder = f + "/user/";
    std::filesystem::create_directories(f + "/user");
    return f;
  }();
  return folder;
}

void InfoMineIndex(const std::string& bytes) {
  const std::string file = Folder() + "/600000.2.idx";
  platform::SaveFileContents(file, bytes);
  std::vector<unsigned char> entries;
  const std::uint32_t count = info::ReadInfoMineEntries(file, &entries);
  if (count > info::kInfoMineKept || entries.size() < count * static_cast<std::size_t>(info::kInfoMineEntry))
    __builtin_trap();
  for (std::uint32_t line = 0; line < count; ++line) {
    unsigned char* entry = entries.data() + static_cast<std::size_t>(count - 1 - line) * info::kInfoMineEntry;
    entry[74] = 0;  // the title is cut to 63 bytes, as the dialog does
    for (int kind : {1, 2}) info::InfoMineLine(entry, kind);
  }
}

void NoticeList(const std::string& file) {
  const int n = static_cast<int>(file.size() / info::kNoticeRecord);
  const int first = info::FirstKeptNotice(n);
  if (first < 0 || first > n || n - first > info::kNoticeKept) __builtin_trap();
  for (int i = n - 1; i >= first; --i) {
    const char* r = file.data() + static_cast<std::size_t>(i) * info::kNoticeRecord;
    NEWSHEAD h{};
    std::memcpy(&h.time, r + 104, 4);
    std::memcpy(h.title, r + 8, 79);
    info::HeadlineLine(h);
    char name[17] = {};
    std::memcpy(name, r + 88, 16);
    if (info::IsSafeNoticeName(name, 16)) {
      // What becomes a path under data\notes\ is a plain file name.
      const std::string s(name, strnlen(name, 16));
      if (s.empty() || s == "." || s == ".." || s.find_first_of("/\\:") != std::string::npos) __builtin_trap();
    }
  }
}

void NewsTypes(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  const std::string install = Folder() + "/NEWSTYPE.INI";
  platform::SaveFileContents(install, std::string(fuzzing::TakePart(data, size, at)));
  platform::SaveFileContents(Folder() + "/user/NEWSTYPE.INI", std::string(fuzzing::TakePart(data, size, at)));
  const info::NewsTypeConfig config = info::LoadNewsTypes(install);
  for (const info::NewsTypeInfo& t : config.types) {
    if (t.id < 1 || t.id > 127 || t.name.empty() || t.name.size() > 11 || t.branches.size() > 16) __builtin_trap();
    for (const info::NewsBranch& b : t.branches) {
      if (b.keywords.empty() || b.keywords.size() > 16) __builtin_trap();
      for (const std::string& k : b.keywords)
        if (k.empty() || k.size() > 15) __builtin_trap();
    }
  }
  const std::vector<info::SearchTab> tabs = info::NewsSearchTabs(install);
  if (tabs.empty() || tabs.size() > 128) __builtin_trap();
  info::NewsFilter::Parse(config.filter.Text());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
      InfoMineIndex(rest);
      break;
    case 1:
      NoticeList(rest);
      break;
    default:
      NewsTypes(data + 1, size - 1);
      break;
  }
  return 0;
}
