/*
 * Checks the bytes of page files in both directions. Some tests save a PaneTree whose leaf records
 * come from Source and read the file back; others put together the 76-byte header, the node
 * records and the leaf payloads by hand with File, PutNode and Put, then hand them to
 * ParsePageBytes. TestResolver turns block and instrument names into ids and back, and tests edit
 * its tables between saving and reading to play entries that have gone. Offsets inside a body
 * count from the byte after the header.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "../platform/TempFolder.h"
#include "pages/PageFile.h"

namespace {
using platform::testing::ReadBytes;
using platform::testing::TempFolder;

// Market tables as the page files see them: a few blocks and instruments.
class TestResolver : public PageResolver {
 public:
  std::map<std::string, uint16_t> blocks{{"FAV", 7}, {"METALS", 12}, {"GRAINS", 30}};
  std::map<std::string, uint32_t> instruments{{"SHFE cu2501", 0x00050102u}, {"DCE m2505", 0x00090203u}};

  bool FindBlock(std::string_view name, uint16_t* id) override {
    auto it = blocks.find(std::string(name));
    if (it == blocks.end()) return false;
    *id = it->second;
    return true;
  }
  std::string BlockName(uint16_t id) override {
    for (auto& [name, v] : blocks)
      if (v == id) return name;
    return {};
  }
  std::string InstrumentText(const STKPTR& s) override {
    uint32_t raw;
    std::memcpy(&raw, &s, 4);
    for (auto& [text, v] : instruments)
      if (v == raw) return text;
    return {};
  }
  bool FindInstrument(std::string_view text, STKPTR* out) override {
    auto it = instruments.find(std::string(text));
    if (it == instruments.end()) return false;
    std::memcpy(static_cast<void*>(out), &it->second, 4);
    return true;
  }
};

// Lets a plain number be passed where an STKPTR is wanted. The reference points into the object
// itself, so a temporary serves only until the end of the full expression.
struct RawStk {
  explicit RawStk(uint32_t v) { std::memcpy(static_cast<void*>(&s), &v, 4); }
  operator const STKPTR&() const { return s; }
  STKPTR s;
};
RawStk Raw(uint32_t v) { return RawStk(v); }
uint32_t Raw(const STKPTR& s) {
  uint32_t v;
  std::memcpy(&v, &s, 4);
  return v;
}

// Writes sizeof(T) bytes at the offset, growing the string with zeros if needed. The argument's
// type sets the width: a plain 7 writes four bytes, a uint16_t 7 only two.
template <typename T>
void Put(std::string* b, size_t at, T v) {
  if (b->size() < at + sizeof(T)) b->resize(at + sizeof(T));
  std::memcpy(b->data() + at, &v, sizeof(T));
}
template <typename T>
T Get(const std::string& b, size_t at) {
  T v;
  std::memcpy(&v, b.data() + at, sizeof(T));
  return v;
}

// A node record laid out by hand.
void PutNode(std::string* body, size_t at, uint32_t first, uint32_t second, uint32_t leaf, uint32_t kind, float ratio) {
  // Five fields of four bytes, 20 in all. first and second are offsets of the children in the
  // body, 0 for none; a leaf's payload follows right after its node.
  Put(body, at, first);
  Put(body, at + 4, second);
  Put(body, at + 8, leaf);
  Put(body, at + 12, kind);
  Put(body, at + 16, ratio);
}

std::string File(const std::string& body, const char* magic = "vxpage13") {
  std::string f(76, '\0');
  std::memcpy(f.data(), magic, 8);
  std::memcpy(f.data() + 8, "Metals", 6);
  // The length at 72 counts the body alone; a test that wants a wrong length overwrites it
  // afterwards.
  Put(&f, 72, static_cast<uint32_t>(body.size()));
  return f + body;
}

// One leaf payload of version 13, kind `kind`.
std::string Leaf13(int16_t kind) {
  // The view record of 1560 bytes comes first, the data record of 4128 after it, so data fields
  // below are written at 1560 plus their own offset.
  std::string p(1560 + 4128, '\0');
  Put(&p, 0, kind);
  return p;
}

class PageFileTest : public ::testing::Test {
 protected:
  // A tree of n panes side by side, each a quote list showing the given blocks.
  void Build(int panes) {
    // Each new pane splits the one before it, so the tree grows down its second children. The
    // direction alternates: with 4 panes the first and third splits are top and bottom, the second
    // left and right.
    for (int i = 0; i < panes; ++i) {
      views.push_back(std::make_unique<PaneView>());
      if (i == 0)
        tree.AddFirstPane(views[0].get());
      else
        tree.Split(views[i - 1].get(), i % 2 == 1, views[i].get());
    }
    tree.Layout(1600, 1200);
  }

  // Fills each leaf alike except for the width in the data record's Property. METALS (12) sits in
  // the middle of the blocks, so a test that deletes it can see the rest close up.
  void Source(const PaneNode* leaf, VIEW_ATTR_13* a, MVCDATA_12* d) {
    a->kind = VIEW_REPORT;
    CopyStk(&a->instrument, Raw(0x00050102u));
    a->blockCount = 3;
    a->blocks[0] = 7;
    a->blocks[1] = 12;
    a->blocks[2] = 30;
    std::memset(a->handOver, 0xAB, sizeof(a->handOver));  // live-only fields
    a->Property = 0x55;
    CopyStk(&d->overlays[0], Raw(0x00090203u));
    CopyStk(&d->overlays[1], Raw(0x00050102u));
    SetOverlayEnd(&d->overlays[2]);
    d->paneHeights[0] = 0.75f;
    d->linked = 1;
    d->Property = static_cast<uint32_t>(leaf->width);
  }

  PageLeafSource source() {
    return [this](const PaneNode* n, VIEW_ATTR_13* a, MVCDATA_12* d) { Source(n, a, d); };
  }

  struct NullHost : PaneHost {
    PaneView* MakeBlankPane() override { return nullptr; }
    void PlacePane(PaneView*, int, int, int, int) override {}
    void ShowPane(PaneView*, bool) override {}
    void DestroyPane(PaneView*) override {}
    void ActiveChanged(PaneView*, PaneView*) override {}
    void MaximisedChanged(PaneView*, bool) override {}
  } host;
  std::vector<std::unique_ptr<PaneView>> views;
  // Declared after host and views, so it is destroyed before them.
  PaneTree tree{&host};
  TestResolver resolver;
  TempFolder folder;
};

TEST_F(PageFileTest, BodyLayoutOfOneAndTwoPanes) {
  Build(1);
  const std::string one = BuildPageBody(tree.TopNode(), source(), resolver);
  EXPECT_EQ(one.size(), 5708u);
  EXPECT_EQ(Get<uint32_t>(one, 8), 1u);
  EXPECT_EQ(Get<uint32_t>(one, 12), 1u);
  EXPECT_EQ(Get<float>(one, 16), 1.0f);
  EXPECT_EQ(Get<int16_t>(one, 20), VIEW_REPORT);
  // Block names lie at 504 in the view record, 16 bytes each: the third, GRAINS, begins at 504 +
  // 32.
  EXPECT_EQ(std::string(one.data() + 20 + 504, 3), "FAV");
  EXPECT_EQ(std::string(one.data() + 20 + 504 + 32, 6), "GRAINS");
  EXPECT_EQ(std::string(one.data() + 20 + 1528), "SHFE cu2501");
  // The hand-over bytes, which Source filled with 0xAB, are written as zeros.
  for (int i = 212; i < 220; ++i) EXPECT_EQ(one[20 + i], 0) << i;
  EXPECT_EQ(std::string(one.data() + 20 + 1560 + 3832), "DCE m2505");

  views.clear();
  tree.Clear();
  views.push_back(std::make_unique<PaneView>());
  views.push_back(std::make_unique<PaneView>());
  tree.AddFirstPane(views[0].get());
  tree.Split(views[0].get(), false, views[1].get());
  const std::string two = BuildPageBody(tree.TopNode(), source(), resolver);
  EXPECT_EQ(two.size(), 20u + 2 * 5708u);
  // The root's children follow depth first: the first at 20, right after the root, and the second
  // at 20 + 5708 = 5728.
  EXPECT_EQ(Get<uint32_t>(two, 0), 20u);
  EXPECT_EQ(Get<uint32_t>(two, 4), 5728u);
  EXPECT_EQ(Get<uint32_t>(two, 8), 0u);
  EXPECT_EQ(Get<uint32_t>(two, 20 + 12), 1u);
  EXPECT_EQ(Get<uint32_t>(two, 5728 + 12), 2u);
}

TEST_F(PageFileTest, RoundTripThroughDisk) {
  Build(4);
  const std::string path = folder.path("vxpage1.ppg");
  ASSERT_TRUE(WritePageFile(path, "Four", tree.TopNode(), source(), resolver, true));
  resolver.blocks.erase("METALS");  // deleted since the save
  PageContent page;
  ASSERT_EQ(ReadPageFile(path, resolver, &page), PageRead::kOk);
  EXPECT_EQ(page.name, "Four");
  EXPECT_EQ(page.version, 13);
  ASSERT_EQ(page.leaves.size(), 4u);
  for (const auto& owned : page.leaves) {
    const PageLeaf& leaf = *owned;
    EXPECT_EQ(leaf.attr.kind, VIEW_REPORT);
    // The saved names are looked up again on reading. METALS finds no id, so it drops out and
    // GRAINS moves up to index 1.
    EXPECT_EQ(leaf.attr.blockCount, 2);
    EXPECT_EQ(leaf.attr.blocks[0], 7);
    EXPECT_EQ(leaf.attr.blocks[1], 30);
    EXPECT_EQ(Raw(leaf.attr.instrument), 0x00050102u);
    EXPECT_EQ(leaf.attr.Property, 0x55u);
    EXPECT_EQ(Raw(leaf.data.overlays[1]), 0x00050102u);
    EXPECT_EQ(leaf.data.paneHeights[0], 0.75f);
    EXPECT_EQ(leaf.data.linked, 1);
  }
  // The tree comes back with the kinds and ratios it was saved with.
  PaneNode* top = page.top;
  ASSERT_NE(top->first, nullptr);
  EXPECT_EQ(top->first->kind, kPaneTop);
  EXPECT_EQ(top->second->kind, kPaneBottom);
  EXPECT_EQ(top->second->first->kind, kPaneLeft);
  EXPECT_FLOAT_EQ(top->first->ratio, 0.5f);
  EXPECT_EQ(page.leaves[0]->node->parent, top);
}

TEST_F(PageFileTest, LostBlocksAndInstrumentsOnReading) {
  Build(1);
  const std::string path = folder.path("vxpage2.ppg");
  ASSERT_TRUE(WritePageFile(path, "One", tree.TopNode(), source(), resolver, true));
  resolver.blocks.clear();
  resolver.instruments.erase("DCE m2505");  // the first overlay
  PageContent page;
  ASSERT_EQ(ReadPageFile(path, resolver, &page), PageRead::kOk);
  const PageLeaf& leaf = *page.leaves.at(0);
  // With no name left to resolve, the list still holds one block, with id 0.
  EXPECT_EQ(leaf.attr.blockCount, 1);
  EXPECT_EQ(leaf.attr.blocks[0], 0);
  // A lost overlay ends the list where it stood, although the next one, SHFE cu2501, can still be
  // found.
  EXPECT_TRUE(IsOverlayEnd(leaf.data.overlays[0]));
  resolver.instruments.clear();
  ASSERT_EQ(ReadPageFile(path, resolver, &page), PageRead::kOk);
  EXPECT_EQ(Raw(page.leaves.at(0)->attr.instrument), 0u);  // no record: market 0, class 0, index 0
}

TEST_F(PageFileTest, InPlaceSaveOverLargerFileKeepsTail) {
  Build(4);
  const std::string path = folder.path("vxpage3.ppg");
  ASSERT_TRUE(WritePageFile(path, "Big", tree.TopNode(), source(), resolver, true));
  const size_t big = ReadBytes(path).size();
  views.clear();
  tree.Clear();
  Build(1);
  ASSERT_TRUE(WritePageFile(path, "Ignored", tree.TopNode(), source(), resolver, false));
  const std::string bytes = ReadBytes(path);
  EXPECT_EQ(bytes.size(), big);
  // The length still counts the old tail. If it didn't, reading would refuse the file, as it does
  // for a tail that is not counted.
  EXPECT_EQ(Get<uint32_t>(bytes, 72), big - 76);
  PageContent page;
  ASSERT_EQ(ReadPageFile(path, resolver, &page), PageRead::kOk);
  EXPECT_EQ(page.name, "Big");
  // Reading follows offsets from the root, so the old nodes in the tail are never reached.
  EXPECT_EQ(page.leaves.size(), 1u);
  EXPECT_TRUE(page.top->IsLeaf());
}

TEST_F(PageFileTest, HandLaidLeafReadsByFieldMeaning) {
  std::string body;
  PutNode(&body, 0, 0, 0, 1, 1, 1.0f);
  std::string leaf = Leaf13(4098);
  Put(&leaf, 2, 0x00090203u);    // instrument
  Put(&leaf, 212, 0xDEADBEEFu);  // stale hand-over fields
  Put(&leaf, 216, 0xDEADBEEFu);
  Put(&leaf, 224, 3u);  // chart panes
  std::memcpy(leaf.data() + 228, "MACD", 4);
  Put(&leaf, 324, static_cast<uint8_t>(5));
  Put(&leaf, 372, 9u);  // Property
  std::memcpy(leaf.data() + 376, "http://127.0.0.1/", 17);
  std::memcpy(leaf.data() + 1560 + 3832, "SHFE cu2501", 11);
  Put(&leaf, 1560 + 3812, 0.25f);
  Put(&leaf, 1560 + 4120, 11u);
  Put(&leaf, 1560 + 4124, 0xFFFFFFFFu);  // padding is not carried
  const std::string bytes = File(body + leaf);
  PageContent page;
  ASSERT_EQ(ParsePageBytes(bytes, resolver, &page), PageRead::kOk);
  const PageLeaf& l = *page.leaves.at(0);
  EXPECT_EQ(l.attr.kind, 4098);
  EXPECT_EQ(Raw(l.attr.instrument), 0x00090203u);
  for (uint8_t b : l.attr.handOver) EXPECT_EQ(b, 0);
  EXPECT_EQ(l.attr.chartPanes, 3u);
  EXPECT_STREQ(l.attr.paneIndicators[0], "MACD");
  EXPECT_EQ(l.attr.period, 5);
  EXPECT_EQ(l.attr.Property, 9u);
  EXPECT_STREQ(l.attr.webAddress, "http://127.0.0.1/");
  // No overlay id was put into the record: the text at 3832 alone gives this one, and the end mark
  // after it is added on reading.
  EXPECT_EQ(Raw(l.data.overlays[0]), 0x00050102u);
  EXPECT_TRUE(IsOverlayEnd(l.data.overlays[1]));
  EXPECT_EQ(l.data.paneHeights[0], 0.25f);
  EXPECT_EQ(l.data.Property, 11u);
  EXPECT_EQ(l.data.pad[0], 0);
}

// Counts and names from a file reach no view unchecked: every count is cut
// to its array and every name ends inside its field.
TEST_F(PageFileTest, HostileCountsAndNamesAreClampedOnReading) {
  std::string body;
  PutNode(&body, 0, 0, 0, 1, 1, 1.0f);
  std::string leaf = Leaf13(4098);              // a K-line chart
  Put(&leaf, 8, 0xFFFFFFFFu);                   // columns
  Put(&leaf, 84, static_cast<uint32_t>(-5));    // block count
  Put(&leaf, 224, 1000u);                       // chart panes
  // These 96 bytes run right up to the period at 324, so a name that isn't cut would read on into
  // other fields.
  std::memset(leaf.data() + 228, 'A', 6 * 16);  // pane names without an end
  std::memset(leaf.data() + 376, 'w', 128);     // web address without an end
  const size_t d = 1560;
  Put(&leaf, d + 0, 0xFFFFFFFFu);                   // block count
  Put(&leaf, d + 136, 0xFFFFFFFFu);                 // columns
  Put(&leaf, d + 212, 1000u);                       // trend panes
  Put(&leaf, d + 216, 1000u);                       // K-line panes
  std::memset(leaf.data() + d + 220, 'B', 6 * 16);  // pane names
  std::memset(leaf.data() + d + 316, 'C', 8 * 16);  // overlay names
  PageContent page;
  ASSERT_EQ(ParsePageBytes(File(body + leaf), resolver, &page), PageRead::kOk);
  const PageLeaf& l = *page.leaves.at(0);
  EXPECT_EQ(l.attr.columnCount, 64u);
  // -5 becomes 0, not the upper limit, whereas the data record's 0xFFFFFFFF is cut down to
  // kViewBlockSlots.
  EXPECT_EQ(l.attr.blockCount, 0);
  EXPECT_EQ(l.attr.chartPanes, 6u);
  for (const auto& name : l.attr.paneIndicators) EXPECT_EQ(strnlen(name, 16), 15u);
  EXPECT_EQ(strnlen(l.attr.webAddress, 128), 127u);
  EXPECT_EQ(l.data.blockCount, static_cast<uint32_t>(kViewBlockSlots));
  EXPECT_EQ(l.data.columnCount, 64u);
  // The same stored 1000 is cut to a limit of its own for each kind of chart: 2 for trend, 6 for
  // K-line.
  EXPECT_EQ(l.data.trendPanes, 2u);
  EXPECT_EQ(l.data.klinePanes, 6u);
  for (const auto& name : l.data.paneIndicators) EXPECT_EQ(strnlen(name, 16), 15u);
  for (const auto& name : l.data.overlayIndicators) EXPECT_EQ(strnlen(name, 16), 15u);

  // A quote list's tabs past the record's 60 are cut as well.
  std::string list = Leaf13(VIEW_REPORT);
  Put(&list, 84, 0x7FFFFFFFu);
  PageContent listPage;
  ASSERT_EQ(ParsePageBytes(File(body + list), resolver, &listPage), PageRead::kOk);
  EXPECT_GE(listPage.leaves.at(0)->attr.blockCount, 0);
  EXPECT_LE(listPage.leaves.at(0)->attr.blockCount, kViewBlockSlots);
}

// Older files, laid out by hand from their own record tables, read into the
// current records.
TEST(PageFileVersions, OlderLeavesConvert) {
  struct Case {
    const char* magic;
    int version, view_bytes, data_bytes;
  } cases[] = {{"vxpage05", 5, 268, 3752},  {"vxpage07", 7, 524, 3776},  {"vxpage08", 8, 532, 3784},
               {"vxpage09", 9, 532, 3784},  {"vxpage10", 10, 564, 4040}, {"vxpage11", 11, 1396, 4088},
               {"vxpage12", 12, 1432, 4128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // Distinct values for the fields an old file lacks, so a check can tell a default from a
    // stored value: 0x77 against 0x99.
    struct Defaults : TestResolver {
      uint32_t DefaultProperty() override { return 0x77; }
      std::string DefaultWebUrl() override { return "http://127.0.0.1/news"; }
    } r;
    std::string body;
    PutNode(&body, 0, 0, 0, 1, 1, 1.0f);
    std::string view(static_cast<size_t>(c.view_bytes), '\0');
    std::string data(static_cast<size_t>(c.data_bytes), '\0');
    Put(&view, 0, VIEW_REPORT);
    Put(&view, 2, 0x00050102u);
    Put(&view, 84, 2);  // two blocks
    Put(&view, 88, 12u);
    // Up to version 10 block ids take four bytes each; from 11 on they take two, and the fields
    // written after them here lie 64 bytes further on, such as the period at 324 instead of 260.
    if (c.version <= 10) {
      Put(&view, 92, 7);  // i32 ids
      Put(&view, 96, 30);
      Put(&view, 160, 4u);
      std::memcpy(view.data() + 164 + 16, "VOL", 3);
      Put(&view, 260, static_cast<uint8_t>(6));
      Put(&view, 264, 0x08u);
      if (c.version >= 8) {
        Put(&view, 268, 3);
        Put(&view, 272, 9);
      }
    } else {
      // The casts matter: a plain 7 would write four bytes and run over the next id.
      Put(&view, 92, static_cast<uint16_t>(7));
      Put(&view, 94, static_cast<uint16_t>(30));
      Put(&view, 224, 4u);
      std::memcpy(view.data() + 228 + 16, "VOL", 3);
      Put(&view, 324, static_cast<uint8_t>(6));
      Put(&view, 328, 0x08u);
      Put(&view, 332, 3);
      Put(&view, 336, 9);
      if (c.version == 12) Put(&view, 372, 0x99u);
    }
    // Where the block names start in each version, or -1 for version 5, which has none.
    const int names = c.version == 5 ? -1 : c.version == 7 ? 268 : c.version <= 10 ? 276 : c.version == 11 ? 340 : 376;
    if (names >= 0) {
      // The order is the reverse of the stored ids 7, 30, so the result shows which source was
      // used.
      std::memcpy(view.data() + names, "GRAINS", 6);  // names win over stored ids
      std::memcpy(view.data() + names + 16, "FAV", 3);
    }
    const int text = c.version == 10 ? 532 : c.version == 11 ? 1364 : c.version == 12 ? 1400 : -1;
    // Names another instrument than the id stored at 2, so that check too can tell text from id.
    if (text >= 0) std::memcpy(view.data() + text, "DCE m2505", 9);

    Put(&data, 4, 12u);
    if (c.version <= 10) {
      Put(&data, 8, 7);
      Put(&data, 72, 16u);
      Put(&data, 148, 2u);
      Put(&data, 380, 0x00050102u);
      Put(&data, 384, 0xFFFF0000u | 0xFFFFu);
      Put(&data, 416 + 8, 2.5);
      Put(&data, 1952, 14.0);
      Put(&data, 3744 + 2, static_cast<uint8_t>(1));
      // Version 5's record ends at 3752, so this Put would lengthen it and spoil the layout.
      if (c.version >= 7) Put(&data, 3752, 0.5f);
      if (c.version == 10) std::memcpy(data.data() + 3784, "SHFE cu2501", 11);
    } else {
      Put(&data, 8, static_cast<uint16_t>(7));
      Put(&data, 136, 16u);
      Put(&data, 212, 2u);
      Put(&data, 444, 0x00050102u);
      Put(&data, 448, 0xFFFFFFFFu);
      Put(&data, 480 + 8, 2.5);
      Put(&data, 2016, 14.0);
      Put(&data, 3810, static_cast<uint8_t>(1));
      Put(&data, 3812, 0.5f);
      std::memcpy(data.data() + 3832, "SHFE cu2501", 11);
      if (c.version == 12) Put(&data, 4120, 0x99u);
    }
    PageContent page;
    ASSERT_EQ(ParsePageBytes(File(body + view + data, c.magic), r, &page), PageRead::kOk);
    const VIEW_ATTR_13& a = page.leaves.at(0)->attr;
    const MVCDATA_12& d = page.leaves.at(0)->data;
    EXPECT_EQ(page.version, c.version);
    EXPECT_EQ(a.kind, VIEW_REPORT);
    EXPECT_EQ(Raw(a.instrument), c.version >= 10 ? 0x00090203u : 0x00050102u);
    EXPECT_EQ(a.blockCount, 2);
    EXPECT_EQ(a.blocks[0], c.version == 5 ? 7 : 30);
    EXPECT_EQ(a.blocks[1], c.version == 5 ? 30 : 7);
    EXPECT_EQ(a.currentBlock, 12u);
    EXPECT_EQ(a.chartPanes, 4u);
    EXPECT_STREQ(a.paneIndicators[1], "VOL");
    EXPECT_EQ(a.period, 6);
    EXPECT_EQ(a.flags, 0x08u);
    EXPECT_EQ(a.zoom, c.version <= 7 ? 1 : 3);
    // Version 8 has a 9 stored at 272 as well, yet the row is taken from the file from version 9
    // on only.
    EXPECT_EQ(a.currentRow, c.version <= 8 ? -1 : 9);
    EXPECT_EQ(a.Property, c.version == 12 ? 0x99u : 0x77u);
    EXPECT_STREQ(a.webAddress, "http://127.0.0.1/news");
    EXPECT_EQ(d.currentBlock, 12u);
    EXPECT_EQ(d.blocks[0], 7);
    EXPECT_EQ(d.columnCount, 16u);
    EXPECT_EQ(d.trendPanes, 2u);
    EXPECT_EQ(Raw(d.overlays[0]), 0x00050102u);
    EXPECT_TRUE(IsOverlayEnd(d.overlays[1]));
    // Below version 10 the file holds no overlay text; it is made from the stored id through the
    // resolver.
    EXPECT_STREQ(d.overlayTexts[0], "SHFE cu2501");
    EXPECT_EQ(d.refLines[0][0].value, 2.5);
    EXPECT_EQ(d.paneParams[0][0], 14.0);
    EXPECT_EQ(d.linked, 1);
    EXPECT_EQ(d.paneHeights[0], c.version == 5 ? 0.0f : 0.5f);
    EXPECT_EQ(d.Property, c.version == 12 ? 0x99u : 0x77u);
  }
}

TEST(PageFileRefusal, DamagedFilesAreRefusedWhole) {
  const std::string leaf = Leaf13(VIEW_REPORT);
  // With 20, 5728, 1 and 0.5 this is a valid body of 11436 bytes: the root at 0, leaves at 20 and
  // 5728. The arguments set the root's child offsets and the first leaf's kind and ratio, so a
  // caller can spoil one thing at a time.
  auto two = [&](uint32_t first, uint32_t second, uint32_t kind, float ratio) {
    std::string body;
    PutNode(&body, 0, first, second, 0, 1, 1.0f);
    PutNode(&body, 20, 0, 0, 1, kind, ratio);
    body += leaf;
    PutNode(&body, body.size(), 0, 0, 1, 2, 0.5f);
    body += leaf;
    return body;
  };
  std::string loop;
  PutNode(&loop, 0, 20, 0, 0, 1, 1.0f);
  // This node names itself as its first child, so following it would never end.
  PutNode(&loop, 20, 20, 0, 0, 1, 0.5f);
  std::string deep;
  // 70 inner nodes in a chain, each 20 bytes after the last, and a leaf with its payload at 1400;
  // the offsets all point inside the body.
  for (uint32_t i = 0; i < 70; ++i) PutNode(&deep, i * 20, (i + 1) * 20, 0, 0, 1, 1.0f);
  PutNode(&deep, 70 * 20, 0, 0, 1, 1, 1.0f);
  deep += leaf;
  // An inner node that splits nothing, and two children both taking the first half.
  std::string childless;
  PutNode(&childless, 0, 0, 0, 0, 1, 1.0f);
  std::string firstTwice = two(20, 5728, 1, 0.5f);
  PutNode(&firstTwice, 5728, 0, 0, 1, 1, 0.5f);
  std::string cut = two(20, 5728, 1, 0.5f);
  // File counts the shortened body, so the length agrees and the lack shows only in the second
  // leaf's payload.
  cut.resize(cut.size() - 1);
  std::string long_count = File(two(20, 5728, 1, 0.5f));
  Put(&long_count, 72, 1u << 31);

  // Some rows sit just past an edge: offset 11435 lies inside the 11436 bytes but leaves no room
  // for a 20-byte node, and the uncounted tail is a single byte.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header only", File("")},
      {"76 bytes, no length", std::string("vxpage13", 8) + std::string(68, '\0')},
      {"version 6", File(two(20, 5728, 1, 0.5f), "vxpage06")},
      {"length too big", long_count},
      {"tail not counted", File(two(20, 5728, 1, 0.5f)) + "x"},
      {"loop", File(loop)},
      {"child outside body", File(two(20, 90000, 1, 0.5f))},
      {"child in last bytes", File(two(20, 11435, 1, 0.5f))},
      {"kind 0", File(two(20, 5728, 0, 0.5f))},
      {"kind 5", File(two(20, 5728, 5, 0.5f))},
      {"ratio 0", File(two(20, 5728, 1, 0.0f))},
      {"ratio over 1", File(two(20, 5728, 1, 1.5f))},
      {"ratio NaN", File(two(20, 5728, 1, std::nanf("")))},
      {"ratio inf", File(two(20, 5728, 1, INFINITY))},
      {"leaf payload cut", File(cut)},
      {"too deep", File(deep)},
      {"inner node without children", File(childless)},
      {"two first-kind children", File(firstTwice)},
  };
  TestResolver resolver;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageContent page;
    EXPECT_EQ(ParsePageBytes(c.bytes, resolver, &page), PageRead::kInvalid);
    // A refusal leaves nothing half read: no tree and no leaves, even if the fault lies in the
    // second leaf.
    EXPECT_EQ(page.top, nullptr);
    EXPECT_TRUE(page.leaves.empty());
  }
  PageContent page;
  // The same body without damage is accepted, so the rows built from it are refused for what was
  // changed.
  ASSERT_EQ(ParsePageBytes(File(two(20, 5728, 1, 0.5f)), resolver, &page), PageRead::kOk);
  EXPECT_EQ(page.leaves.size(), 2u);
}

}  // namespace
