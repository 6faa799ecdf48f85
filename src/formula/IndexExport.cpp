/*
 * Writes selected definitions to an enciphered export file and merges such a file back into the
 * manager. ExportIndexes builds the plain bytes in memory from the groups GroupSelection gives,
 * asks one ExportPasswordStep whether a definition may go out, and enciphers and saves at the end.
 * Import deciphers the whole file first, then reads tagged items in order and hands each compiled
 * definition to PlaceDefinition. Changes take effect item by item, so stopping midway undoes
 * nothing.
 */
#include "formula/IndexExport.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "formula/DesEnc.h"
#include "formula/IndexStoreFormat.h"
#include "formula/VxIndexManager.h"
#include "platform/files/FileApi.h"
#include "platform/files/SaveFile.h"
#include "platform/text/GbkText.h"

namespace {

constexpr char kExportMagic[] = "ViOutprt";  // 8 bytes on disk, no NUL
constexpr std::size_t kExportMagicSize = 8;
constexpr std::int32_t kExportVersion = 1;

// strnlen bounds the read, as a fixed-size field may be filled without a NUL.
std::string_view Field(const char* field, std::size_t size) { return {field, strnlen(field, size)}; }

bool SamePassword(const char* a, const char* b) {
  return platform::GbkEqualsNoCase(Field(a, kIndexPasswordSize), Field(b, kIndexPasswordSize));
}

}  // namespace

std::string WithVioExtension(const std::string& chosen) {
  const std::string_view ext = ".vio";
  if (chosen.size() >= ext.size() &&
      platform::GbkEqualsNoCase(std::string_view(chosen).substr(chosen.size() - ext.size()), ext)) {
    return chosen;
  }
  return chosen + ".vio";
}

bool ExportPasswordStep::Unlock(const CVxIndex& d) {
  if (!(d.flags & kIndexProtected)) return true;
  // The remembered password is tried before the prompt; one that does not fit leads to a new
  // question, and with "apply to all" the password then given replaces the remembered one.
  if (hasRemembered_ && SamePassword(remembered_.c_str(), d.password)) return true;
  std::string entry;
  if (prompt_) {
    while (prompt_(d, &entry, &applyToAll_) && !SamePassword(entry.c_str(), d.password)) {
    }
  }
  // The entry counts even when the prompt was closed by Cancel.
  if (!SamePassword(entry.c_str(), d.password)) return false;
  if (applyToAll_) {
    remembered_.assign(d.password, strnlen(d.password, sizeof d.password));
    hasRemembered_ = true;
  }
  return true;
}

std::vector<ExportGroup> GroupSelection(const CVxIndexManager& manager, const std::vector<const CVxIndex*>& selected) {
  std::vector<ExportGroup> items;
  for (const CVxIndexGroup* g = manager.first.get(); g; g = g->next.get()) {
    ExportGroup item{g, {}};
    for (const CVxIndex* i = g->first.get(); i; i = i->next.get()) {
      if (std::find(selected.begin(), selected.end(), i) != selected.end()) item.definitions.push_back(i);
    }
    if (!item.definitions.empty()) items.push_back(std::move(item));
  }
  return items;
}

ExportResult ExportIndexes(const std::vector<ExportGroup>& items, const std::string& path, const std::string& key,
                           ExportPasswordStep& passwords) {
  ExportResult result;
  std::string plain(kExportMagic, kExportMagicSize);
  AppendInt32(plain, kExportVersion);
  for (const ExportGroup& item : items) {
    if (!item.group) continue;
    // The group item goes out before its passwords are asked, so a group whose definitions are all
    // held back still appears if another group exports something, and an import creates it when
    // missing.
    plain.push_back('\0');
    plain.append(item.group->name, sizeof item.group->name);
    for (const CVxIndex* d : item.definitions) {
      if (!d || !passwords.Unlock(*d)) continue;
      plain.push_back('\1');
      AppendIndexEntry(plain, *d);
      ++result.exported;
    }
  }
  // The failed field stays false here, so a caller recognises this case by exported being 0. An
  // earlier file at path is removed as well.
  if (result.exported == 0) {
    platform::DeleteFilePath(path);
    return result;
  }
  const CDesEnc cipher(key.c_str());
  // When HasKey is false nothing is written and an existing file stays. The exported count is kept
  // even when failed is set.
  result.failed = !cipher.HasKey() || !platform::SaveFileContents(path, cipher.EncryptToContainer(plain));
  return result;
}

bool IsCoreIndexName(const char* name) {
  static constexpr const char* kCore[] = {"K", "VOL", "TWR", "BAR", "OX"};
  const std::string_view n = Field(name, kIndexNameSize);
  // Whole names are compared without case: "vol" is core, "VOL2" is not.
  return std::any_of(std::begin(kCore), std::end(kCore),
                     [&](const char* core) { return platform::GbkEqualsNoCase(n, core); });
}

