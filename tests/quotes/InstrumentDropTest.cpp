// Instruments dragged between quote lists, headless: the drag text, the
// transfer file handed from the drop target to the list, inserting and moving
// members of a user block at the row under the mouse, foreign text ignored,
// the two refusals, and hostile transfer files.
#include <filesystem>
#include <fstream>

#include "ReportViewFixture.h"
#include "market/TBlockGroup.h"
#include "platform/dragdrop/DragDrop.h"
#include "platform/files/FileApi.h"
#include "platform/text/GbkCodec.h"
#include "quotes/InstrumentDrop.h"

namespace quotestest {
namespace {

class InstrumentDropTest : public ReportViewTest {
 protected:
  void SetUp() override {
    ReportViewTest::SetUp();
    folder_ = e.env.tree.path("appdata");
    std::filesystem::create_directories(folder_);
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
  TReport& OpenUser() {
    TReport& r = Open(user_->id);
    r.SetDropFolder(folder_);
    return r;
  }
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
  std::string folder_;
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
  EXPECT_TRUE(std::filesystem::is_empty(folder_)) << "every transfer file is deleted";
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
  Open(kFutures).SetDropFolder(folder_);
  e.env.driver.Drags().Script({p});
  DragInstrument(e.Stk(kStocks, 1));
  e.env.driver.ProcessPending();
  EXPECT_EQ(e.env.Boxes().back(), "错误:不能向系统板块中添加品种。  ");
}

TEST_F(InstrumentDropTest, TransferFilesAreCreatedExclusivelyAndReadOnlyToTheBytesRead) {
  // Two drops in quick succession get two numbers; a number taken by another
  // file is skipped, never overwritten.
  InstrumentDropTarget target(0, folder_);
  platform::DragData data;
  data.formats["CF_TEXT"] = "sf,cu1301";
  ASSERT_EQ(target.Drop(data, POINT{-20, 5}, 0, DROPEFFECT_COPY), static_cast<DWORD>(DROPEFFECT_COPY));
  const std::uint32_t first = target.LastNumber();
  std::ofstream(platform::ResolvePath(TransferFileName(folder_, first + 1)), std::ios::binary) << "taken";
  ASSERT_EQ(target.Drop(data, POINT{0, 0}, 0, DROPEFFECT_COPY), static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(target.LastNumber(), first + 2);
  std::ifstream taken(platform::ResolvePath(TransferFileName(folder_, first + 1)), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(taken), {}), "taken");
  STKPTR s;
  ASSERT_TRUE(ReadDroppedInstrument(folder_, first, &s));
  EXPECT_EQ(s.market, kFutures);
  EXPECT_EQ(s.index, 0);
  EXPECT_FALSE(std::filesystem::exists(platform::ResolvePath(TransferFileName(folder_, first))));
  // Longer than 63 bytes, or no comma: no file.
  data.formats["CF_TEXT"] = "sf," + std::string(70, 'x');
  EXPECT_EQ(target.Drop(data, POINT{0, 0}, 0, DROPEFFECT_COPY), static_cast<DWORD>(DROPEFFECT_NONE));

  // A file of 260 bytes without any NUL, and one naming an unknown market.
  std::ofstream(platform::ResolvePath(TransferFileName(folder_, 7)), std::ios::binary) << std::string(300, 'a');
  EXPECT_FALSE(ReadDroppedInstrument(folder_, 7, &s));
  std::ofstream(platform::ResolvePath(TransferFileName(folder_, 8)), std::ios::binary)
      << std::string("zz\0cu1301\0", 10);
  EXPECT_FALSE(ReadDroppedInstrument(folder_, 8, &s));
  std::ofstream(platform::ResolvePath(TransferFileName(folder_, 9)), std::ios::binary)
      << std::string("SF\0CU1301", 9);  // no final NUL
  EXPECT_TRUE(ReadDroppedInstrument(folder_, 9, &s)) << "case-insensitive, ended at the bytes read";

  // Drop points on a monitor left of or above the first stay negative.
  for (POINT q : {POINT{-20, 5}, POINT{30, -1200}, POINT{1919, 1079}}) {
    const POINT back = UnpackDropPoint(PackDropPoint(q));
    EXPECT_EQ(back.x, q.x);
    EXPECT_EQ(back.y, q.y);
  }
}

}  // namespace
}  // namespace quotestest
