// Blocks: named lists of instruments, built at start-up from the markets and
// their classes, the server's block files, the install-wide system blocks and
// the user's own blocks. Two fixed tables: 32 groups and 512 blocks, each
// block holding up to 7168 members. GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#pragma pack(push, 1)
struct BlockMember {
  std::uint8_t market;
  std::uint8_t cls;
  std::uint16_t index;     // code index in the market's name table
  std::uint16_t position;  // position in the block
  std::uint8_t reserved[6];
};
static_assert(sizeof(BlockMember) == 12);

struct BlockRecord {
  char name[16];
  std::uint16_t groupIndex;
  std::uint16_t id;        // the slot number
  std::uint16_t market;    // market and class blocks: the market index
  std::uint16_t position;  // see TBlockGroup::FindBlockByKind
  std::uint8_t inUse;
  std::uint8_t type;  // BlockType
  std::uint16_t memberCount;
  BlockMember* members;  // kMaxMembers entries, kept when the slot is reused
};

struct BlockGroupRecord {
  char name[16];
  char file[260];
  std::int32_t kind;  // BlockGroupKind
  std::uint8_t serverKind;
  std::uint16_t groupIndex;
  std::uint16_t blockCount;
  std::uint16_t blockIds[512];
};
#pragma pack(pop)

enum BlockType : std::uint8_t { kBlockMarket = 0, kBlockClass = 1, kBlockServer = 2, kBlockSystem = 3, kBlockUser = 4 };
enum BlockGroupKind : std::int32_t { kGroupMarkets = 0, kGroupSystem = 1, kGroupServer = 2, kGroupUser = 3 };

class TBlockGroup {
 public:
  static constexpr int kMaxGroups = 32;
  static constexpr int kMaxBlocks = 512;
  static constexpr int kMaxMembers = 7168;

  TBlockGroup() { ReloadBlocks(); }
  ~TBlockGroup() { ClearBlocks(true); }
  TBlockGroup(const TBlockGroup&) = delete;
  TBlockGroup& operator=(const TBlockGroup&) = delete;

  void ReloadBlocks();
  void ClearBlocks(bool freeLists);
  BlockRecord* AllocBlock();
  void BuildMarketBlocks();
  void LoadServerBlocks();
  void LoadIniBlocks();
  void LoadBlockIni(BlockGroupRecord& group, BlockType type);
  void LoadOldBlockIni(BlockGroupRecord& group, BlockType type);
  // False when the file was not replaced; the failure is also reported to
  // the program's save-failure handler, which tells the user.
  bool WriteBlockIni(const BlockGroupRecord& group);
  bool SaveUserBlocks();

  BlockGroupRecord* FindUserBlockGroup();
  BlockRecord* FindBlockById(int id);
  BlockRecord* FindBlockByKind(int type, int position);
  BlockRecord* FindBlockByName(const char* text);

  int GroupCount() const { return groupCount_; }
  int BlockCount() const { return blockCount_; }
  BlockGroupRecord& Group(int i) { return groups_[i]; }
  BlockRecord& Block(int id) { return blocks_[id]; }

 private:
  BlockGroupRecord* AddGroup(const char* name, BlockGroupKind kind, const std::string& file);
  BlockRecord* AddBlock(BlockGroupRecord& group, const char* name, BlockType type);
  static bool AddMember(BlockRecord& block, int market, int index);
  void LoadServerBlockFile(BlockRecord& block, std::uint32_t id);
  void ApplyIndexWeights(const BlockRecord& block);

  std::unique_ptr<BlockGroupRecord[]> groups_{new BlockGroupRecord[kMaxGroups]()};
  std::unique_ptr<BlockRecord[]> blocks_{new BlockRecord[kMaxBlocks]()};
  int groupCount_ = 0;
  int blockCount_ = 0;
  // Members the name tables do not hold (a market not loaded, a table cut
  // short while it is rebuilt) are written back to the user's file as they
  // were read, never dropped: the member lines of each block (by id) that
  // named no instrument, and the last known line of each member's instrument.
  std::map<int, std::vector<std::string>> unresolved_;
  std::unordered_map<std::uint32_t, std::string> memberTexts_;
};
