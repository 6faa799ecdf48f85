/*
 * Stores indicator definitions in a list of groups, each owning a chain, and finds them by name or
 * by overall position. The manager searches by walking the lists. IndexStoreLookup answers the
 * same questions from hash maps built in one pass and then updated by its own appends, so it holds
 * plain pointers into the store and must not outlive changes made elsewhere. Both append paths
 * keep each group's count in step with its chain.
 */
#include "formula/VxIndexManager.h"

#include <cstring>
#include <string_view>

#include "formula/IndexFiles.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkText.h"

namespace {

std::string_view FieldText(const char* field, std::size_t size) { return {field, strnlen(field, size)}; }

bool SameName(const char* field, std::size_t size, const char* name) {
  return platform::GbkEqualsNoCase(FieldText(field, size), name);
}

// Tears a chain down link by link, so a long one cannot exhaust the stack.
void DestroyChain(std::unique_ptr<CVxIndex> head) {
  while (head) head = std::move(head->next);
}

}  // namespace

CVxIndexGroup::CVxIndexGroup(const char* groupName) {
  platform::GbkCopyToField(groupName ? groupName : "", name, sizeof name);
}

CVxIndexGroup::~CVxIndexGroup() {
  // The chain and the following groups are unlinked in loops, so each group destroyed in the
  // second loop has no successor left and destructors do not nest along the list.
  DestroyChain(std::move(first));
  while (next) next = std::move(next->next);
}

void CVxIndexGroup::AddIndex(std::unique_ptr<CVxIndex> indicator) {
  if (!indicator) return;
  std::unique_ptr<CVxIndex>* tail = &first;
  while (*tail) tail = &(*tail)->next;
  *tail = std::move(indicator);
  ++count;
}

// The count is taken afresh from the new chain, since the head may bring any number of definitions
// with it.
void CVxIndexGroup::SetIndexList(std::unique_ptr<CVxIndex> head) {
  DestroyChain(std::move(first));
  first = std::move(head);
  count = 0;
  for (const CVxIndex* i = first.get(); i; i = i->next.get()) ++count;
}

CVxIndexManager::~CVxIndexManager() {
  // Save threads read the definitions, so they must finish before the groups are destroyed.
  JoinIndexSaveThreads();
  Clear();
}

// groupOut is written only on a match; after a null result it still holds the caller's value.
CVxIndex* CVxIndexManager::FindIndex(const char* name, CVxIndexGroup** groupOut) const {
  if (!name) return nullptr;
  for (CVxIndexGroup* g = first.get(); g; g = g->next.get()) {
    for (CVxIndex* i = g->first.get(); i; i = i->next.get()) {
      if (SameName(i->name, sizeof i->name, name)) {
        if (groupOut) *groupOut = g;
        return i;
      }
    }
  }
  return nullptr;
}

bool CVxIndexManager::CopyIndex(const char* name, CVxIndex* target) const {
  if (!target) return false;
  const CVxIndex* definition = FindIndex(name);
  if (!definition) {
    // Only the error fields change here; the target keeps its previous definition and compiled
    // parts.
    target->SetError(platform::GBK("指标未定义").c_str(), 0, 0);
    return false;
  }
  target->CopyAndCompile(*definition);
  return true;
}

CVxIndex* CVxIndexManager::GetIndexAt(std::int32_t n) const {
  if (n < 0) return nullptr;
  for (CVxIndexGroup* g = first.get(); g; g = g->next.get()) {
    for (CVxIndex* i = g->first.get(); i; i = i->next.get()) {
      // n counts down across group borders: with groups of 2 and 3 definitions, n = 3 passes the
      // first group and gives the second definition of the next.
      if (n-- == 0) return i;
    }
  }
  return nullptr;
}

CVxIndexGroup* CVxIndexManager::FindGroup(const char* name) const {
  if (!name) return nullptr;
  for (CVxIndexGroup* g = first.get(); g; g = g->next.get()) {
    if (SameName(g->name, sizeof g->name, name)) return g;
  }
  return nullptr;
}

