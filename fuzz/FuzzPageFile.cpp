// Page files (.ppg) of every version: a file read whole holds only records
// within their bounds, and what it reads is written as version 13 and reads
// back with the same panes and records.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "pages/PageFile.h"

namespace {

// A few blocks and instruments, so names and overlay texts resolve both ways.
class Tables : public PageResolver {
 public:
  bool FindBlock(std::string_view name, uint16_t* id) override {
    for (const auto& [i, n] : kBlocks)
      if (name == n) return *id = i, true;
    return false;
  }
  std::string BlockName(uint16_t id) override {
    auto it = kBlocks.find(id);
    return it == kBlocks.end() ? std::string() : it->second;
  }
  std::string InstrumentText(const STKPTR& s) override {
    uint32_t raw;
    std::memcpy(&raw, &s, 4);
    return raw == 0x00050102u ? "SHFE cu2501" : "";
  }
  bool FindInstrument(std::string_view text, STKPTR* out) override {
    if (text != "SHFE cu2501") return false;
    const uint32_t raw = 0x00050102u;
    std::memcpy(static_cast<void*>(out), &raw, 4);
    return true;
  }
  int IndicatorPaneType(std::string_view name) override { return name == "MA" ? 1 : -1; }

 private:
  const std::map<uint16_t, std::string> kBlocks{{7, "FAV"}, {12, "METALS"}};
};

// Traps, so a broken property stops the fuzzer in any build type.
void Require(bool ok) {
  if (!ok) __builtin_trap();
}

bool Terminated(const char* text, size_t n) { return std::memchr(text, 0, n) != nullptr; }

void CheckBounds(const PageLeaf& leaf) {
  const VIEW_ATTR_13& a = leaf.attr;
  const MVCDATA_12& d = leaf.data;
  Require(a.blockCount >= 0 && a.blockCount <= kViewBlockSlots);
  Require(d.blockCount <= kViewBlockSlots);
  Require(Terminated(a.webAddress, sizeof a.webAddress));
  for (const auto& name : a.paneIndicators) Require(Terminated(name, sizeof name));
  for (const auto& name : d.paneIndicators) Require(Terminated(name, sizeof name));
  for (const auto& name : d.overlayIndicators) Require(Terminated(name, sizeof name));
  for (const auto& text : d.overlayTexts) Require(Terminated(text, sizeof text));
}

// Counts leaves in tree order, which is the order the records were read in.
int CountLeaves(const PaneNode* n) {
  if (n == nullptr) return 0;
  if (n->first == nullptr && n->second == nullptr) return 1;
  return CountLeaves(n->first) + CountLeaves(n->second);
}

// The page as the program saves it, from the records it read.
std::string AsVersion13(const PageContent& page, PageResolver& tables) {
  std::map<const PaneNode*, const PageLeaf*> byNode;
  for (const auto& leaf : page.leaves) byNode[leaf->node] = leaf.get();
  const PageLeafSource source = [&](const PaneNode* n, VIEW_ATTR_13* a, MVCDATA_12* d) {
    auto it = byNode.find(n);
    Require(it != byNode.end());
    *a = it->second->attr;
    *d = it->second->data;
  };
  const std::string body = BuildPageBody(page.top, source, tables);
  std::string file(kPageHeaderSize, '\0');
  std::memcpy(file.data(), "vxpage13", 8);
  const auto length = static_cast<uint32_t>(body.size());
  std::memcpy(file.data() + 72, &length, 4);
  return file + body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Tables tables;
  PageContent page;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (ParsePageBytes(bytes, tables, &page) != PageRead::kOk) {
    Require(page.top == nullptr && page.leaves.empty());
    return 0;
  }
  Require(page.top != nullptr);
  for (const auto& leaf : page.leaves) CheckBounds(*leaf);

  // Written back as version 13 and read again: the same panes with their
  // kinds. The first save may settle what an older file left open (a list
  // without a block, overlays without an end mark); after it, saving what
  // was read gives the same file each time.
  const std::string once = AsVersion13(page, tables);
  PageContent again;
  Require(ParsePageBytes(once, tables, &again) == PageRead::kOk);
  Require(again.leaves.size() == page.leaves.size());
  Require(CountLeaves(again.top) == CountLeaves(page.top));
  for (size_t i = 0; i < page.leaves.size(); ++i) {
    Require(again.leaves[i]->attr.kind == page.leaves[i]->attr.kind);
    CheckBounds(*again.leaves[i]);
  }
  PageContent third;
  const std::string twice = AsVersion13(again, tables);
  Require(ParsePageBytes(twice, tables, &third) == PageRead::kOk);
  Require(AsVersion13(third, tables) == twice);
  return 0;
}
