// Page files (.ppg): a 76-byte header, then the split tree as 20-byte node
// records, each leaf followed by its view record and pane data. Version 13
// is written. Files come from users and other installs, so the reader checks
// every offset, kind and ratio and refuses a damaged file whole.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pages/PageRecords.h"
#include "pages/PaneTree.h"

constexpr int kPageHeaderSize = 76;
constexpr int kPageNodeSize = 20;
constexpr int kPageViewRecordSize = 1560;  // VIEW_ATTR_13 + block names + instrument text
constexpr int kPageMaxDepth = 64;

// What the page files need of the market tables.
class PageResolver {
 public:
  virtual ~PageResolver() = default;
  virtual bool FindBlock(std::string_view name, uint16_t* id) = 0;
  // Empty when the block no longer exists.
  virtual std::string BlockName(uint16_t id) = 0;
  // "<data folder> <code>"; empty when the instrument has no name-table record.
  virtual std::string InstrumentText(const STKPTR& s) = 0;
  virtual bool FindInstrument(std::string_view text, STKPTR* out) = 0;
  // The first member of a block; false when it has none.
  virtual bool BlockFirstMember(uint16_t /*id*/, STKPTR* /*out*/) { return false; }
  // The member after (step 1) or before (-1) the instrument in a block,
  // wrapping; false when the block does not hold it.
  virtual bool BlockNeighbour(uint16_t /*id*/, const STKPTR& /*s*/, int /*step*/, STKPTR* /*out*/) { return false; }
  // Pane type of a known indicator (0 sub chart, 1 main-chart overlay, 2
  // main chart); -1 when the indicator manager does not know it.
  virtual int IndicatorPaneType(std::string_view /*name*/) { return -1; }
  // The user's settings that older files did not store.
  virtual uint32_t DefaultProperty() { return 0; }
  virtual std::string DefaultWebUrl() { return {}; }
};

struct PageLeaf {
  PaneNode* node = nullptr;
  VIEW_ATTR_13 attr{};
  MVCDATA_12 data{};
};

// A page read from a file: the tree (owned until released) and, in file
// order, the records of its leaves.
struct PageContent {
  PageContent() = default;
  ~PageContent();
  PageContent(const PageContent&) = delete;
  PageContent& operator=(const PageContent&) = delete;
  PaneNode* Release();

  std::string name;
  int version = 0;
  PaneNode* top = nullptr;
  // Held by pointer: the records are moved as bytes, never through STKPTR's copy.
  std::vector<std::unique_ptr<PageLeaf>> leaves;
};

enum class PageRead { kOk, kMissing, kInvalid };

PageRead ReadPageFile(const std::string& path, PageResolver& resolver, PageContent* out);
// The same from bytes already in memory.
PageRead ParsePageBytes(std::string_view bytes, PageResolver& resolver, PageContent* out);

// Fills a leaf's records for writing; blank panes give kind 0.
using PageLeafSource = std::function<void(const PaneNode* leaf, VIEW_ATTR_13* attr, MVCDATA_12* data)>;

// The body of a version-13 file for the tree under `top`.
std::string BuildPageBody(const PaneNode* top, const PageLeafSource& source, PageResolver& resolver);
// Saves in place: an existing file keeps its name and any tail past the new
// body (the length field covers it); a new file gets `name`. Goes through a
// crash-safe save, so a failed write leaves the old file whole.
bool WritePageFile(const std::string& path, std::string_view name, const PaneNode* top, const PageLeafSource& source,
                   PageResolver& resolver, bool truncate);
