// The page bar's files in the user's folder: the page index vxpage.idx (a
// version word, then 260-byte paths), the page files' headers it and the
// folder scans test (ReadPageHeaderName), and the start page LP3.DAT
// (ReadStartPage). Input: three parts [length u16][bytes]: the index, a user
// page file vxpage1.ppg, LP3.DAT. The index may name any path: only page
// files inside the two page folders are ever set aside.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "FuzzParts.h"
#include "TempInstallTree.h"
#include "app/pagebar/PageTable.h"
#include "pages/PagePaths.h"
#include "platform/files/SaveFile.h"

namespace {

struct Environment {
  fixtures::TempInstallTree tree;
  // A file outside both page folders that an index may name: it must stay where it is.
  std::string outside = tree.path("data/vxpage5.ppg");
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Environment env;
  std::filesystem::remove_all(env.tree.path("cfg"));
  std::filesystem::create_directories(env.tree.path("cfg/user"));
  platform::SaveFileContents(env.outside, "not a page");
  std::size_t at = 0;
  platform::SaveFileContents(env.tree.path("cfg/user/vxpage.idx"), std::string(fuzzing::TakePart(data, size, at)));
  platform::SaveFileContents(env.tree.path("cfg/user/vxpage1.ppg"), std::string(fuzzing::TakePart(data, size, at)));
  platform::SaveFileContents(env.tree.path("cfg/user/LP3.DAT"), std::string(fuzzing::TakePart(data, size, at)));

  PageTable table("..\\cfg\\user\\");
  table.LoadPageIndex();
  if (table.Count() > PageTable::kMaxPages) __builtin_trap();
  for (int i = 0; i < table.Count(); ++i) {
    if (strnlen(table.At(i).name, 64) == 64 || strnlen(table.At(i).path, 260) == 260) __builtin_trap();
  }
  if (!std::filesystem::exists(env.outside)) __builtin_trap();
  const std::string start = ReadStartPage(env.tree.path("cfg/user") + "/");
  ChoosePageToOpen(0, "", start);
  return 0;
}
