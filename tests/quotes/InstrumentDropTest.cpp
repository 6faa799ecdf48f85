// Instruments dragged between quote lists, headless: the drag text, the
// transfer file handed from the drop target to the list, inserting and moving
// members of a user block at the row under the mouse, foreign text ignored,
// the two refusals, and hostile transfer files.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ReportViewFixture.h"
#include "market/TBlockGroup.h"
#include "platform/dragdrop/DragDrop.h"
#include "platform/files/FileApi.h"
#include "platform/text/GbkCodec.h"
#include "quotes/StockDrop.h"

namespace quotestest {
namespace {

class InstrumentDropTest : public ReportViewTest {
 protected:
  void SetUp() override {
    ReportViewTest::SetUp();
    user_ = e.blocks->AllocBlock();
    ASSERT_NE(user_, nullptr);
    const std::string name = platform::GBK("自选一");
    std::memcpy(user_->name, name.data(), name.size());
    for (int i = 0; i < 4; ++i) Add(i);
  }
  void Add(int index) {
    BlockMember& m = user_->members[user_->memberCount];
    m = BlockMember{};
    m.market = kFutures;
    m.index = static_cast<std::uint16_t>(index);
    m.position = user_->memberCount++;
  }
  TReport& OpenUser() { return Open(user_->id); }
  std::vector<int> Members() const {
    std::vector<int> out;
    for (int i = 0; i < user_->memberCount; ++i) out.push_back(user_->members[i].index);
    return out;
  }
  // Drags the instrument onto the middle of a grid row of the list (or below
  // its rows) and lets the list handle the drop.
  DWORD DragTo(int index, int gridRow) {
    const RECT c = Cell(1, std::min(gridRow, report_->Model().RowCount() - 1));
    POINT p{(c.left + c.right) / 2, gridRow < report_->Model().RowCount() ? (c.top + c.bottom) / 2 : c.bottom + 40};
    ClientToScreen(Grid(), &p);
    e.env.driver.Drags().Script({p});
    const DWORD effect = DragInstrument(e.Stk(kFutures, index));
    e.env.driver.ProcessPending();
    return effect;
  }
  BlockRecord* user_ = nullptr;
};

TEST_F(InstrumentDropTest, DropsInsertAndMoveMembersAtTheRowUnderTheMouse) {
  EXPECT_EQ(InstrumentDragText(e.Stk(kFutures, 5)), "sf,zn1301");
  TReport& r = OpenUser();
  ASSERT_EQ(r.RowCount(), 4);
  EXPECT_EQ(DragTo(5, 3), DROPEFFECT_COPY);
  EXPECT_EQ(Members(), (std::vector<int>{0, 1, 5, 2, 3})) << "inserted as the 3rd member";
  EXPECT_EQ(r.RowCount(), 5);
  EXPECT_EQ(r.Model().Row(), 3);
  for (int i = 0; i < user_->memberCount; ++i) EXPECT_EQ(user_->members[i].position, i);
  DragTo(0, 4);
  EXPECT_EQ(Members(), (std::vector<int>{1, 5, 2, 0, 3})) << "moved to the 4th place";
  DragTo(7, 99);
  EXPECT_EQ(Members(), (std::vector<int>{1, 5, 2, 0, 3, 7})) << "below the rows: appended";
  EXPECT_EQ(r.RowCount(), 6);
  DragTo(2, 3);  // already there: only selected
  EXPECT_EQ(Members(), (std::vector<int>{1, 5, 2, 0, 3, 7}));
  EXPECT_EQ(r.Model().Row(), 3);
  EXPECT_TRUE(e.env.Boxes().empty());
}

TEST_F(InstrumentDropTest, ForeignTextIsIgnoredAndTheTwoRefusalsShowTheirMessages) {
  OpenUser();
  // Plain text from elsewhere: the target offers copy, the drop does nothing.
  platform::DragData foreign;
  foreign.formats["CF_TEXT"] = "hello world";
  RECT c = Cell(1, 2);
  POINT p{(c.left + c.right) / 2, (c.top + c.bottom) / 2};
  ClientToScreen(Grid(), &p);
  e.env.driver.Drags().Script({p});
  DWORD effect = 99;
  DoDragDrop(foreign, DROPEFFECT_COPY, &effect);
  e.env.driver.ProcessPending();
  EXPECT_EQ(e.env.driver.Drags().Drags().back().effects.front(), static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(Members(), (std::vector<int>{0, 1, 2, 3}));

  // A full user block.
  user_->memberCount = TBlockGroup::kMaxMembers;
  DragTo(30, 2);
  user_->memberCount = 4;
  ASSERT_FALSE(e.env.Boxes().empty());
  EXPECT_EQ(e.env.Boxes().back(), "错误:自选品种数量太多，请加至其它自选板块。  ");

  // A market block lacks the instrument.
  Open(kFutures);
  e.env.driver.Drags().Script({p});
  DragInstrument(e.Stk(kStocks, 1));
  e.env.driver.ProcessPending();
  EXPECT_EQ(e.env.Boxes().back(), "错误:不能向系统板块中添加品种。  ");
}

TEST_F(InstrumentDropTest, TransferFilesAreCreatedExclusivelyAndReadOnlyToTheBytesRead) {
  // A number taken by another file is skipped, never overwritten.
  const std::uint32_t first = 0x7F000000u + static_cast<std::uint32_t>(::getpid() & 0xFFFF) * 16;
  std::ofstream(DropTransferPath(first), std::ios::binary) << "taken";
  std::uint32_t n = 0;
  ASSERT_TRUE(WriteDropTransfer("sf,cu1301", first, &n));
  EXPECT_EQ(n, first + 1);
  std::ifstream taken(DropTransferPath(first), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(taken), {}), "taken");
  std::filesystem::remove(DropTransferPath(first));
  STKPTR s;
  ASSERT_TRUE(ReadDropTransfer(n, &s));
  EXPECT_EQ(s.market, kFutures);
  EXPECT_EQ(s.index, 0);
  EXPECT_FALSE(std::filesystem::exists(DropTransferPath(n))) << "deleted by the reader";
  // Longer than 63 bytes, or no comma: no file.
  EXPECT_FALSE(WriteDropTransfer("sf," + std::string(70, 'x'), first, &n));
  EXPECT_FALSE(WriteDropTransfer("sf cu1301", first, &n));

  // A file of 300 bytes without any NUL, one naming an unknown market, and
  // one without its final NUL.
  std::ofstream(DropTransferPath(first + 7), std::ios::binary) << std::string(300, 'a');
  EXPECT_FALSE(ReadDropTransfer(first + 7, &s));
  std::ofstream(DropTransferPath(first + 8), std::ios::binary) << std::string("zz\0cu1301\0", 10);
  EXPECT_FALSE(ReadDropTransfer(first + 8, &s));
  std::ofstream(DropTransferPath(first + 9), std::ios::binary) << std::string("SF\0CU1301", 9);
  EXPECT_TRUE(ReadDropTransfer(first + 9, &s)) << "letter case ignored, ended at the bytes read";

  // Drop points on a monitor left of or above the first stay negative.
  for (POINT q : {POINT{-20, 5}, POINT{30, -1200}, POINT{1919, 1079}}) {
    const LPARAM packed = static_cast<LPARAM>((static_cast<std::uint32_t>(q.x) & 0xFFFF) |
                                              ((static_cast<std::uint32_t>(q.y) & 0xFFFF) << 16));
    const POINT back = UnpackDropPoint(packed);
    EXPECT_EQ(back.x, q.x);
    EXPECT_EQ(back.y, q.y);
  }
}

}  // namespace
}  // namespace quotestest
