// The news headline index: any bytes as news.ntl, loaded, asked, extended
// and saved.
#include <cstdint>
#include <cstring>
#include <string>

#include "TempInstallTree.h"
#include "market/TNewsIndex.h"
#include "market/UtilSettings.h"
#include "platform/files/SaveFile.h"

// Overwrites news.ntl with each input, so nothing an earlier run saved reaches the next Load, then
// checks the count against the capacity before using the index.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fixtures::TempInstallTree tree;  // bin/ stays the working folder for the whole run
  Settings().dataRoot = "..\\";
  std::filesystem::create_directories(tree.path("data/info"));
  if (!platform::SaveFileContents(tree.path("data/info/news.ntl"),
                                  std::string_view(reinterpret_cast<const char*>(data), size))) {
    return 0;
  }
  TNewsIndex index;
  index.Load();
  if (index.Count() < 0 || index.Count() > index.Capacity()) __builtin_trap();
  NEWSHEAD found{};
  NEWSHEAD latest[8];
  for (std::uint32_t type : {0u, 1u, 2u, 0x7FFFFFFFu}) {
    index.EdgeId(true, type);
    index.EdgeId(false, type);
    index.GetLatest(type, latest, 8);
    index.FindByTitle(type, "headline", &found);
  }
  // An empty index has no first record to take an id from.
  if (index.Count() > 0) index.MarkRead(index.Records()[0].id, &found);
  NEWSHEAD added{};
  added.flags = 2 << 1;
  added.id = 0xFFFFFFF0u;
  // Copies no terminator; the zeroed record supplies it.
  std::memcpy(added.title, "new", 3);
  // Room must be secured before Add; if that fails, the index is saved without the new headline.
  if (index.EnsureRoom(1)) index.Add(added, true);
  index.Save();
  return 0;
}
