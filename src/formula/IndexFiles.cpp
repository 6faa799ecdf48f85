#include "formula/IndexFiles.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/EAutoLock.h"
#include "formula/DesEnc.h"
#include "formula/IndexStoreFormat.h"
#include "formula/VxIndexManager.h"
#include "market/UtilSettings.h"
#include "platform/files/SaveFile.h"
#include "platform/profile/Profile.h"
#include "platform/shell/DialogHost.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"

namespace {

constexpr char kStoreMagic[] = "VxIndex";  // 7 bytes on disk, no NUL
constexpr std::size_t kStoreMagicSize = 7;
constexpr std::int32_t kStoreVersion = 1;

constexpr const char* kDefaultStoreKey = "7Q42MWRTZ5KHX83J";
constexpr const char* kDefaultExportKey = "QWHZRMTKX46VB2LN";

std::string ReadKey(const char* iniFile, const char* name, const char* defaultValue) {
  char value[kDesMaxKey + 2] = {};
  GetPrivateProfileString("Formula", name, defaultValue, value, sizeof value, iniFile);
  return value;
}

void ShowBox(const char* text, const char* caption, UINT icon) { MessageBox(0, text, caption, icon | MB_TOPMOST); }

// From the save thread: the box is shown by the GUI thread, so the save never
// waits on the GUI thread while it holds the manager's lock.
void PostBox(const char* text, const char* caption, UINT icon) {
  std::string t = text;
  std::string c = caption;
  platform::MessageQueue::Instance().PostTask([t, c, icon] { ShowBox(t.c_str(), c.c_str(), icon); });
}

// Reads one group's entries into target; false when the bytes ran out or are damaged.
bool ReadGroupEntries(StoreReader& in, IndexStoreLookup& store, CVxIndexGroup* target, int* failed) {
  for (;;) {
    std::uint8_t tag = 0;
    if (!in.ReadByte(&tag)) return false;
    if (tag == 0) return true;
    auto definition = std::make_unique<CVxIndex>();
    switch (ReadIndexEntry(in, definition.get())) {
      case EntryRead::kOk:
        store.AddIndex(target, std::move(definition));
        break;
      case EntryRead::kCompileFailed:
        ++*failed;
        break;
      case EntryRead::kDamaged:
        return false;
    }
  }
}

struct SaveThreads {
  struct Entry {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mu;
  std::vector<Entry> entries;
};
// Never destroyed: the manager's own destructor may still need it at exit.
SaveThreads& Threads() {
  static auto* threads = new SaveThreads;
  return *threads;
}

}  // namespace

IndexStorePaths DefaultIndexStorePaths() { return {kSystemIndexStore, UserFile(kUserIndexStoreName)}; }

std::string IndexStoreKey(const char* iniFile) { return ReadKey(iniFile, "StoreKey", kDefaultStoreKey); }
std::string IndexExportKey(const char* iniFile) { return ReadKey(iniFile, "ExportKey", kDefaultExportKey); }

bool ReadPlainIndexStore(std::string_view plain, CVxIndexManager& manager, bool merge, int* failed) {
  StoreReader in(plain);
  char magic[kStoreMagicSize];
  std::int32_t version = 0;
  if (!in.Read(magic, sizeof magic) || std::memcmp(magic, kStoreMagic, sizeof magic) != 0 || !in.ReadInt32(&version) ||
      version != kStoreVersion) {
    return false;
  }
  // Every look-up and append through one index: a store of many groups and
  // definitions loads in time linear in its size.
  IndexStoreLookup store(manager);
  for (;;) {
    char field[kIndexGroupNameSize];
    if (!in.Read(field, sizeof field)) break;
    field[sizeof field - 1] = '\0';
    CVxIndexGroup* target = merge ? store.FindGroup(field) : nullptr;
    if (!target) target = store.AddGroup(std::make_unique<CVxIndexGroup>(field));
    if (!ReadGroupEntries(in, store, target, failed)) break;
  }
  return true;
}

std::string WritePlainIndexStore(const CVxIndexManager& manager, bool system) {
  std::string out(kStoreMagic, kStoreMagicSize);
  AppendInt32(out, kStoreVersion);
  for (const CVxIndexGroup* g = manager.first.get(); g; g = g->next.get()) {
    out.append(g->name, sizeof g->name);
    for (const CVxIndex* i = g->first.get(); i; i = i->next.get()) {
      if (((i->flags & kIndexSystem) != 0) != system) continue;
      out.push_back('\1');
      AppendIndexEntry(out, *i);
    }
    out.push_back('\0');
  }
  return out;
}

int LoadIndexFiles(CVxIndexManager& manager) {
  return LoadIndexFiles(manager, DefaultIndexStorePaths(), IndexStoreKey());
}

int LoadIndexFiles(CVxIndexManager& manager, const IndexStorePaths& paths, const std::string& key) {
  const CDesEnc cipher(key.c_str());
  std::string container;
  std::string plain;
  int failed = 0;
  if (!ReadFileContents(paths.systemStore.c_str(), &container) || !cipher.DecryptContainer(container, &plain)) {
    ShowBox("读取系统指标配置文件时出现错误，请重新安装本软件。  ", "错误", MB_ICONERROR);
    return 0;
  }
  if (!ReadPlainIndexStore(plain, manager, false, &failed)) {
    ShowBox("系统指标配置文件出错，请重新安装本软件。  ", "错误", MB_ICONERROR);
    return 0;
  }
  // A missing or unreadable user store is normal before the first save.
  const bool user = ReadFileContents(paths.userStore.c_str(), &container) &&
                    cipher.DecryptContainer(container, &plain) && ReadPlainIndexStore(plain, manager, true, &failed);
  if (failed > 0) {
    ShowBox("部分技术分析指标未能导入，这些指标可能是由较新版本的软件所生成。  ", "提示", MB_ICONWARNING);
  }
  return user ? 1 : 0;
}

int SaveIndexFiles(CVxIndexManager& manager) {
  return SaveIndexFiles(manager, DefaultIndexStorePaths(), IndexStoreKey());
}

namespace {

// From the save thread the failure is posted to the GUI thread; at the close,
// on the GUI thread, it is shown at once.
int SaveStores(CVxIndexManager& manager, const IndexStorePaths& paths, const std::string& key, bool post) {
  const CDesEnc cipher(key.c_str());
  const std::string system = cipher.EncryptToContainer(WritePlainIndexStore(manager, true));
  const std::string user = cipher.EncryptToContainer(WritePlainIndexStore(manager, false));
  std::string current;
  const bool systemUnchanged = ReadFileContents(paths.systemStore.c_str(), &current) && current == system;
  const bool systemOk = systemUnchanged || platform::SaveFileContents(paths.systemStore, system);
  const bool userOk = platform::SaveFileContents(paths.userStore, user);
  manager.unsaved = !(systemOk && userOk);
  if (!manager.unsaved) return 1;
  (post ? PostBox : ShowBox)("保存指标时出现错误：打开文件失败。  ", "错误", MB_ICONERROR);
  return 0;
}

}  // namespace

int SaveIndexFiles(CVxIndexManager& manager, const IndexStorePaths& paths, const std::string& key) {
  return SaveStores(manager, paths, key, true);
}

int SaveUnsavedIndexFiles(CVxIndexManager& manager) {
  return SaveUnsavedIndexFiles(manager, DefaultIndexStorePaths(), IndexStoreKey());
}

int SaveUnsavedIndexFiles(CVxIndexManager& manager, const IndexStorePaths& paths, const std::string& key) {
  JoinIndexSaveThreads();
  EAutoLock hold(&manager.lock);
  return manager.unsaved ? SaveStores(manager, paths, key, false) : 1;
}

int SaveIndexThreadProc(CVxIndexManager& manager) {
  return SaveIndexThreadProc(manager, DefaultIndexStorePaths(), IndexStoreKey());
}

int SaveIndexThreadProc(CVxIndexManager& manager, const IndexStorePaths& paths, const std::string& key) {
  manager.lock.Lock();
  SaveIndexFiles(manager, paths, key);
  manager.lock.Unlock();
  return 0;
}

bool StartSaveIndexThread(CVxIndexManager& manager) {
  SaveThreads& threads = Threads();
  std::lock_guard guard(threads.mu);
  // Finished threads are joined here so the list does not grow.
  for (auto it = threads.entries.begin(); it != threads.entries.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = threads.entries.erase(it);
    } else {
      ++it;
    }
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  // The places and the key are read here, on the caller's thread: the user
  // folder they come from is the GUI thread's to change (at a login).
  IndexStorePaths paths = DefaultIndexStorePaths();
  std::string key = IndexStoreKey();
  try {
    std::thread thread([&manager, done, paths = std::move(paths), key = std::move(key)] {
      SaveIndexThreadProc(manager, paths, key);
      done->store(true);
    });
    threads.entries.push_back({std::move(thread), done});
  } catch (const std::system_error&) {
    // No thread: the change is saved at the close.
    EAutoLock hold(&manager.lock);
    manager.unsaved = true;
    return false;
  }
  return true;
}

void JoinIndexSaveThreads() {
  SaveThreads& threads = Threads();
  for (;;) {
    std::vector<SaveThreads::Entry> waiting;
    {
      std::lock_guard guard(threads.mu);
      waiting.swap(threads.entries);
    }
    if (waiting.empty()) return;
    for (SaveThreads::Entry& e : waiting) e.thread.join();
  }
}