int CVxIndexManager::TotalCount() const {
  int total = 0;
  // Relies on the stored counts, so code that links a definition directly must also raise its
  // group's count.
  for (const CVxIndexGroup* g = first.get(); g; g = g->next.get()) total += g->count;
  return total;
}

void CVxIndexManager::AddGroup(std::unique_ptr<CVxIndexGroup> group) {
  if (!group) return;
  std::unique_ptr<CVxIndexGroup>* tail = &first;
  while (*tail) tail = &(*tail)->next;
  *tail = std::move(group);
}

void CVxIndexManager::Clear() { first.reset(); }

CVxIndexManager& IndexManager() {
  static CVxIndexManager manager;
  return manager;
}

namespace {

// Folding the case when storing and when searching makes hash equality stand in for the manager's
// case-blind comparison.
std::string NameKey(const char* field, std::size_t size) { return platform::GbkFoldCase(FieldText(field, size)); }

}  // namespace

IndexStoreLookup::IndexStoreLookup(CVxIndexManager& manager) : manager_(manager) {
  for (CVxIndexGroup* g = manager.first.get(); g; g = g->next.get()) Enter(g);
}

void IndexStoreLookup::Enter(CVxIndexGroup* g) {
  // emplace leaves an existing key alone, so the earliest group of a name wins, as in the
  // manager's walk. The same holds for definitions below.
  groups_.emplace(NameKey(g->name, sizeof g->name), g);
  CVxIndex* tail = nullptr;
  for (CVxIndex* i = g->first.get(); i; i = i->next.get()) {
    indexes_.emplace(NameKey(i->name, sizeof i->name), std::make_pair(i, g));
    tail = i;
  }
  tails_[g] = tail;
  // Groups must be entered in list order, because AddGroup links the next one behind this pointer.
  lastGroup_ = g;
}

CVxIndex* IndexStoreLookup::FindIndex(const char* name, CVxIndexGroup** groupOut) const {
  if (!name) return nullptr;
  const auto it = indexes_.find(platform::GbkFoldCase(name));
  if (it == indexes_.end()) return nullptr;
  if (groupOut) *groupOut = it->second.second;
  return it->second.first;
}

CVxIndexGroup* IndexStoreLookup::FindGroup(const char* name) const {
  if (!name) return nullptr;
  const auto it = groups_.find(platform::GbkFoldCase(name));
  return it == groups_.end() ? nullptr : it->second;
}

CVxIndexGroup* IndexStoreLookup::AddGroup(std::unique_ptr<CVxIndexGroup> group) {
  if (!group) return nullptr;
  CVxIndexGroup* added = group.get();
  if (lastGroup_) {
    // Assigning here would destroy any group already linked behind lastGroup_, which is why groups
    // must not be added past this lookup while it is in use.
    lastGroup_->next = std::move(group);
  } else {
    manager_.AddGroup(std::move(group));
  }
  Enter(added);
  return added;
}

void IndexStoreLookup::AddIndex(CVxIndexGroup* group, std::unique_ptr<CVxIndex> definition) {
  if (!group || !definition) return;
  CVxIndex* added = definition.get();
  // A reference into the map, so the assignment further down updates the stored tail. A missing
  // group gets a null entry, which looks the same as an empty chain; the walk below tells them
  // apart.
  CVxIndex*& tail = tails_[group];
  if (!tail) {
    // A group this lookup has not seen: find its tail once.
    for (CVxIndex* i = group->first.get(); i; i = i->next.get()) tail = i;
  }
  if (tail) {
    tail->next = std::move(definition);
  } else {
    group->first = std::move(definition);
  }
  tail = added;
  ++group->count;
  // Runs after ownership has moved into the chain, hence the raw pointer taken at the start. An
  // earlier definition of the same name stays the one that is found.
  indexes_.emplace(NameKey(added->name, sizeof added->name), std::make_pair(added, group));
}
