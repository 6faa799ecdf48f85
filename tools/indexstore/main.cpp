// Build step: compiles every definition of the system indicator text source
// and writes the enciphered system store of the install tree.
//   indexstore <source.txt> <store.dat> [settings.ini]
// The key is the installation's store key (from settings.ini when given).
// Exits 1, writing nothing, when any definition does not compile.
#include <cstdio>
#include <string>

#include "formula/DesEnc.h"
#include "formula/IndexFiles.h"
#include "formula/IndexStoreFormat.h"
#include "formula/IndexTextSource.h"
#include "formula/VxIndexManager.h"
#include "platform/files/SaveFile.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: indexstore <source.txt> <store.dat> [settings.ini]\n");
    return 2;
  }
  std::string text;
  if (!ReadFileContents(argv[1], &text)) {
    std::fprintf(stderr, "indexstore: cannot read %s\n", argv[1]);
    return 1;
  }
  CVxIndexManager manager;
  std::string error;
  if (!ParseIndexTextSource(text, manager, true, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::string key = argc == 4 ? IndexStoreKey(argv[3]) : IndexStoreKey();
  const std::string plain = WritePlainIndexStore(manager, true);
  const std::string container = CDesEnc(key.c_str()).EncryptToContainer(plain);

  // Read the result back as the terminal will before it is installed.
  std::string check;
  CVxIndexManager reread;
  int failed = 0;
  if (!CDesEnc(key.c_str()).DecryptContainer(container, &check) ||
      !ReadPlainIndexStore(check, reread, false, &failed) || failed != 0 ||
      reread.TotalCount() != manager.TotalCount()) {
    std::fprintf(stderr, "indexstore: the written store does not read back\n");
    return 1;
  }
  if (!platform::SaveFileContents(argv[2], container, &error)) {
    std::fprintf(stderr, "indexstore: cannot write %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  std::printf("indexstore: %d indicators written to %s\n", manager.TotalCount(), argv[2]);
  return 0;
}
