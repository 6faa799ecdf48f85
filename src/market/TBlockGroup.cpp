/*
 * Fills a table of blocks and a table of groups that list them by id. ReloadBlocks clears both,
 * then adds market and class blocks, server blocks, and the system and user blocks from INI files;
 * a save writes a group back to its file. Members are stored as market and row index, so the name
 * tables must be loaded first and keep their rows. Two side maps, member texts by handle and
 * unresolved lines by block id, let a rewrite keep members whose names cannot be found.
 */
#include "market/TBlockGroup.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "market/CacheFile.h"
#include "market/ProfileAccess.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "platform/files/FileApi.h"
#include "platform/files/SaveFailures.h"
#include "platform/profile/Profile.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkText.h"

namespace {

const char* const kBlockFolder = "..\\CFG\\Block\\";
const char* const kSystemBlocks = "..\\cfg\\blocks.ini";
const char* const kIndexWeights = "..\\cfg\\hs300w.ini";

// Copies at most maxBytes of text (whole GBK characters) into a NUL-terminated field.
template <std::size_t N>
void SetName(char (&field)[N], std::string_view text, std::size_t maxBytes = N - 1) {
  // Zeroed first, so the field stays terminated: the cut is at most N - 1 bytes.
  std::memset(field, 0, N);
  const std::string cut = platform::GbkTruncate(text, std::min(maxBytes, N - 1));
  std::memcpy(field, cut.data(), cut.size());
}

std::string ServerGroupName(int kind) {
  switch (kind) {
    case 1:
      return platform::GBK("地域板块");
    case 2:
      return platform::GBK("行业板块");
    case 3:
      return platform::GBK("概念板块");
    default:
      return platform::GBK("期证板块");
  }
}

// A field filled to its width has no NUL, so the scan is bounded by width.
std::string FieldText(const char* field, std::size_t width) { return std::string(field, strnlen(field, width)); }

// A member line "<market folder> <code>" resolved to its market and code index.
bool ResolveMember(const std::string& value, int* market, int* index) {
  // market and index are set on success only; callers must not read them after false.
  const std::size_t blank = value.find(' ');
  if (blank == std::string::npos) return false;
  TMarketData* m = TDataIO::FindMarketByFolder(value.substr(0, blank).c_str());
  if (!m) return false;
  // More than one blank may stand between folder and code.
  const std::size_t from = value.find_first_not_of(' ', blank);
  if (from == std::string::npos) return false;
  STKNAME* rec = TDataIO::FindSecurityInMarketData(value.substr(from).c_str(), m);
  if (!rec) return false;
  *market = m->MarketIndex();
  *index = static_cast<int>(rec - m->Names());
  return true;
}

// Same layout as STKPTR::Value with the class byte left 0, so a member's key in memberTexts_ does
// not depend on its class.
std::uint32_t MemberHandle(int market, int index) {
  return static_cast<std::uint32_t>(market) | static_cast<std::uint32_t>(index) << 16;
}

// An old file's line naming the market by its two-digit index: the code
// starts at the fifth character.
bool IsOldMarketLine(const std::string& line) {
  return line.size() > 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
         std::isdigit(static_cast<unsigned char>(line[1]));
}

bool ResolveOldMarketLine(const std::string& line, int* market, int* index) {
  if (!IsOldMarketLine(line)) return false;
  // "12" gives 1 * 10 + 2, market 12; the third and fourth characters are not looked at.
  TMarketData* m = TDataIO::Market((line[0] - '0') * 10 + (line[1] - '0'));
  STKNAME* rec = m ? TDataIO::FindSecurityInMarketData(line.substr(4).c_str(), m) : nullptr;
  if (!rec) return false;
  *market = m->MarketIndex();
  *index = static_cast<int>(rec - m->Names());
  return true;
}

// An unresolved member line is written back as it was read only when it would
// read back as the same text: one holding a control character (a stray CR at
// the end of a damaged file) would read back as another line, and one with a
// blank at either end (left there by a NUL the reader stopped at) would be
// trimmed on the next read; either could then name a member.
bool KeepsItsText(const std::string& value) {
  if (value.empty() || value.front() == ' ' || value.back() == ' ') return false;
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

// A member value is read up to 63 bytes.
std::string GbkTruncateValue(const std::string& value) { return platform::GbkTruncate(value, 63); }

}  // namespace

// Groups are numbered in the order of these calls: markets, server kinds, system, user. The member
// lists are freed, so a pointer into one must not be used afterwards.
void TBlockGroup::ReloadBlocks() {
  ClearBlocks(true);
  BuildMarketBlocks();
  LoadIniBlocks();
}

void TBlockGroup::ClearBlocks(bool freeLists) {
  // Both maps describe the blocks being dropped; block ids are handed out again from 0, and old
  // lines would attach to new blocks.
  unresolved_.clear();
  memberTexts_.clear();
  for (int i = 0; i < kMaxBlocks; ++i) {
    // Held aside, since resetting the record would lose the list.
    BlockMember* members = blocks_[i].members;
    if (freeLists) {
      FreeDeleter{}(members);
      members = nullptr;
    }
    blocks_[i] = BlockRecord{};
    blocks_[i].members = members;  // kept for reuse unless freed
  }
  for (int i = 0; i < kMaxGroups; ++i) groups_[i] = BlockGroupRecord{};
  groupCount_ = 0;
  blockCount_ = 0;
}

// Takes the lowest free slot, so a deleted block's slot is used again before the table grows. The
// slot number becomes the id, which is why blockCount_ is the end of the used range and not the
// number of live blocks. Null when the table is full or memory runs out.
BlockRecord* TBlockGroup::AllocBlock() {
  int slot = 0;
  while (slot < blockCount_ && blocks_[slot].inUse) ++slot;
  if (slot >= kMaxBlocks) return nullptr;
  BlockRecord& b = blocks_[slot];
  if (!b.members) {
    // A slot gets its full-size list on first use and keeps it, so AddMember never has to grow
    // one.
    b.members = static_cast<BlockMember*>(AllocZeroedBytes(kMaxMembers, sizeof(BlockMember)));
    if (!b.members) return nullptr;
  }
  // Counted after the allocation has succeeded, so a failed call leaves the table as it was.
  if (slot == blockCount_) ++blockCount_;
  unresolved_.erase(slot);  // a deleted block's lines are not the new block's
  BlockMember* members = b.members;
  b = BlockRecord{};
  b.members = members;
  b.id = static_cast<std::uint16_t>(slot);
  b.inUse = 1;
  b.type = kBlockUser;
  // Slot 7 is called 板块07 until AddBlock puts the caller's name over it.
  char name[16];
  std::snprintf(name, sizeof name, "%02d", slot);
  SetName(b.name, platform::GBK("板块") + name);
  return &b;
}

// Does not look for a group of the same name or kind; LoadServerBlocks searches for itself before
// it calls.
BlockGroupRecord* TBlockGroup::AddGroup(const char* name, BlockGroupKind kind, const std::string& file) {
  if (groupCount_ >= kMaxGroups) return nullptr;
  BlockGroupRecord& g = groups_[groupCount_];
  g = BlockGroupRecord{};
  SetName(g.name, name);
  SetName(g.file, file);
  g.kind = kind;
  g.groupIndex = static_cast<std::uint16_t>(groupCount_++);
  return &g;
}

BlockRecord* TBlockGroup::AddBlock(BlockGroupRecord& group, const char* name, BlockType type) {
  // Tested before AllocBlock, so that a full group does not leave a block in use that no group
  // lists.
  if (group.blockCount >= kMaxBlocks) return nullptr;
  BlockRecord* b = AllocBlock();
  if (!b) return nullptr;
  SetName(b->name, name, 15);
  b->type = type;
  b->groupIndex = group.groupIndex;
  // The place in the group; BuildMarketBlocks replaces it with its own numbering.
  b->position = group.blockCount;
  group.blockIds[group.blockCount++] = b->id;
  return b;
}

// False when the block is full or the index is outside the market's current table; callers that
// fill a block in a loop stop there. The same instrument may be added twice and then counts as two
// members.
bool TBlockGroup::AddMember(BlockRecord& block, int market, int index) {
  if (block.memberCount >= kMaxMembers) return false;
  TMarketData* m = TDataIO::Market(market);
  if (!m || index < 0 || index >= m->Count()) return false;
  BlockMember& member = block.members[block.memberCount];
  member = BlockMember{};
  member.market = static_cast<std::uint8_t>(market);
  // A copy taken now; it does not follow a later change of the name table.
  member.cls = m->Names()[index].cls;
  member.index = static_cast<std::uint16_t>(index);
  member.position = block.memberCount++;
  return true;
}

// Two passes, so that all market blocks come before the class blocks in the group.
void TBlockGroup::BuildMarketBlocks() {
  BlockGroupRecord* group = AddGroup(platform::GBK("分类股板块").c_str(), kGroupMarkets, "");
  if (!group) return;
  for (int mi = 0; mi < TDataIO::MarketCount(); ++mi) {
    TMarketData* m = TDataIO::Market(mi);
    if (!m || !m->Names()) continue;
    BlockRecord* b = AddBlock(*group, FieldText(m->Info().name, sizeof m->Info().name).c_str(), kBlockMarket);
    if (!b) return;
    // The market index even when an earlier market had no names and got no block, so
    // FindBlockByKind(kBlockMarket, 3) means market 3.
    b->market = b->position = static_cast<std::uint16_t>(mi);
    // Ends at the first refusal: a market with more than kMaxMembers names keeps the first ones.
    for (int i = 0; i < m->Count() && AddMember(*b, mi, i);) ++i;
  }
  int classBlocks = 0;
  for (int mi = 0; mi < TDataIO::MarketCount(); ++mi) {
    TMarketData* m = TDataIO::Market(mi);
    if (!m || !m->Names()) continue;
    for (int k = 0; k < m->Info().classCount; ++k) {
      const MKCLASS& cls = m->Info().classes[k];
      BlockRecord* b = AddBlock(*group, FieldText(cls.name, 8).c_str(), kBlockClass);
      if (!b) return;
      b->market = static_cast<std::uint16_t>(mi);
      // Numbered on across markets: when market 0 has 3 classes, class 1 of market 1 gets position
      // 4. A class without members takes a number too.
      b->position = static_cast<std::uint16_t>(classBlocks++);
      for (int i = 0; i < m->Count(); ++i) {
        if (m->Names()[i].cls == k && !AddMember(*b, mi, i)) break;
      }
    }
  }
}

// After 4 head bytes come records of 26: kind in byte 0, id in bytes 1 to 4, name in the 15 bytes
// from 5. A file of 60 bytes holds two, at 4 and 30, and its last 4 bytes are ignored.
void TBlockGroup::LoadServerBlocks() {
  const std::vector<std::uint8_t> index = mkt::ReadWholeFile(std::string(kBlockFolder) + "BlockIndex.idx");
  for (std::size_t at = 4; at + 26 <= index.size(); at += 26) {
    const std::uint8_t* rec = index.data() + at;
    const int kind = rec[0];
    std::uint32_t id;
    // Copied out because the id lies at an odd offset, where a direct 32-bit read could be
    // misaligned.
    std::memcpy(&id, rec + 1, 4);
    BlockGroupRecord* group = nullptr;
    for (int g = 0; g < groupCount_; ++g) {
      if (groups_[g].kind == kGroupServer && groups_[g].serverKind == kind) group = &groups_[g];
    }
    if (!group) {
      const std::string name = ServerGroupName(kind);
      group = AddGroup(name.c_str(), kGroupServer, "");
      if (!group) return;
      group->serverKind = static_cast<std::uint8_t>(kind);
      // Each server group starts with a block named after the group with ^ in front; it gets no
      // members here.
      AddBlock(*group, platform::GbkTruncate(std::string("^").append(name), 15).c_str(), kBlockSystem);
    }
    // Skips just this record: later ones may belong to a kind whose group still has room.
    if (group->blockCount >= kMaxBlocks) continue;
    BlockRecord* b = AddBlock(*group, FieldText(reinterpret_cast<const char*>(rec + 5), 15).c_str(), kBlockServer);
    if (!b) continue;
    LoadServerBlockFile(*b, id);
    // Must follow the file load, as the weights are looked up per member.
    if (std::strcmp(b->name, platform::GBK("沪深300").c_str()) == 0) ApplyIndexWeights(*b);
  }
}

// Bytes 5 and 6 hold the record count, then come records of 9 bytes, 2 for the market and 7 for
// the code. The loop ends at the count or the last whole record: a count of 10 in a file of 34
// bytes reads 3.
void TBlockGroup::LoadServerBlockFile(BlockRecord& block, std::uint32_t id) {
  const std::vector<std::uint8_t> file = mkt::ReadWholeFile(kBlockFolder + std::to_string(id) + ".dat");
  if (file.size() < 7) return;
  std::uint16_t n;
  std::memcpy(&n, file.data() + 5, 2);
  for (std::size_t i = 0; i < n && 7 + (i + 1) * 9 <= file.size(); ++i) {
    const std::uint8_t* rec = file.data() + 7 + i * 9;
    std::uint16_t market;
    std::memcpy(&market, rec, 2);
    // One byte longer than the stored code, so 7 characters still end in a NUL.
    char code[8] = {};
    std::memcpy(code, rec + 2, 7);
    // The file numbers markets from 1000: 1003 is market 3.
    TMarketData* m = TDataIO::Market(static_cast<int>(market) - 1000);
    STKNAME* name = m ? TDataIO::FindSecurityInMarketData(code, m) : nullptr;
    if (name && !AddMember(block, m->MarketIndex(), static_cast<int>(name - m->Names()))) break;
  }
}

void TBlockGroup::ApplyIndexWeights(const BlockRecord& block) {
  if (!platform::FileExists(kIndexWeights)) return;
  for (int i = 0; i < block.memberCount; ++i) {
    const BlockMember& member = block.members[i];
    TMarketData* m = TDataIO::Market(member.market);
    if (!m || !m->Finance() || member.index >= m->Count()) continue;
    const std::string code = FieldText(m->Names()[member.index].code, 7);
    // A code missing from the file reads as "0" and so sets its weight to 0 instead of leaving the
    // old one.
    const std::string value = mkt::ProfileString(kIndexWeights, "WEIGHT", code, "0", 15);
    // 2.5 in the file is stored as 0.025, in the market's own finance row and not in the block.
    m->Finance()[member.index].values[8] = static_cast<float>(std::atof(value.c_str()) * 0.01);
  }
}

void TBlockGroup::LoadIniBlocks() {
  LoadServerBlocks();
  if (BlockGroupRecord* g = AddGroup(platform::GBK("系统板块").c_str(), kGroupSystem, kSystemBlocks)) {
    LoadBlockIni(*g, kBlockSystem);
  }
  // The group is added before its file is read, so SaveUserBlocks has one to write even when the
  // file does not exist yet.
  if (BlockGroupRecord* g = AddGroup(platform::GBK("用户板块").c_str(), kGroupUser, UserFile("blocks.ini"))) {
    LoadBlockIni(*g, kBlockUser);
  }
}

void TBlockGroup::LoadBlockIni(BlockGroupRecord& group, BlockType type) {
  const std::string file = group.file;
  // A missing or zero version marks the old layout. It is read, then rewritten at once with
  // numbered keys and Version=1, so the next load takes the path below.
  if (mkt::ProfileInt(file, "FileInfo", "Version", 0) == 0) {
    if (!platform::FileExists(file)) return;
    LoadOldBlockIni(group, type);
    WriteBlockIni(group);
    return;
  }
  // Each section is read whole once: looking every key up by itself rereads the file per member.
  std::uint64_t fileBytes = 0;
  platform::GetFileSizeByPath(platform::ResolvePath(file), &fileBytes);
  // No section is longer than the file, so none is cut; the two extra bytes leave room for the
  // closing NULs.
  std::vector<char> body(static_cast<std::size_t>(fileBytes) + 2, '\0');
  for (const std::string& section : mkt::ProfileSectionNames(file)) {
    if (strcasecmp(section.c_str(), "FileInfo") == 0) continue;
    BlockRecord* b = AddBlock(group, section.c_str(), type);
    if (!b) return;
    std::map<int, std::string> members;  // "I<n>" -> value
    const DWORD got =
        GetPrivateProfileSection(section.c_str(), body.data(), static_cast<DWORD>(body.size()), file.c_str());
    for (std::size_t at = 0; at < got && body[at] != '\0';) {
      const std::string entry = body.data() + at;
      at += entry.size() + 1;
      const std::size_t eq = entry.find('=');
      if (eq == std::string::npos || eq < 2 || (entry[0] != 'I' && entry[0] != 'i')) continue;
      char* end = nullptr;
      const long n = std::strtol(entry.c_str() + 1, &end, 10);
      // The digits must run right up to the '=': I12= counts, I12x= and I0= do not.
      if (end != entry.c_str() + eq || n <= 0) continue;
      // emplace keeps the first value when a number occurs twice.
      members.emplace(static_cast<int>(n), GbkTruncateValue(entry.substr(eq + 1)));
    }
    for (int k = 1; b->memberCount < kMaxMembers; ++k) {
      const auto it = members.find(k);
      // The first missing number or empty value ends the block: with I1, I2 and I4 present, I4 is
      // not reached.
      if (it == members.end() || it->second.empty()) break;
      int market, index;
      // An old file's line kept unresolved at its conversion resolves once its market and code are there.
      if (ResolveMember(it->second, &market, &index) || ResolveOldMarketLine(it->second, &market, &index)) {
        AddMember(*b, market, index);
        // Lets WriteBlockIni still write this member if its name record is gone by then.
        memberTexts_[MemberHandle(market, index)] = it->second;
      } else if (KeepsItsText(it->second)) {
        unresolved_[b->id].push_back(it->second);
      }
    }
  }
}

void TBlockGroup::LoadOldBlockIni(BlockGroupRecord& group, BlockType type) {
  const std::string file = group.file;
  for (std::string section : mkt::ProfileSectionNames(file)) {
    // A name of blanks alone becomes empty, since npos erases to the end.
    section.erase(0, section.find_first_not_of(' '));
    std::vector<char> body(16384, '\0');
    const DWORD got =
        GetPrivateProfileSection(section.c_str(), body.data(), static_cast<DWORD>(body.size()), file.c_str());
    BlockRecord* b = AddBlock(group, section.c_str(), type);
    if (!b) return;
    // Each line is a member by itself, without a key. Lines are closed by a NUL, and an empty one
    // ends the section.
    for (std::size_t at = 0; at < got && body[at] != '\0' && b->memberCount < kMaxMembers;) {
      const std::string line = body.data() + at;
      at += line.size() + 1;
      int market, index;
      if (ResolveMember(line, &market, &index)) {
        // No text is noted here; WriteBlockIni, which LoadBlockIni calls next, does it for members
        // it finds in the name table.
        AddMember(*b, market, index);
      } else if (ResolveOldMarketLine(line, &market, &index)) {
        // Older files name the market by its two-digit index.
        AddMember(*b, market, index);
      } else if ((IsOldMarketLine(line) || line.find(' ') != std::string::npos) && KeepsItsText(line)) {
        // Kept as it was read: the conversion that follows must not lose it.
        unresolved_[b->id].push_back(line);
      }
    }
  }
}

// Replaces the whole file with what is in memory, blocks in the order of blockIds; ids of deleted
// blocks are passed over.
bool TBlockGroup::WriteBlockIni(const BlockGroupRecord& group) {
  std::string out = "[FileInfo]\r\nVersion=1\r\n";
  for (int i = 0; i < group.blockCount; ++i) {
    const BlockRecord* b = FindBlockById(group.blockIds[i]);
    if (!b) continue;
    out.append("[").append(FieldText(b->name, sizeof b->name)).append("]\r\n");
    // One count for members and kept lines, since LoadBlockIni stops at a gap: two members and one
    // kept line become I1 to I3.
    int k = 0;
    const auto line = [&](const std::string& value) {
      out.append("I").append(std::to_string(++k)).append("=").append(value).append("\r\n");
    };
    for (int j = 0; j < b->memberCount; ++j) {
      const BlockMember& member = b->members[j];
      const std::uint32_t handle = MemberHandle(member.market, member.index);
      const STKNAME* rec = TDataIO::GetNameRecord(handle);
      if (rec) {
        const MKINFO& info = TDataIO::MarketRecord(member.market);
        // Refreshed on each write, so a later write without the name record falls back on the
        // latest text.
        std::string& text = memberTexts_[handle];
        text = FieldText(info.folder, sizeof info.folder) + " " + FieldText(rec->code, sizeof rec->code);
        line(text);
      } else if (const auto known = memberTexts_.find(handle); known != memberTexts_.end()) {
        line(known->second);  // not in the name table now: written as it was last known
      }
    }
    // Kept lines go last, so one that stood between two members moves behind them.
    if (const auto kept = unresolved_.find(b->id); kept != unresolved_.end())
      for (const std::string& value : kept->second) line(value);
  }
  if (mkt::SaveWholeFile(group.file, out.data(), out.size())) return true;
  platform::ReportSaveFailure(platform::ResolvePath(group.file));
  return false;
}

// False when there is no user group or the write fails; just the failed write is reported.
bool TBlockGroup::SaveUserBlocks() {
  const BlockGroupRecord* g = FindUserBlockGroup();
  return g && WriteBlockIni(*g);
}

BlockGroupRecord* TBlockGroup::FindUserBlockGroup() {
  // The last user group wins if there are several.
  BlockGroupRecord* found = nullptr;
  for (int g = 0; g < groupCount_; ++g) {
    if (groups_[g].kind == kGroupUser) found = &groups_[g];
  }
  return found;
}

BlockRecord* TBlockGroup::FindBlockById(int id) {
  // The id is the slot, so no search is needed; a deleted block's id gives null until the slot is
  // used again.
  return id >= 0 && id < blockCount_ && blocks_[id].inUse ? &blocks_[id] : nullptr;
}

// What position means depends on the type: market index, running class number, or place in the
// group. Places repeat between server groups, and then the lowest slot is returned.
BlockRecord* TBlockGroup::FindBlockByKind(int type, int position) {
  for (int i = 0; i < blockCount_; ++i) {
    if (blocks_[i].inUse && blocks_[i].type == type && blocks_[i].position == position) return &blocks_[i];
  }
  return nullptr;
}

BlockRecord* TBlockGroup::FindBlockByName(const char* text) {
  if (!text || !*text) return nullptr;
  for (int i = 0; i < blockCount_; ++i) {
    // The comparison is case-sensitive and stops at the field's width; the length test rejects a
    // text that goes on beyond it. AddBlock cuts names to 15 bytes, so a longer name is not found
    // by its full text.
    if (blocks_[i].inUse && std::strncmp(blocks_[i].name, text, sizeof blocks_[i].name) == 0 &&
        std::strlen(text) < sizeof blocks_[i].name) {
      return &blocks_[i];
    }
  }
  return nullptr;
}
