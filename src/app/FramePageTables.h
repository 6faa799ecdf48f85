#pragma once
// The market tables as the page files see them: blocks by name and id, an
// instrument as "<data folder> <code>" and back, indicator pane types and the
// user's view defaults. The blocks are the main window's and may not exist
// yet (offline start-up before they are built, tests): then no block is found.
// GUI thread only.

#include <functional>
#include <string>
#include <string_view>

#include "pages/PageFile.h"

class TBlockGroup;

namespace app {

class FramePageTables : public PageResolver {
 public:
  explicit FramePageTables(std::function<TBlockGroup*()> blocks) : blocks_(std::move(blocks)) {}

  bool FindBlock(std::string_view name, uint16_t* id) override;
  std::string BlockName(uint16_t id) override;
  std::string InstrumentText(const STKPTR& s) override;
  bool FindInstrument(std::string_view text, STKPTR* out) override;
  bool BlockFirstMember(uint16_t id, STKPTR* out) override;
  bool BlockNeighbour(uint16_t id, const STKPTR& s, int step, STKPTR* out) override;
  int IndicatorPaneType(std::string_view name) override;
  uint32_t DefaultProperty() override;
  std::string DefaultWebUrl() override;

 private:
  TBlockGroup* Blocks() const { return blocks_ ? blocks_() : nullptr; }
  std::function<TBlockGroup*()> blocks_;
};

}  // namespace app