namespace {

enum class Step { kNext, kEnd };

// Places one compiled incoming definition: a new one joins the group, an
// existing one is replaced in place when that is allowed and confirmed.
Step PlaceDefinition(IndexStoreLookup& lookup, CVxIndexGroup* group, std::unique_ptr<CVxIndex>& incoming,
                     const ImportCallbacks& callbacks, ImportResult& result) {
  CVxIndexGroup* home = nullptr;
  CVxIndex* existing = lookup.FindIndex(incoming->name, &home);
  if (!existing) {
    incoming->flags &= ~kIndexSystem;  // imports belong to the user store
    lookup.AddIndex(group, std::move(incoming));
    ++result.imported;
    return Step::kNext;
  }
  // Comes before the callbacks so the user is not asked about a definition that will be refused
  // anyway.
  if (IsCoreIndexName(existing->name)) {
    ++result.refused;
    return Step::kNext;
  }
  // An entry carrying the same password passes without a question; otherwise unlock must return
  // true. Passing here does not replace anything yet, as confirmReplace still follows.
  if ((existing->flags & kIndexProtected) && !SamePassword(existing->password, incoming->password) &&
      !(callbacks.unlock && callbacks.unlock(*existing))) {
    ++result.refused;
    return Step::kNext;
  }
  const ImportAnswer answer =
      callbacks.confirmReplace ? callbacks.confirmReplace(*existing, *home, *incoming) : ImportAnswer::kNo;
  if (answer == ImportAnswer::kCancel) {
    result.cancelled = true;
    return Step::kEnd;
  }
  if (answer == ImportAnswer::kNo) {
    ++result.skipped;
    return Step::kNext;
  }
  // The replaced definition stays in the store it came from.
  const std::uint32_t store = existing->flags & kIndexSystem;
  // Copying into the existing object keeps pointers to it valid. The system bit is saved
  // beforehand because Assign may overwrite the flags, and is then put back whatever the incoming
  // entry held.
  existing->Assign(*incoming);
  existing->flags = (existing->flags & ~kIndexSystem) | store;
  ++result.imported;
  return Step::kNext;
}

}  // namespace

ImportResult ImportIndexFile(CVxIndexManager& manager, const std::string& path, const std::string& key,
                             const ImportCallbacks& callbacks) {
  ImportResult result;
  const CDesEnc cipher(key.c_str());
  std::string container;
  std::string plain;
  if (!ReadFileContents(path.c_str(), &container) || !cipher.DecryptContainer(container, &plain)) {
    result.status = ImportStatus::kDecipherFailed;
    return result;
  }
  StoreReader in(plain);
  char magic[kExportMagicSize];
  std::int32_t version = 0;
  if (!in.Read(magic, sizeof magic) || std::memcmp(magic, kExportMagic, sizeof magic) != 0) {
    result.status = ImportStatus::kBadMagic;
    return result;
  }
  if (!in.ReadInt32(&version) || version != kExportVersion) {
    result.status = ImportStatus::kBadVersion;
    return result;
  }
  std::uint8_t tag = 1;
  // The first item must be a group, so that group is set before a definition needs it. A file with
  // no items, or one opening with another tag, returns kDone with zero counts.
  if (!in.ReadByte(&tag) || tag != 0) return result;
  CVxIndexGroup* group = nullptr;
  IndexStoreLookup store(manager);  // linear in the file, however many entries it holds
  for (;;) {
    if (tag == 0) {
      char name[kIndexGroupNameSize];
      if (!in.Read(name, sizeof name)) break;
      name[sizeof name - 1] = '\0';
      group = store.FindGroup(name);
      if (!group) group = store.AddGroup(std::make_unique<CVxIndexGroup>(name));
    } else {
      auto incoming = std::make_unique<CVxIndex>();
      const EntryRead read = ReadIndexEntry(in, incoming.get());
      if (read == EntryRead::kDamaged) break;
      // The loop goes on to the next tag, which relies on ReadIndexEntry having consumed the whole
      // entry even when compiling failed.
      if (read == EntryRead::kCompileFailed) {
        ++result.skipped;
      } else if (PlaceDefinition(store, group, incoming, callbacks, result) == Step::kEnd) {
        break;
      }
    }
    // Running out of bytes here is the normal end. Damage among the items also leaves status at
    // kDone, since the failure values cover only reading, deciphering, magic and version.
    if (!in.ReadByte(&tag)) break;
  }
  return result;
}

const char* ImportFailureText(ImportStatus status) {
  switch (status) {
    case ImportStatus::kDone:
      return nullptr;
    case ImportStatus::kDecipherFailed:
      return "导入时出现错误，可能是文件格式不正确。  ";
    case ImportStatus::kBadMagic:
      return "指标导出文件格式不正确。  ";
    case ImportStatus::kBadVersion:
      return "指标导出文件版本太新，无法识别。请下载使用最新版本的行情软件。  ";
  }
  return nullptr;
}
