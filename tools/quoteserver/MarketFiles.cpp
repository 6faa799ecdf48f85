/*
 * Builds the reference files in memory once, during construction, and afterwards only looks them
 * up. Named files go into a map keyed by lower-case name, as GBK text or packed binary; block
 * files go into a list from which the block index is also written. Nothing changes after
 * construction, so the pointers that find() and findBlock() return stay usable as long as the
 * object does.
 */
#include "quoteserver/MarketFiles.h"

#include <algorithm>
#include <cctype>

#include "quoteserver/ByteWriter.h"
#include "quoteserver/GbkText.h"
#include "quoteserver/PackedDate.h"

namespace quoteserver {

// The date is set before the add calls because each of them copies date_ into what it stores.
MarketFiles::MarketFiles(const SyntheticMarket& market, int extraBlocks) {
  // Every file is dated the trading day before today, so a client file of today counts as current.
  date_ = PackedDate::yyyymmdd(market.previousTradingDay(market.today()));
  addMkinfo(market);
  addSystime();
  // The holidays the market keeps, so the terminal's calendar agrees with what trades.
  std::string holidays = "[JJR]\r\n";
  int n = 0;
  for (std::uint32_t d : market.holidays()) holidays += std::to_string(++n) + "=" + std::to_string(d) + "\r\n";
  // The list ends with a 0 under the next free number: two holidays give entries 1 and 2, then
  // 3=0.
  addText("hldy.ini", holidays + std::to_string(n + 1) + "=0\r\n");
  const int year = PackedDate::year(market.today());
  addText("hldyex.ini", "[WKND]\r\n1=" + std::to_string(year + 1) + "0926,2\r\n");
  addText("forfur.ini", "[CL]\r\nName=纽约原油\r\nUnit=1000\r\n[GC]\r\nName=纽约黄金\r\nUnit=100\r\n");
  addText("forex.ini", "[EURUSD]\r\nName=欧元美元\r\n[USDJPY]\r\nName=美元日元\r\n[GBPUSD]\r\nName=英镑美元\r\n");
  std::string weights = "[WEIGHT]\r\n";
  // The instrument's index modulo 3 picks a weight of 1.25, 2.25 or 3.25; index instruments get no
  // line.
  for (const Instrument* inst : market.instrumentsOf(0))
    if (!market.isIndex(*inst)) weights += inst->code + "=" + std::to_string(1 + inst->index % 3) + ".25\r\n";
  addText("hs300w.ini", weights);
  addBlocks(market, extraBlocks);
}

const ServedFile* MarketFiles::find(std::string name) const {
  // Keys are stored in lower case, so a request for MKINFO.CFG finds mkinfo.cfg.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  auto it = files_.find(name);
  return it == files_.end() ? nullptr : &it->second;
}

void MarketFiles::addText(const std::string& name, const std::string& utf8) {
  const std::string gbk = toGbk(utf8);
  files_[name] = ServedFile{std::vector<std::uint8_t>(gbk.begin(), gbk.end()), date_};
}

void MarketFiles::addMkinfo(const SyntheticMarket& market) {
  ByteWriter w;
  for (const MarketDef& m : market.markets()) {
    w.u8(m.number).u8(m.type).fixedText(m.name, 15).fixedGbk(m.folder, 9).fixedGbk(m.ext, 11);
    w.u16(static_cast<std::uint16_t>(m.hourOffset)).u16(m.capacity).u16(static_cast<std::uint32_t>(m.classes.size()));
    for (std::size_t c = 0; c < 15; ++c) {
      // Each market writes 15 class slots whether used or not, which keeps its record at one
      // length. An empty slot is 102 zero bytes, the size of a filled one: 1 + 9 + 1 + 8 + 8 + 65
      // + 6 + 4.
      if (c >= m.classes.size()) {
        w.zeros(102);
        continue;
      }
      const ClassDef& cls = m.classes[c];
      w.u8(cls.index ? 1 : 0).fixedText(cls.name, 9).u8(static_cast<std::uint32_t>(cls.sessions.size()));
      // The four starts come first and the four ends after them, not in pairs; an absent session
      // leaves 0 in both runs.
      for (std::size_t s = 0; s < 4; ++s) w.u16(s < cls.sessions.size() ? cls.sessions[s].start : 0);
      for (std::size_t s = 0; s < 4; ++s) w.u16(s < cls.sessions.size() ? cls.sessions[s].end : 0);
      w.zeros(65).u16(0).u16(0).u16(0).u16(cls.dayStart).u16(cls.dayEnd);
    }
    w.zeros(17);
  }
  files_["mkinfo.cfg"] = ServedFile{w.take(), date_};
}

void MarketFiles::addSystime() {
  // Zone count, chosen zone, 48 base hour offsets, then the zone entries left empty.
  ByteWriter w;
  w.u32(1).u32(0);
  for (int i = 0; i < 48; ++i) w.u8(8);
  // 56 bytes are written so far, so 24816 zeros bring the file to its fixed 24872.
  w.zeros(24872 - w.size());
  files_["systime.dat"] = ServedFile{w.take(), date_};
}

void MarketFiles::addBlocks(const SyntheticMarket& market, int extraBlocks) {
  struct Def {
    std::uint8_t kind;
    std::uint32_t id;
    const char* name;
    std::vector<std::pair<int, const char*>> members;
  };
  const std::vector<Def> defs = {
      {1, 101, "上海板块", {{0, "600000"}, {0, "600036"}, {0, "600519"}, {0, "601318"}}},
      {1, 102, "深圳板块", {{1, "000001"}, {1, "000002"}, {1, "000858"}, {1, "002415"}}},
      {2, 201, "银行", {{0, "600000"}, {0, "600036"}, {1, "000001"}}},
      {2, 202, "酿酒", {{0, "600519"}, {1, "000858"}}},
      {3, 301, "沪深300", {{0, "600000"}, {0, "600036"}, {0, "600519"}, {0, "601318"}, {1, "000002"}}},
      // IH2309 is no longer listed: a block file keeps only the members the market serves.
      {4, 401, "股指期货", {{4, "IF2309"}, {4, "IH2309"}, {4, "IC2309"}}},
  };
  blockStamp_ = date_;
  for (const Def& d : defs) {
    ByteWriter f;
    // The count covers only the members written: a reader takes exactly that many 9-byte entries.
    ByteWriter members;
    std::uint32_t count = 0;
    for (const auto& [m, code] : d.members) {
      if (!market.lists(m, code)) continue;
      // The market is stored as 1000 plus its number, so market 1 becomes 1001.
      members.u16(static_cast<std::uint32_t>(m + 1000)).fixedGbk(code, 7);
      ++count;
    }
    f.u8(d.kind).u32(d.id).u16(count).bytes(members.data());
    // The version is the date plus the id: block 101 dated 20230914 gets 20231015, so it is a
    // number to compare, not a date.
    blocks_.push_back(ServedBlock{d.kind, d.id, d.name, date_ + d.id, f.take()});
  }
  // Extra blocks list the first instruments of market 0, one more member each.
  const auto listed = market.instrumentsOf(0);
  for (int i = 0; i < extraBlocks; ++i) {
    // Ids start at 1001, above those of the fixed blocks, so findBlock() has one match for each
    // id.
    const std::uint32_t id = 1001 + static_cast<std::uint32_t>(i);
    // Block i gets i + 1 members until the market runs out: with 3 instruments listed, the blocks
    // hold 1, 2, 3, 3 and so on.
    const std::size_t n = std::min<std::size_t>(listed.size(), static_cast<std::size_t>(i) + 1);
    ByteWriter f;
    f.u8(2).u32(id).u16(static_cast<std::uint32_t>(n));
    for (std::size_t k = 0; k < n; ++k) f.u16(1000).fixedGbk(listed[k]->code, 7);
    blocks_.push_back(ServedBlock{2, id, "行业" + std::to_string(i + 1), date_ + id, f.take()});
  }
}

std::vector<std::uint8_t> MarketFiles::blockIndex() const {
  ByteWriter w;
  w.u32(blockStamp_);
  for (const ServedBlock& b : blocks_) w.u8(b.groupKind).u32(b.id).fixedText(b.name, 17).u32(b.version);
  return w.take();
}

const ServedBlock* MarketFiles::findBlock(std::uint32_t id) const {
  for (const ServedBlock& b : blocks_)
    if (b.id == id) return &b;
  return nullptr;
}

}  // namespace quoteserver
