// Block files: the install's blocks.ini, the user's blocks.ini, the server's
// block index and two of its block files, and the index weights, each part of
// the input as [length u16][bytes] in that order. The blocks are built over a
// stock and a futures market (one code fills its whole field): every group,
// block and member must lie within the tables and the markets. The user's
// blocks are then saved and built again and must keep their members.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzMarkets.h"
#include "TempInstallTree.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "platform/files/SaveFile.h"
#include "platform/windows/TestDriver.h"

namespace {

struct Environment {
  platform::TestDriver driver;
  fixtures::TempInstallTree tree;
};

std::string_view TakePart(const std::uint8_t* data, std::size_t size, std::size_t& at) {
  if (at + 2 > size) {
    at = size;
    return {};
  }
  std::size_t length = data[at] | static_cast<std::size_t>(data[at + 1]) << 8;
  at += 2;
  if (length > size - at) length = size - at;
  const std::string_view part(reinterpret_cast<const char*>(data + at), length);
  at += length;
  return part;
}

void Check(TBlockGroup& blocks) {
  if (blocks.GroupCount() < 0 || blocks.GroupCount() > TBlockGroup::kMaxGroups) __builtin_trap();
  if (blocks.BlockCount() < 0 || blocks.BlockCount() > TBlockGroup::kMaxBlocks) __builtin_trap();
  for (int g = 0; g < blocks.GroupCount(); ++g) {
    const BlockGroupRecord& group = blocks.Group(g);
    if (group.blockCount > TBlockGroup::kMaxBlocks) __builtin_trap();
    for (int i = 0; i < group.blockCount; ++i) {
      if (group.blockIds[i] >= blocks.BlockCount()) __builtin_trap();
    }
  }
  for (int id = 0; id < blocks.BlockCount(); ++id) {
    BlockRecord& b = blocks.Block(id);
    if (!b.inUse) continue;
    if (strnlen(b.name, sizeof b.name) == sizeof b.name || b.memberCount > TBlockGroup::kMaxMembers) __builtin_trap();
    for (int i = 0; i < b.memberCount; ++i) {
      TMarketData* m = TDataIO::Market(b.members[i].market);
      if (m == nullptr || b.members[i].index >= m->Count()) __builtin_trap();
    }
    if (b.name[0] != '\0' && blocks.FindBlockByName(b.name) == nullptr) __builtin_trap();
  }
}

// The members of each user block, in block order.
std::vector<std::vector<std::uint32_t>> UserMembers(TBlockGroup& blocks) {
  std::vector<std::vector<std::uint32_t>> out;
  const BlockGroupRecord* g = blocks.FindUserBlockGroup();
  for (int i = 0; g != nullptr && i < g->blockCount; ++i) {
    const BlockRecord* b = blocks.FindBlockById(g->blockIds[i]);
    if (b == nullptr) continue;
    std::vector<std::uint32_t> members;
    for (int k = 0; k < b->memberCount; ++k) members.push_back(b->members[k].market | b->members[k].index << 8);
    out.push_back(std::move(members));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Environment env;
  fuzzing::ResetMarkets(env.tree);
  if (TDataIO::InitMarkets(true, 0) != 1) return 0;
  std::filesystem::remove_all(env.tree.path("cfg/Block"));
  std::filesystem::create_directories(env.tree.path("cfg/Block"));
  std::size_t at = 0;
  for (const char* file : {"cfg/blocks.ini", "user/blocks.ini", "cfg/Block/BlockIndex.idx", "cfg/Block/1.dat",
                           "cfg/Block/2.dat", "cfg/hs300w.ini"}) {
    if (!platform::SaveFileContents(env.tree.path(file), std::string(TakePart(data, size, at)))) return 0;
  }

  TBlockGroup blocks;
  Check(blocks);
  const auto before = UserMembers(blocks);
  if (!blocks.SaveUserBlocks()) return 0;
  blocks.ReloadBlocks();
  Check(blocks);
  // Names a section cannot carry may merge or split blocks; members must not change within a block kept.
  const auto after = UserMembers(blocks);
  if (after.size() == before.size() && after != before) __builtin_trap();
  return 0;
}
