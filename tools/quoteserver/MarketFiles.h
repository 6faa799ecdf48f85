// The reference files the service hands out at start-up (file check and
// block downloads), made from the synthetic market.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "quoteserver/SyntheticMarket.h"

namespace quoteserver {

struct ServedFile {
  std::vector<std::uint8_t> data;
  std::uint32_t date = 0;  // yyyymmdd
};

struct ServedBlock {
  std::uint8_t groupKind = 0;
  std::uint32_t id = 0;
  std::string name;  // UTF-8
  std::uint32_t version = 0;
  std::vector<std::uint8_t> file;  // the whole "%u.dat"
};

class MarketFiles {
 public:
  explicit MarketFiles(const SyntheticMarket& market, int extraBlocks = 0);

  // By lower-case name: mkinfo.cfg, systime.dat, hldy.ini, hldyex.ini, forfur.ini, forex.ini, hs300w.ini.
  const ServedFile* find(std::string name) const;
  const std::map<std::string, ServedFile>& files() const { return files_; }
  const std::vector<ServedBlock>& blocks() const { return blocks_; }
  std::uint32_t blockStamp() const { return blockStamp_; }
  // Stamp then the 26-byte records.
  std::vector<std::uint8_t> blockIndex() const;
  const ServedBlock* findBlock(std::uint32_t id) const;

 private:
  void addText(const std::string& name, const std::string& utf8);
  void addMkinfo(const SyntheticMarket& market);
  void addSystime();
  void addBlocks(const SyntheticMarket& market, int extraBlocks);

  std::uint32_t date_ = 0;
  std::map<std::string, ServedFile> files_;
  std::vector<ServedBlock> blocks_;
  std::uint32_t blockStamp_ = 0;
};

}  // namespace quoteserver
