// The two formula stores: the system store in the install's configuration
// folder and the user store in the user data folder, both containers
// enciphered with the store key. Loaded once at start-up on the GUI thread;
// written by save threads that hold the manager's lock for the whole save and
// carry their messages to the GUI thread by posting.
#pragma once

#include <string>
#include <string_view>

class CVxIndexManager;

// One name for reading and writing the system store: the resolver finds the
// file in any letter case, and writing under the same name replaces it rather
// than creating a second file beside it.
inline constexpr const char* kSystemIndexStore = "..\\cfg\\VxIndexS.dat";
inline constexpr const char* kUserIndexStoreName = "vxindexu.dat";
// Where the installation keeps the cipher keys.
inline constexpr const char* kFormulaKeysIni = "..\\cfg\\Setting.ini";

struct IndexStorePaths {
  std::string systemStore;
  std::string userStore;
};
// The system store beside the program folder, the user store in the user data folder.
IndexStorePaths DefaultIndexStorePaths();

// The keys of the stores and of the export files: settings of the
// installation ([Formula] StoreKey / ExportKey of iniFile), with the values
// every installation ships as defaults. They only keep the files from being
// read as plain text; anyone with the program can read them.
std::string IndexStoreKey(const char* iniFile = kFormulaKeysIni);
std::string IndexExportKey(const char* iniFile = kFormulaKeysIni);

// Reads a plain store into the manager: "VxIndex", version 1, then groups.
// With merge, a group whose name the manager has already receives the entries,
// and new groups are appended after theirs. Entries whose formula does not
// compile are dropped and counted in *failed; reading stops where the bytes
// are damaged, keeping everything read before (the group being read too).
// False when the magic or the version is wrong.
bool ReadPlainIndexStore(std::string_view plain, CVxIndexManager& manager, bool merge, int* failed);
// The plain store of the definitions with (system) or without the system flag;
// every group appears in both.
std::string WritePlainIndexStore(const CVxIndexManager& manager, bool system);

// Loads both stores into an empty manager (GUI thread, at start-up). 1 when
// both were read, 0 otherwise; the failures are shown as message boxes.
int LoadIndexFiles(CVxIndexManager& manager);
int LoadIndexFiles(CVxIndexManager& manager, const IndexStorePaths& paths, const std::string& key);

// Writes both stores from the manager, each replaced crash-safely. The user
// store is written even when the system store cannot be (a read-only
// install), and the system store is left alone when its content is unchanged.
// 1 on success, 0 after a failure, whose message is posted to the GUI thread.
// The caller holds the manager's lock.
int SaveIndexFiles(CVxIndexManager& manager);
int SaveIndexFiles(CVxIndexManager& manager, const IndexStorePaths& paths, const std::string& key);

// Takes the manager's lock (waiting for it), saves, releases it.
int SaveIndexThreadProc(CVxIndexManager& manager);
int SaveIndexThreadProc(CVxIndexManager& manager, const IndexStorePaths& paths, const std::string& key);
// Starts a save thread; true when it started. The GUI thread may call it while
// holding the lock: the save then sees the finished change.
bool StartSaveIndexThread(CVxIndexManager& manager);
// Waits for every save thread started so far. Called before the program
// exits (and by the manager's destructor), never while holding the lock.
void JoinIndexSaveThreads();
// At the close: waits for the save threads, then saves again when the last
// save failed, showing a failure at once. 1 when the stores hold every
// change, 0 when that save failed too. Never called while holding the lock.
int SaveUnsavedIndexFiles(CVxIndexManager& manager);
int SaveUnsavedIndexFiles(CVxIndexManager& manager, const IndexStorePaths& paths, const std::string& key);
