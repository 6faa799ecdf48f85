// Indicator export files (".vio"): a container enciphered with the export key
// around "ViOutprt", version 1, then group items (tag 0, 32-byte name) each
// followed by indicator items (tag 1, an entry as in the formula stores).
// The file logic only: the indicator manager dialog supplies the file names,
// the password prompt and the overwrite question through callbacks, and shows
// the messages. GUI thread, with the manager's lock held by the dialog's opener.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CVxIndex;
class CVxIndexGroup;
class CVxIndexManager;

// ---- export

// The chosen name with ".vio" appended unless it already ends so (any case).
std::string WithVioExtension(const std::string& chosen);

// The password step of one export: a protected definition is written only
// after its password was given; with "apply to all" checked the password is
// remembered for the rest of the export, so definitions sharing it ask once.
class ExportPasswordStep {
 public:
  // Shows the prompt for the definition; entry receives the text typed and
  // applyToAll holds (and receives) the check box state. True for OK, false
  // for Cancel.
  using Prompt = std::function<bool(const CVxIndex& definition, std::string* entry, bool* applyToAll)>;
  explicit ExportPasswordStep(Prompt prompt) : prompt_(std::move(prompt)) {}

  // True when the definition may be exported.
  bool Unlock(const CVxIndex& definition);

 private:
  Prompt prompt_;
  std::string remembered_;
  bool hasRemembered_ = false;
  bool applyToAll_ = true;
};

struct ExportGroup {
  const CVxIndexGroup* group;
  std::vector<const CVxIndex*> definitions;  // in chain order
};
// The groups (in list order) that hold any of the selected definitions, each
// with its selected definitions in chain order.
std::vector<ExportGroup> GroupSelection(const CVxIndexManager& manager, const std::vector<const CVxIndex*>& selected);

struct ExportResult {
  int exported = 0;     // definitions written
  bool failed = false;  // the file could not be written
};
// Writes the export file (replaced crash-safely). When no definition passes
// its password step, no file is left at path.
ExportResult ExportIndexes(const std::vector<ExportGroup>& items, const std::string& path, const std::string& key,
                           ExportPasswordStep& passwords);

// ---- import

enum class ImportAnswer { kYes, kNo, kCancel };

struct ImportCallbacks {
  // Asked before a definition is replaced, naming the one replaced, its group
  // and the incoming one. Yes replaces, No skips it, Cancel ends the import.
  // Without it nothing is replaced.
  std::function<ImportAnswer(const CVxIndex& existing, const CVxIndexGroup& group, const CVxIndex& incoming)>
      confirmReplace;
  // Asked before a password-protected definition is replaced by an entry that
  // does not carry its password; true when the user gave the right password.
  // Without it such a definition is not replaced.
  std::function<bool(const CVxIndex& existing)> unlock;
};

enum class ImportStatus { kDone, kDecipherFailed, kBadMagic, kBadVersion };

struct ImportResult {
  ImportStatus status = ImportStatus::kDone;
  int imported = 0;  // created or replaced
  int skipped = 0;   // answered No, or a formula that does not compile
  int refused = 0;   // core definitions, or protected ones without their password
  bool cancelled = false;
};

// Reads an export file into the manager: missing groups are created, new
// definitions join the file's group, existing ones (found anywhere) are
// replaced in place after the question. Never changes the core definitions
// (K, VOL, TWR, BAR, OX) and never adds to the system store: a new definition
// is a user one, a replaced one keeps its own store. A damaged file keeps what
// was read before the damage.
ImportResult ImportIndexFile(CVxIndexManager& manager, const std::string& path, const std::string& key,
                             const ImportCallbacks& callbacks);

// The message for a failed import (UTF-8), null for kDone.
const char* ImportFailureText(ImportStatus status);
// Whether the manager keeps this definition unchangeable (K, VOL, TWR, BAR, OX).
bool IsCoreIndexName(const char* name);
