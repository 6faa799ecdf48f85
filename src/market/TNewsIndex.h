// The local index of news headlines: NEWSHEAD records sorted by id, kept in
// memory and saved as %sdata\info\news.ntl (at most the newest 5000).
// One process-wide instance; GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#pragma pack(push, 1)
struct NEWSHEAD {
  std::uint32_t flags;  // bit 0 read; bits 1-31 news type
  std::uint32_t time;   // packed date-time
  std::uint32_t id;     // unique, the sort key
  char title[80];

  std::uint32_t Type() const { return flags >> 1; }
};
static_assert(sizeof(NEWSHEAD) == 92);
static_assert(offsetof(NEWSHEAD, id) == 8);
static_assert(offsetof(NEWSHEAD, title) == 12);
#pragma pack(pop)

inline constexpr int kNewsKeptInFile = 5000;
inline constexpr int kNewsGrowth = 1000;

class TNewsIndex {
 public:
  TNewsIndex() = default;
  ~TNewsIndex() { Save(); }  // only when changed
  TNewsIndex(const TNewsIndex&) = delete;
  TNewsIndex& operator=(const TNewsIndex&) = delete;

  void Load();
  bool Save();  // SaveNewsIndex
  bool EnsureRoom(int n);
  bool Add(const NEWSHEAD& record, bool markChanged);
  std::int64_t EdgeId(bool oldest, std::uint32_t type) const;
  bool FindByTitle(std::uint32_t type, const char* title, NEWSHEAD* out) const;
  int GetLatest(std::uint32_t type, NEWSHEAD* buffer, int n) const;
  bool MarkRead(std::uint32_t id, NEWSHEAD* out);

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  const NEWSHEAD* Records() const { return records_.get(); }
  bool Changed() const { return changed_; }
  bool requestPending = false;  // a headline request is outstanding: flashes wait

 private:
  bool Allocate(int capacity);
  bool changed_ = false;
  std::unique_ptr<NEWSHEAD[]> records_;
  int capacity_ = 0;
  int count_ = 0;
};

TNewsIndex& NewsIndex();
// Saves the process-wide index when it changed; true when it wrote.
bool SaveNewsIndex();
