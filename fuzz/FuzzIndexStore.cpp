// The indicator stores and their export files: the first byte picks what the
// rest is: a plain store read into an empty manager (0), a plain store merged
// into one that holds a few definitions (1), or the plain content of a ".vio"
// export, enciphered and written to a file as the user would pick it, then
// imported with every question answered yes (2).
#include <cstdint>
#include <cstring>
#include <string>

#include "TempInstallTree.h"
#include "formula/DesEnc.h"
#include "formula/IndexExport.h"
#include "formula/IndexFiles.h"
#include "formula/IndexTextSource.h"
#include "formula/VxIndexManager.h"
#include "platform/files/SaveFile.h"
#include "platform/windows/TestDriver.h"

namespace {

constexpr const char* kBase =
    "group G\nindex MA2\n param N 1 99 5\n formula\nX:MA(C,N);\nend\n"
    "index OTHER\n formula\nY:C-O;\nend\ngroup H\nindex LAST\n formula\nZ:H-L;\nend\n";

struct Environment {
  platform::TestDriver driver;  // answers any message box
  fixtures::TempInstallTree tree;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Environment env;
  if (size < 1) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  CVxIndexManager manager;
  const int mode = data[0] % 3;
  std::string error;
  if (mode != 0 && !ParseIndexTextSource(kBase, manager, true, &error)) __builtin_trap();
  if (mode != 2) {
    int failed = 0;
    ReadPlainIndexStore(rest, manager, mode == 1, &failed);
  } else {
    const std::string key = IndexExportKey();
    const std::string path = env.tree.path("import.vio");
    if (!platform::SaveFileContents(path, CDesEnc(key.c_str()).EncryptToContainer(rest))) return 0;
    ImportCallbacks yes;
    yes.confirmReplace = [](const CVxIndex&, const CVxIndexGroup&, const CVxIndex&) { return ImportAnswer::kYes; };
    yes.unlock = [](const CVxIndex&) { return true; };
    ImportIndexFile(manager, path, key, yes);
  }
  // Every definition is found again by its name, as the stores' readers look them up.
  int count = 0;
  for (const CVxIndexGroup* g = manager.first.get(); g; g = g->next.get()) {
    for (const CVxIndex* i = g->first.get(); i; i = i->next.get(), ++count) {
      if (manager.FindIndex(std::string(i->name, strnlen(i->name, sizeof i->name)).c_str()) == nullptr)
        __builtin_trap();
    }
  }
  if (count != manager.TotalCount()) __builtin_trap();
  WritePlainIndexStore(manager, false);
  WritePlainIndexStore(manager, true);
  return 0;
}
