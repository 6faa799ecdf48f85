// The install's default page (dist-template/cfg/vxpage0.ppg): four panes of
// the main view kinds, and a picture of a window showing it.
#include <QDir>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "PageWindowFixture.h"
#include "platform/text/GbkCodec.h"

namespace pages::testing {
namespace {

// The market as the install page is made against: the system blocks and the
// default indicators.
class InstallTables : public TableStandIn {
 public:
  InstallTables() {
    // Only the six system blocks remain, with the ids 1 to 6 in list order. Their names are stored
    // as GBK bytes, like the page name given to WritePageFile below.
    blocks.clear();
    uint16_t id = 1;
    for (const char* name : {"上海期货", "大连商品", "郑州商品", "美汇", "上海黄金", "LME"})
      blocks[platform::GBK(name)] = id++;
  }
  int IndicatorPaneType(std::string_view name) override {
    if (name == "K") return 2;
    if (name == "MA") return 1;
    if (name == "VOL" || name == "MACD") return 0;
    return -1;
  }
};

// Top: quote list | intraday trend; bottom: K-line chart | F10 text.
std::string BuildInstallPage() {
  InstallTables tables;
  // The nodes are plain allocations without an owner; free_tree deletes them once the file is
  // written.
  auto leaf = [](int32_t kind, float ratio) {
    auto* n = new PaneNode;
    n->kind = kind;
    n->ratio = ratio;
    return n;
  };
  auto join = [](PaneNode* n, PaneNode* a, PaneNode* b) {
    n->first = a;
    n->second = b;
    a->parent = b->parent = n;
    return n;
  };
  // A child's kind says which part of its parent it takes and its ratio how much: two halves one
  // above the other, each cut 0.45 to 0.55 from left to right. The root keeps 1.0.
  PaneNode* top =
      join(leaf(kPaneLeft, 1.0f), join(leaf(kPaneTop, 0.5f), leaf(kPaneLeft, 0.45f), leaf(kPaneRight, 0.55f)),
           join(leaf(kPaneBottom, 0.5f), leaf(kPaneLeft, 0.45f), leaf(kPaneRight, 0.55f)));
  const std::map<const PaneNode*, int16_t> kinds{{top->first->first, VIEW_REPORT},
                                                 {top->first->second, VIEW_TREND},
                                                 {top->second->first, VIEW_KLINE},
                                                 {top->second->second, VIEW_F10}};
  auto source = [&](const PaneNode* n, VIEW_ATTR_13* attr, MVCDATA_12* data) {
    // The committed file is compared byte for byte, so no stray memory may get into the record.
    std::memset(static_cast<void*>(attr), 0, sizeof(*attr));
    InitViewAttributes(kinds.at(n), attr, tables);
    InitDefaultPaneData(data, tables);
  };
  const std::string path = (std::filesystem::temp_directory_path() / "kalo-install-page.ppg").string();
  // A leftover of an aborted run must not mix with the new bytes.
  std::filesystem::remove(path);
  EXPECT_TRUE(WritePageFile(path, platform::GBK("默认页面"), top, source, tables, true));
  // A std::function, because the lambda has to call itself. Children go before their parent, and a
  // leaf's null children end the descent.
  std::function<void(PaneNode*)> free_tree = [&](PaneNode* n) {
    if (n == nullptr) return;
    free_tree(n->first);
    free_tree(n->second);
    delete n;
  };
  free_tree(top);
  std::ifstream in(path, std::ios::binary);
  // The extra brackets round the first argument keep this from being read as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

std::string InstallPagePath() {
  // The data folder is tests/pages/data, which need not exist.
  const std::filesystem::path tests = std::filesystem::path(qEnvironmentVariable("KALO_TEST_DATA_DIR").toStdString());
  // From tests/pages/data the parent is tests/pages, and ../../ leads on to the root that holds
  // dist-template. lexically_normal works on the text alone, so no folder on the way has to exist.
  return (tests.parent_path() / "../../dist-template/cfg/vxpage0.ppg").lexically_normal().string();
}

class InstallPageTest : public PageWindowTest {};

// KALO_UPDATE_GOLDEN=1 writes the file anew.
TEST_F(InstallPageTest, CommittedFileIsTheFourPaneDefault) {
  const std::string made = BuildInstallPage();
  if (!qEnvironmentVariableIsEmpty("KALO_UPDATE_GOLDEN")) {
    // The unnamed stream closes at the end of this statement, so the checks below read the file
    // just written.
    std::ofstream(InstallPagePath(), std::ios::binary) << made;
  }
  std::ifstream in(InstallPagePath(), std::ios::binary);
  ASSERT_TRUE(in) << InstallPagePath();
  const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(committed, made);
  // A 76-byte header, 3 inner nodes of 20 bytes, and 4 leaves of 5708 bytes each: 22968 in all.
  EXPECT_EQ(committed.size(), 76u + 3 * 20 + 4 * (20 + 1560 + 4128));

  InstallTables tables;
  PageContent page;
  ASSERT_EQ(ParsePageBytes(committed, tables, &page), PageRead::kOk);
  EXPECT_EQ(page.version, 13);
  ASSERT_EQ(page.leaves.size(), 4u);
  // Leaves come in tree order, the first child before the second.
  const int16_t order[] = {VIEW_REPORT, VIEW_TREND, VIEW_KLINE, VIEW_F10};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(page.leaves[i]->attr.kind, order[i]) << i;
  EXPECT_EQ(page.leaves[0]->attr.blockCount, 6) << "the system blocks, by name";
  EXPECT_STREQ(page.leaves[2]->attr.paneIndicators[1], "VOL");
}

TEST_F(InstallPageTest, ScreenshotOfTheDefaultPage) {
  main_->resize(800, 500);
  driver_->ProcessPending();
  TMultiViewMain& p = open(kPageFromFile, InstallPagePath());
  ASSERT_EQ(p.Views().size(), 4u);
  // Three colours that differ, so a pixel shows which ring was drawn.
  p.ActiveSubWndBorder = RGB(255, 200, 0);
  p.SubWndBorder = RGB(90, 90, 90);
  p.SubWndBorderInner = RGB(40, 40, 140);
  InvalidateRect(p.Handle(), nullptr, TRUE);
  driver_->ProcessPending();
  const QImage shot = main_->grab().toImage();
  const QString file = QDir::current().filePath("pages_default_page.png");
  ASSERT_TRUE(shot.save(file)) << file.toStdString();

  for (TMultiViewChild* v : p.Views()) {
    const PaneNode* n = v->node;
    const int cx = n->left + n->width / 2, cy = n->top + n->height / 2;
    EXPECT_EQ(Pixel(shot, cx, cy), AsRgb(StandInView::ColourOf(v->m_Attr.kind))) << v->m_Attr.kind;
    // Frame rings: two in the active colour, else the border and (quote lists) the inner border.
    const bool active = v == p.ActiveView();
    EXPECT_EQ(Pixel(shot, n->left, cy), AsRgb(active ? p.ActiveSubWndBorder : p.SubWndBorder));
    // The second ring, 1 px further in: only a quote list has an inner border, the other inactive
    // panes show the page background there.
    const COLORREF inner =
        active ? p.ActiveSubWndBorder : (v->m_Attr.kind == VIEW_REPORT ? p.SubWndBorderInner : kPageBackground);
    EXPECT_EQ(Pixel(shot, n->left + 1, cy), AsRgb(inner));
    // The maximise button in the pane's top-right corner.
    const RECT strip = rectOf(v->m_pCmdBox->m_hWnd);
    const RECT pane = rectOf(v->Handle());
    EXPECT_EQ(strip.right, pane.right - 1);
    EXPECT_EQ(Pixel(shot, strip.left + 5, strip.top + 2), AsRgb(CmdBoxGlyphColour(kPageBackground)));
  }
  EXPECT_EQ(p.ActiveView(), p.Views()[0]);
}

}  // namespace
}  // namespace pages::testing
