// The registry of indicator definitions: named groups, each with a chain of
// definitions, in display and file order. Charts copy a definition by name
// into an indicator object of their own. The GUI thread is the only one that
// changes definitions, and does so holding `lock`; the save thread only reads,
// under the same lock. Lookups take no lock (they run on the GUI thread).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/ECriticalSection.h"
#include "formula/VxIndex.h"

inline constexpr int kIndexGroupNameSize = 32;

class CVxIndexGroup {
 public:
  explicit CVxIndexGroup(const char* groupName = "");
  ~CVxIndexGroup();  // destroys its chain and, through `next`, the groups after it
  CVxIndexGroup(const CVxIndexGroup&) = delete;
  CVxIndexGroup& operator=(const CVxIndexGroup&) = delete;

  // Appends one definition at the end of the chain.
  void AddIndex(std::unique_ptr<CVxIndex> indicator);
  // Makes the chain starting at first (null for none) the group's chain.
  void SetIndexList(std::unique_ptr<CVxIndex> first);

  char name[kIndexGroupNameSize] = {};
  std::unique_ptr<CVxIndex> first;
  std::int32_t count = 0;
  std::unique_ptr<CVxIndexGroup> next;
};

class CVxIndexManager {
 public:
  CVxIndexManager() = default;
  ~CVxIndexManager();  // waits for its save threads, then destroys every group
  CVxIndexManager(const CVxIndexManager&) = delete;
  CVxIndexManager& operator=(const CVxIndexManager&) = delete;

  // Names compare ignoring ASCII case; the first match in group order, then
  // chain order, wins. groupOut (when given) receives the definition's group.
  CVxIndex* FindIndex(const char* name, CVxIndexGroup** groupOut = nullptr) const;
  // Copies the definition into target and compiles it (true even when the
  // copy does not compile); false with the target's error set when unknown.
  bool CopyIndex(const char* name, CVxIndex* target) const;
  // The n-th definition over all groups in order; null when n is out of range.
  CVxIndex* GetIndexAt(std::int32_t n) const;
  CVxIndexGroup* FindGroup(const char* name) const;
  int TotalCount() const;

  // Appends a group at the end of the list.
  void AddGroup(std::unique_ptr<CVxIndexGroup> group);
  // Destroys every group.
  void Clear();

  std::unique_ptr<CVxIndexGroup> first;
  ECriticalSection lock;
  // The last save failed (or its thread did not start): the stores lack a
  // change until a later save succeeds. Under `lock`.
  bool unsaved = false;
};

// The process's indicator manager.
CVxIndexManager& IndexManager();

// Name look-ups and appends in constant time for the length of one load or
// import: built from the store once, kept current by its own appends. The
// store must change only through it meanwhile. Same rules as the manager's
// own look-ups (ASCII case ignored, the first match wins).
class IndexStoreLookup {
 public:
  explicit IndexStoreLookup(CVxIndexManager& manager);

  CVxIndex* FindIndex(const char* name, CVxIndexGroup** groupOut = nullptr) const;
  CVxIndexGroup* FindGroup(const char* name) const;
  // Appends at the end of the store's list; returns the group.
  CVxIndexGroup* AddGroup(std::unique_ptr<CVxIndexGroup> group);
  // Appends at the end of the group's chain.
  void AddIndex(CVxIndexGroup* group, std::unique_ptr<CVxIndex> definition);

 private:
  // Indexes a group of the store (the last one so far) and its chain.
  void Enter(CVxIndexGroup* group);

  CVxIndexManager& manager_;
  std::unordered_map<std::string, std::pair<CVxIndex*, CVxIndexGroup*>> indexes_;
  std::unordered_map<std::string, CVxIndexGroup*> groups_;
  std::unordered_map<const CVxIndexGroup*, CVxIndex*> tails_;
  CVxIndexGroup* lastGroup_ = nullptr;
};
