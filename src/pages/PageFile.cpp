/*
 * Converts between page files and a pane tree with its leaves. A file is a header followed by
 * nodes that point to each other by body offset, with a view record and a data record behind each
 * leaf node. Reading walks the tree from offset 0, brings older records to the current layout,
 * resolves stored texts through PageResolver and then clamps the counts. Writing lays the nodes
 * out depth first and knows only the newest version. A failed parse leaves neither tree nor
 * leaves.
 */
#include "pages/PageFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>

#include "platform/files/SaveFile.h"

namespace {

// The two sizes are those of the records on disk. They decide both where the data record starts
// and how many bytes a leaf must have: version 5 needs 268 + 3752 = 4020.
struct VersionInfo {
  const char* magic;
  int version;
  int view_bytes;
  int data_bytes;
};

constexpr VersionInfo kVersions[] = {
    {"vxpage05", 5, 268, 3752},   {"vxpage07", 7, 524, 3776},   {"vxpage08", 8, 532, 3784},
    {"vxpage09", 9, 532, 3784},   {"vxpage10", 10, 564, 4040},  {"vxpage11", 11, 1396, 4088},
    {"vxpage12", 12, 1432, 4128}, {"vxpage13", 13, 1560, 4128},
};

// Copies instead of casting because offsets need not be aligned. There is no bounds check here;
// callers test the length first.
uint32_t GetU32(std::string_view b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

void PutU32(std::string* b, size_t at, uint32_t v) { std::memcpy(b->data() + at, &v, 4); }

// Stops at the field's end when the stored text has no terminator.
std::string FixedText(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

// Counts and names come from the file: every count is cut to what its array
// holds and every name ends inside its field, once, here, for every view.
constexpr uint32_t kMaxColumns = 64;
constexpr uint32_t kMaxChartPanes = 6;
constexpr uint32_t kMaxTrendPanes = 2;

template <size_t N, size_t M>
void TerminateNames(char (&names)[N][M]) {
  for (auto& name : names) name[M - 1] = 0;
}

// blockCount is signed and needs a lower bound as well; for the unsigned counts an upper one is
// enough.
void ClampView(VIEW_ATTR_13* a) {
  a->columnCount = std::min(a->columnCount, kMaxColumns);
  a->blockCount = std::clamp(a->blockCount, 0, kViewBlockSlots);
  a->chartPanes = std::min(a->chartPanes, kMaxChartPanes);
  TerminateNames(a->paneIndicators);
  a->webAddress[sizeof(a->webAddress) - 1] = 0;
}

void ClampData(MVCDATA_12* d) {
  d->blockCount = std::min<uint32_t>(d->blockCount, kViewBlockSlots);
  d->columnCount = std::min(d->columnCount, kMaxColumns);
  d->trendPanes = std::min(d->trendPanes, kMaxTrendPanes);
  d->klinePanes = std::min(d->klinePanes, kMaxChartPanes);
  TerminateNames(d->paneIndicators);
  TerminateNames(d->overlayIndicators);
  TerminateNames(d->overlayTexts);
}

// Zero-fills the field and keeps its last byte as terminator, so a 16-byte field takes 15
// characters. n must be at least 1.
void CopyText(char* dst, size_t n, std::string_view text) {
  std::memset(dst, 0, n);
  std::memcpy(dst, text.data(), std::min(text.size(), n - 1));
}

// Resolves the overlaid instruments from their texts; the first that is not
// found ends the list.
void ResolveOverlays(MVCDATA_12* d, PageResolver& r) {
  // The texts decide and the stored instruments are overwritten. If texts 0 and 1 are found and 2
  // is not, slot 2 becomes the end mark and later slots keep what they held. Eight hits leave no
  // mark, so loops over the overlays must also stop at 8.
  for (int i = 0; i < 8; ++i) {
    STKPTR s;
    const std::string text = FixedText(d->overlayTexts[i], 32);
    if (text.empty() || !r.FindInstrument(text, &s)) {
      SetOverlayEnd(&d->overlays[i]);
      return;
    }
    CopyStk(&d->overlays[i], s);
  }
}

void OverlaysToText(MVCDATA_12* d, PageResolver& r) {
  // Cleared first, so texts beyond the end mark do not survive.
  std::memset(d->overlayTexts, 0, sizeof(d->overlayTexts));
  for (int i = 0; i < 8 && !IsOverlayEnd(d->overlays[i]); ++i)
    CopyText(d->overlayTexts[i], 32, r.InstrumentText(d->overlays[i]));
}

bool IsFirstKind(int32_t kind) { return kind == kPaneLeft || kind == kPaneTop; }

// Builds the tree recursively and adds a PageLeaf to the output for each leaf node. Node offsets
// count from the start of the body, after the file header.
class TreeReader {
 public:
  TreeReader(std::string_view body, const VersionInfo& v, PageResolver& r, PageContent* out)
      : body_(body), v_(v), r_(r), out_(out) {}

  bool Read(uint32_t at, PaneNode* parent, int depth, PaneNode** made) {
    // An offset met twice fails the read. That rules out cycles, and also a child shared by two
    // parents, which FreeTree would delete twice. The depth limit bounds the recursion.
    if (depth > kPageMaxDepth || !visited_.insert(at).second) return false;
    // The first comparison keeps the subtraction from wrapping: a body of 100 and an offset of 120
    // would give a huge remainder.
    if (at > body_.size() || body_.size() - at < kPageNodeSize) return false;
    const uint32_t leaf = GetU32(body_, at + 8);
    const uint32_t kind = GetU32(body_, at + 12);
    float ratio;
    std::memcpy(&ratio, body_.data() + at + 16, 4);
    // isfinite is needed for NaN, which would pass both ratio comparisons.
    if (leaf > 1 || kind < 1 || kind > 4 || !std::isfinite(ratio) || ratio <= 0.0f || ratio > 1.0f) return false;
    // Linked to its parent before the checks that can still fail, so a partial tree can be freed
    // from its top.
    auto* node = new PaneNode;
    *made = node;
    node->parent = parent;
    node->kind = static_cast<int32_t>(kind);
    node->ratio = ratio;
    if (leaf == 1) return ReadLeaf(at + kPageNodeSize, node);
    // Offset 0 is the root and can be no one's child, so it stands for a missing child. One child
    // is enough.
    const uint32_t first = GetU32(body_, at);
    const uint32_t second = GetU32(body_, at + 4);
    // An inner node splits something: without children it is no node of a page.
    if (first == 0 && second == 0) return false;
    if (first != 0 && !Read(first, node, depth + 1, &node->first)) return false;
    if (second != 0 && !Read(second, node, depth + 1, &node->second)) return false;
    // Two children that both claim the first half of their parent overlap.
    if (node->first != nullptr && node->second != nullptr && IsFirstKind(node->first->kind) &&
        IsFirstKind(node->second->kind))
      return false;
    return true;
  }

 private:
  // Testing both records together here lets ConvertView and ConvertData read without bounds checks
  // of their own.
  bool ReadLeaf(size_t at, PaneNode* node) {
    const size_t payload = static_cast<size_t>(v_.view_bytes) + static_cast<size_t>(v_.data_bytes);
    if (at > body_.size() || body_.size() - at < payload) return false;
    auto owned = std::make_unique<PageLeaf>();
    PageLeaf& leaf = *owned;
    // A plain pointer into the tree: the leaf does not own the node and must not use it after the
    // tree is freed.
    leaf.node = node;
    const char* view = body_.data() + at;
    ConvertView(view, &leaf.attr);
    ConvertData(view + v_.view_bytes, &leaf.data);
    // Clamping comes after conversion, because conversion copies counts from the file as they are.
    ClampView(&leaf.attr);
    ClampData(&leaf.data);
    out_->leaves.push_back(std::move(owned));
    return true;
  }

  // Where a version keeps its block names (16 or 64 slots) and instrument text.
  struct ViewLayout {
    int names;
    int name_slots;
    int text;
  };
  // An offset of -1 means the version has no such field. The numbers follow from 16-byte names and
  // a 32-byte text: in version 11, 340 + 64 * 16 = 1364, and 32 more end the record at 1396.
  // Version 13 takes the default branch.
  ViewLayout Layout() const {
    switch (v_.version) {
      case 5:
        return {-1, 0, -1};
      case 7:
        return {268, 16, -1};
      case 8:
      case 9:
        return {276, 16, -1};
      case 10:
        return {276, 16, 532};
      case 11:
        return {340, 64, 1364};
      case 12:
        return {376, 64, 1400};
      default:
        return {504, 64, 1528};
    }
  }

  void ConvertView(const char* view, VIEW_ATTR_13* a) {
    InitViewAttr(a, 0);
    const int v = v_.version;
    if (v >= 11) {
      // Copies only the part in front of the block names, whose length differs by version; names
      // and instrument text are handled below.
      std::memcpy(static_cast<void*>(a), view, v == 11 ? 340 : v == 12 ? 376 : 504);
    } else {
      std::memcpy(static_cast<void*>(a), view, 92);
      // These versions store 16 block ids of four bytes each, narrowed here to the current two.
      for (int i = 0; i < 16; ++i) {
        int32_t id;
        std::memcpy(&id, view + 92 + 4 * i, 4);
        a->blocks[i] = static_cast<uint16_t>(id);
      }
      std::memcpy(&a->chartPanes, view + 160, 4);
      std::memcpy(a->paneIndicators, view + 164, 96);
      a->period = static_cast<uint8_t>(view[260]);
      std::memcpy(&a->flags, view + 264, 4);
      const bool report = a->kind == VIEW_REPORT;
      // Version 5 ends at 268 and version 7 has its names there, so reading zoom and row from
      // these offsets would pick up other data.
      if (v <= 7) {
        a->zoom = 1;
        a->currentRow = report ? -1 : 1;
      } else {
        std::memcpy(&a->zoom, view + 268, 4);
        std::memcpy(&a->currentRow, view + 272, 4);
        if (v == 8 && report) a->currentRow = -1;
      }
      a->blockCount = std::clamp(a->blockCount, 0, 16);
    }
    // WriteLeaf clears this area too, so its contents never pass through a file.
    std::memset(a->handOver, 0, sizeof(a->handOver));
    if (v <= 11) {
      std::memset(a->reserved340, 0, sizeof(a->reserved340));
      a->Property = r_.DefaultProperty();
    }
    if (v <= 12) CopyText(a->webAddress, sizeof(a->webAddress), r_.DefaultWebUrl());
    a->webAddress[sizeof(a->webAddress) - 1] = 0;
    const ViewLayout l = Layout();
    // For a report view the names replace the ids copied above, so the list follows block names
    // rather than stored numbers.
    if (l.names >= 0 && a->kind == VIEW_REPORT) NamesToBlocks(view + l.names, l.name_slots, a);
    if (a->blockCount > kViewBlockSlots) a->blockCount = kViewBlockSlots;
    STKPTR found;
    // A text that is found replaces the stored instrument; one that is not found leaves it in
    // place for the test below.
    if (l.text >= 0) {
      const std::string inst = FixedText(view + l.text, 32);
      if (!inst.empty() && r_.FindInstrument(inst, &found)) CopyStk(&a->instrument, found);
    }
    // An instrument for which the resolver has no text is zeroed rather than kept.
    if (r_.InstrumentText(a->instrument).empty()) std::memset(static_cast<void*>(&a->instrument), 0, sizeof(STKPTR));
  }

  void ConvertData(const char* stored, MVCDATA_12* d) {
    // Defaults go in first, and stay in whatever the stored record does not cover.
    InitPaneData(d, r_.DefaultProperty());
    const int v = v_.version;
    if (v >= 12) {
      // Everything but the last four of the 4128 bytes; the pad is cleared instead of copied.
      std::memcpy(static_cast<void*>(d), stored, 4124);
      std::memset(d->pad, 0, sizeof(d->pad));
      ResolveOverlays(d, r_);
      return;
    }
    if (v == 11) {
      std::memcpy(static_cast<void*>(d), stored, 4088);  // Property keeps the user's default
      ResolveOverlays(d, r_);
      return;
    }
    // Versions 5 to 10: the stored block over a zeroed version-10 block, then
    // each field to its place in the current layout.
    char old[4040] = {};
    // A shorter record leaves zeros behind it: version 5 ends at 3752, so the moves from 3752 and
    // 3784 copy only zeros for it.
    std::memcpy(old, stored, static_cast<size_t>(v_.data_bytes));
    char out[4088] = {};
    auto move = [&](int from, int to, int bytes) { std::memcpy(out + to, old + from, static_cast<size_t>(bytes)); };
    move(0, 0, 8);
    // Sixteen four-byte ids at 8 to 71 become two-byte ids at 8 to 39. The current layout has 64
    // slots here, up to 135, and the others stay zero.
    for (int i = 0; i < 16; ++i) {
      int32_t id;
      std::memcpy(&id, old + 8 + 4 * i, 4);
      const uint16_t id16 = static_cast<uint16_t>(id);
      std::memcpy(out + 8 + 2 * i, &id16, 2);
    }
    // The wider block table shifts the fields from here to 3747 by 64 bytes. Old bytes 3748 to
    // 3751 and 3772 to 3783 are dropped, so the last two moves shift by only 60 and 48.
    move(72, 136, 12);
    move(84, 148, 64);
    move(148, 212, 8);
    move(156, 220, 96);
    move(252, 316, 128);
    move(380, 444, 32);
    move(412, 476, 4);
    move(416, 480, 1536);
    move(1952, 2016, 768);
    move(2720, 2784, 1024);
    move(3744, 3808, 4);
    move(3752, 3812, 20);
    move(3784, 3832, 256);
    std::memcpy(static_cast<void*>(d), out, sizeof(out));
    // Version 10 brings overlay texts, from which the instruments are resolved. Earlier ones have
    // only the instruments, so the texts are made from them.
    if (v == 10)
      ResolveOverlays(d, r_);
    else
      OverlaysToText(d, r_);
  }

  // Unknown names are skipped and the rest close up: of three names with the second unknown, two
  // ids remain and the count becomes 2.
  void NamesToBlocks(const char* names, int slots, VIEW_ATTR_13* a) {
    const int count = std::clamp(a->blockCount, 0, slots);
    int found = 0;
    for (int i = 0; i < count && found < kViewBlockSlots; ++i) {
      uint16_t id;
      const std::string name = FixedText(names + 16 * i, 16);
      if (!name.empty() && r_.FindBlock(name, &id)) a->blocks[found++] = id;
    }
    for (int i = found; i < kViewBlockSlots; ++i) a->blocks[i] = 0;
    // A list without any hit still gets one entry, with id 0, so the count is never zero here.
    if (found == 0) {
      a->blocks[0] = 0;
      found = 1;
    }
    a->blockCount = found;
  }

  std::string_view body_;
  const VersionInfo& v_;
  PageResolver& r_;
  PageContent* out_;
  std::set<uint32_t> visited_;
};

// Opening at the end makes tellg give the size. An empty file counts as read, so it is later
// reported as invalid, not missing.
bool ReadWhole(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes->resize(static_cast<size_t>(size));
  in.seekg(0);
  return static_cast<bool>(in.read(bytes->data(), size));
}

void FreeTree(PaneNode* n) {
  if (n == nullptr) return;
  FreeTree(n->first);
  FreeTree(n->second);
  delete n;
}

// Appends nodes to body in the order the reader can follow; the root comes first and so lies at
// offset 0.
class TreeWriter {
 public:
  TreeWriter(const PageLeafSource& source, PageResolver& r) : source_(source), r_(r) {}

  void Write(const PaneNode* n) {
    // An offset, not a pointer, because body may move in memory as it grows.
    const size_t at = body.size();
    body.resize(at + kPageNodeSize);
    const bool leaf = n->IsLeaf();
    PutU32(&body, at + 8, leaf ? 1 : 0);
    PutU32(&body, at + 12, static_cast<uint32_t>(n->kind));
    std::memcpy(body.data() + at + 16, &n->ratio, 4);
    if (leaf) {
      WriteLeaf(n);
      return;
    }
    if (n->first != nullptr) {
      // The child starts at the current end of the body, so its offset is stored just before it is
      // written. A missing child keeps the 0 from resize.
      PutU32(&body, at, static_cast<uint32_t>(body.size()));
      Write(n->first);
    }
    if (n->second != nullptr) {
      PutU32(&body, at + 4, static_cast<uint32_t>(body.size()));
      Write(n->second);
    }
  }

  std::string body;

 private:
  void WriteLeaf(const PaneNode* n) {
    VIEW_ATTR_13 attr;
    MVCDATA_12 data;
    InitViewAttr(&attr, 0);
    InitPaneData(&data, 0);
    // Without a source the leaf is written with the defaults set above.
    if (source_) source_(n, &attr, &data);
    std::memset(attr.handOver, 0, sizeof(attr.handOver));
    char record[kPageViewRecordSize] = {};
    std::memcpy(record, &attr, sizeof(attr));
    // Names are stored for report views only, the one kind for which ConvertView reads them; for
    // others the area stays zero.
    if (attr.kind == VIEW_REPORT) {
      const int count = std::clamp(attr.blockCount, 0, kViewBlockSlots);
      for (int i = 0; i < count; ++i) CopyText(record + 504 + 16 * i, 16, r_.BlockName(attr.blocks[i]));
    }
    CopyText(record + 1528, 32, r_.InstrumentText(attr.instrument));
    // The texts are rebuilt from the current overlays because the reader trusts them over the
    // stored instruments.
    OverlaysToText(&data, r_);
    body.append(record, sizeof(record));
    body.append(reinterpret_cast<const char*>(&data), sizeof(data));
  }

  const PageLeafSource& source_;
  PageResolver& r_;
};

}  // namespace

PageContent::~PageContent() { FreeTree(top); }

// The tree now belongs to the caller. The leaves stay here and still point at its nodes.
PaneNode* PageContent::Release() {
  PaneNode* t = top;
  top = nullptr;
  return t;
}

PageRead ParsePageBytes(std::string_view bytes, PageResolver& resolver, PageContent* out) {
  // Earlier content goes first, so it is lost even when the new bytes turn out invalid.
  FreeTree(out->Release());
  out->leaves.clear();
  // Length test first: nothing below reads a header field of a short file.
  if (bytes.size() < kPageHeaderSize + 1) return PageRead::kInvalid;
  const VersionInfo* v = nullptr;
  for (const VersionInfo& info : kVersions)
    if (std::memcmp(bytes.data(), info.magic, 8) == 0) v = &info;
  if (v == nullptr) return PageRead::kInvalid;
  // The stored length must match exactly; a cut-off file and one with extra bytes are both
  // refused.
  if (GetU32(bytes, 72) != bytes.size() - kPageHeaderSize) return PageRead::kInvalid;
  // Name and version are set before the body is checked, so they count only after kOk.
  out->name = FixedText(bytes.data() + 8, 64);
  out->version = v->version;
  TreeReader reader(bytes.substr(kPageHeaderSize), *v, resolver, out);
  PaneNode* top = nullptr;
  const bool ok = reader.Read(0, nullptr, 0, &top);
  out->top = top;
  if (!ok) {
    FreeTree(out->Release());
    out->leaves.clear();
    return PageRead::kInvalid;
  }
  return PageRead::kOk;
}

PageRead ReadPageFile(const std::string& path, PageResolver& resolver, PageContent* out) {
  std::string bytes;
  // Returns before the parser runs, so a missing file leaves the previous content of out
  // untouched.
  if (!ReadWhole(path, &bytes)) return PageRead::kMissing;
  return ParsePageBytes(bytes, resolver, out);
}

std::string BuildPageBody(const PaneNode* top, const PageLeafSource& source, PageResolver& resolver) {
  TreeWriter w(source, resolver);
  if (top != nullptr) w.Write(top);
  // body is a member, so without the move it would be copied. A null top gives an empty body,
  // which ParsePageBytes does not accept as a page.
  return std::move(w.body);
}

bool WritePageFile(const std::string& path, std::string_view name, const PaneNode* top, const PageLeafSource& source,
                   PageResolver& resolver, bool truncate) {
  std::string old;
  if (!truncate) {
    // A failed read is no error: old is then normally empty and the given name is used. With a
    // complete old header the name in the file wins over the argument.
    ReadWhole(path, &old);
  }
  std::string file(kPageHeaderSize, '\0');
  std::memcpy(file.data(), "vxpage13", 8);
  if (old.size() >= kPageHeaderSize)
    std::memcpy(file.data() + 8, old.data() + 8, 64);
  else
    CopyText(file.data() + 8, 64, name);
  file += BuildPageBody(top, source, resolver);
  // Saving in place never shortened the file: the old tail stays and is counted.
  if (old.size() > file.size()) file.append(old, file.size(), std::string::npos);
  // Counted after the tail is added, so the exact length test in ParsePageBytes holds. If the old
  // file had 9000 bytes and the new one has 6000, the last 3000 stay; no node points to them, so
  // the reader passes them by.
  PutU32(&file, 72, static_cast<uint32_t>(file.size() - kPageHeaderSize));
  return platform::SaveFileContents(path, file);
}
