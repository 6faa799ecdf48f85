// The block list, the block editor and the market list, headless over the
// test markets: which blocks each list shows, candidates found by code, name
// and pinyin initials, the member list's moves, the editor's refusals, and
// user blocks made, renamed and deleted reaching the open quote list.
#include <filesystem>

#include "ReportViewFixture.h"
#include "controls/ControlSetLook.h"
#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"
#include "platform/shell/ScriptedDialogs.h"
#include "platform/text/GbkCodec.h"
#include "quotes/BlockDialogs.h"

namespace quotestest {
namespace {

using quotes::TEdtBlk;
using quotes::TMarketSelectDlg;
using quotes::TModiBk;

// The pictures go to the folder the tests start in (the fixture moves into a scratch folder).
const std::filesystem::path kBuildFolder = std::filesystem::current_path();

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Rows come back in the order shown, so a comparison against the result checks the order and the
// count as well as the texts.
QStringList Column(QTreeWidget* list, int column) {
  QStringList out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(column);
  return out;
}

// The main window's part of a deleted block: every quote list drops it.
class DeletionWindow : public platform::Window {
 public:
  // The handle has to exist before the fixture's SetUp, which hands it to the host as the main
  // window.
  DeletionWindow() { CreateHandle(platform::WindowParams{}); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // wParam carries the block's id. The id is noted even while no report is attached, so a test
    // can check the message without an open list.
    if (msg == quotes::kBlockDeletedMessage) {
      deleted.push_back(static_cast<int>(wParam));
      if (report != nullptr) report->RemoveBlockTab(static_cast<int>(wParam));
      return 0;
    }
    return platform::Window::WndProc(msg, wParam, lParam);
  }
  std::vector<int> deleted;
  // Borrowed from the test that opened the list; while null, a deletion is recorded and nothing
  // else happens.
  TReport* report = nullptr;
};

class MenuCountingHost : public RecordingQuoteHost {
 public:
  void RebuildUserBlockMenu() override { ++menuRebuilds; }
  // Keeps the code and the first number as a pair and drops the stock and the last argument.
  void NotifyViews(int code, const STKPTR&, int a, int) override { notified.emplace_back(code, a); }
  int menuRebuilds = 0;
  std::vector<std::pair<int, int>> notified;
};

class BlockDialogsTest : public ReportViewTest {
 protected:
  // The base set-up comes first because e.blocks is read here. From then on menu rebuilds and view
  // notices arrive in counting_, and block deletions in deletion_.
  void SetUp() override {
    ReportViewTest::SetUp();
    counting_.blocks = e.blocks.get();
    counting_.main = deletion_.Handle();
    SetQuoteHost(&counting_);
  }
  platform::ScriptedDialogs& Dialogs() { return e.env.driver.Dialogs(); }
  // Writes a block straight into the table, past the dialogs and their checks. The name is copied
  // without a terminator of its own: the zeroed field supplies it, so the GBK form must be shorter
  // than the field.
  BlockRecord* Block(const char* nameUtf8, int type, std::vector<int> stockIndexes = {}) {
    BlockRecord* b = e.blocks->AllocBlock();
    std::memset(b->name, 0, sizeof b->name);
    const std::string gbk = platform::GBK(nameUtf8);
    std::memcpy(b->name, gbk.data(), gbk.size());
    b->type = static_cast<std::uint8_t>(type);
    for (int i : stockIndexes) {
      BlockMember& m = b->members[b->memberCount];
      m = BlockMember{};
      m.market = kStocks;
      m.index = static_cast<std::uint16_t>(i);
      // memberCount is both the free slot and the position, so it goes up last: {1, 2} gives slot
      // 0 index 1 and position 0, then slot 1 index 2 and position 1.
      m.position = b->memberCount++;
    }
    return b;
  }
  std::string LastBox() {
    const auto& b = Dialogs().Boxes();
    return b.empty() ? std::string() : b.back().caption + ":" + b.back().text;
  }

  DeletionWindow deletion_;
  MenuCountingHost counting_;
};

TEST_F(BlockDialogsTest, TheListsShowTheBlocksOfTheirCallers) {
  Block("^服务器子", kBlockServer, {1});
  BlockRecord* gone = Block("已删除", kBlockUser, {1});
  // Cleared after the block is filled in, so it is the flag and not a missing name or member that
  // keeps the block out of the list.
  gone->inUse = 0;
  Block("^系统", kBlockSystem, {1});
  Block("自选", kBlockUser, {1, 2});

  TEdtBlk chooser(nullptr, 0, *e.blocks, kBlockUser, kBlockMarket, quotes::kBlockListChoose);
  EXPECT_EQ(chooser.windowTitle(), Q("选择板块"));
  EXPECT_TRUE(chooser.NewButton->isHidden());
  EXPECT_TRUE(chooser.DeleteButton->isHidden());
  const QStringList names = Column(chooser.List, 0);
  // Both spellings are looked for, because a listed block loses its leading ^ and would otherwise
  // slip past the check.
  EXPECT_FALSE(names.contains(Q("服务器子"))) << "server sub-blocks are never listed";
  EXPECT_FALSE(names.contains(Q("^服务器子")));
  EXPECT_FALSE(names.contains(Q("已删除"))) << "blocks not in use are not listed";
  EXPECT_TRUE(names.contains(Q("系统"))) << "the leading ^ is not shown";
  EXPECT_EQ(names.back(), Q("自选"));
  // The double click takes the current row. The last row is 自选, and its id must be the last one in
  // Ids(), which runs in the order of the rows.
  chooser.List->setCurrentItem(chooser.List->topLevelItem(names.size() - 1));
  chooser.ListDblClick();
  EXPECT_TRUE(chooser.Chosen());
  EXPECT_EQ(chooser.ChosenId(), chooser.Ids().back());

  TEdtBlk editor(nullptr, 0, *e.blocks, kBlockUser, kBlockMarket, quotes::kBlockListEdit);
  EXPECT_EQ(editor.windowTitle(), Q("编辑板块"));
  EXPECT_FALSE(editor.NewButton->isHidden());
  EXPECT_EQ(Column(editor.List, 0), QStringList{Q("自选")}) << "the editing modes list user blocks only";

  TMarketSelectDlg markets(nullptr, 0);
  // Stops the test here on a wrong count, since the rows are dereferenced below.
  ASSERT_EQ(markets.List->topLevelItemCount(), 3);
  EXPECT_EQ(markets.List->topLevelItem(2)->text(2), Q("国内期货"));
  EXPECT_EQ(markets.List->topLevelItem(0)->text(3), Q("未知"));
  markets.OkClick();
  EXPECT_EQ(markets.Market(), -1) << "nothing chosen without a selected row";
  markets.List->setCurrentItem(markets.List->topLevelItem(2));
  markets.OkClick();
  EXPECT_EQ(markets.Market(), 2);
}

TEST_F(BlockDialogsTest, TheEditorFindsCandidatesAndOrdersItsMembers) {
  TModiBk m(nullptr, 0, *e.blocks);
  // -1 stands for a new block: it gets a default name, and its id equals the table's present block
  // count.
  m.LoadBlock(-1);
  EXPECT_EQ(m.NameEdit->text(), Q("新板块"));
  EXPECT_EQ(static_cast<int>(m.Built().id), e.blocks->BlockCount());
  // The expected names and the count of 4 below hold for market 0, so another starting market ends
  // the test.
  ASSERT_EQ(m.MarketCombo->currentIndex(), 0);
  EXPECT_EQ(m.Candidates().size(), 4u) << "market 0's instruments";

  struct Typed {
    const char* text;
    QStringList names;
  };
  for (const Typed& t : {Typed{"HD", {Q("邯郸钢铁")}}, Typed{"600", {Q("浦发银行"), Q("邯郸钢铁")}},
                         Typed{"沪深", {Q("沪深300")}}, Typed{".Z", {Q("上证指数")}}, Typed{"XYZ", {}}}) {
    // CodeChange is called by hand after each new text, so the candidates are up to date before
    // they are read. HD are the pinyin initials of 邯郸, 600 is the start of two codes, and 沪深 is
    // part of a name.
    m.CodeEdit->setText(Q(t.text));
    m.CodeChange();
    EXPECT_EQ(Column(m.CandidateList, 1), t.names) << t.text;
  }
  // Enter with one candidate adds it and starts again.
  m.CodeEdit->setText("HD");
  m.CodeChange();
  m.CodeEnter();
  EXPECT_TRUE(m.CodeEdit->text().isEmpty());
  EXPECT_EQ(m.Candidates().size(), 4u);
  // One member is there already and four candidates are listed, so three are added behind it and
  // the total is 4, not 5.
  m.AddAllClick();
  EXPECT_EQ(Column(m.MemberList, 1), (QStringList{Q("邯郸钢铁"), Q("上证指数"), Q("浦发银行"), Q("沪深300")}))
      << "a member already there is skipped";

  // Two selected members move up as a block; the first one cannot.
  m.MemberList->topLevelItem(0)->setSelected(true);
  m.MemberList->topLevelItem(2)->setSelected(true);
  m.MemberList->topLevelItem(3)->setSelected(true);
  // Row 0 has nowhere to go and stays. Rows 2 and 3 become 1 and 2, which pushes the unselected
  // 上证指数 from row 1 to the end.
  m.UpClick();
  EXPECT_EQ(Column(m.MemberList, 1), (QStringList{Q("邯郸钢铁"), Q("浦发银行"), Q("沪深300"), Q("上证指数")}));
  // Nothing is selected again between the moves, so this also checks that the selection follows
  // the items: the three now in rows 0 to 2 go down by one, and 上证指数 lands on top.
  m.DownClick();
  EXPECT_EQ(Column(m.MemberList, 1), (QStringList{Q("上证指数"), Q("邯郸钢铁"), Q("浦发银行"), Q("沪深300")}));
  // The same three are still selected, which leaves the one that never was.
  m.RemoveClick();
  EXPECT_EQ(Column(m.MemberList, 1), (QStringList{Q("上证指数")}));
  EXPECT_EQ(m.Members().size(), 1u);
}

TEST_F(BlockDialogsTest, TheEditorRefusesAnEmptyListAndATakenName) {
  Block("Mine", kBlockUser, {1});
  TModiBk m(nullptr, 0, *e.blocks);
  m.LoadBlock(-1);
  m.OkClick();
  EXPECT_EQ(LastBox(), "警告:请先选择商品。  ");
  EXPECT_FALSE(m.Accepted());
  // With members present the name is the one ground for refusal left.
  m.AddAllClick();
  m.NameEdit->setText("MINE");
  m.OkClick();
  EXPECT_EQ(LastBox(), "警告:板块“MINE”已存在，请使用其它的板块名称。  ") << "names compare ignoring case";
  EXPECT_FALSE(m.Accepted());
  m.NameEdit->setText(Q("我的一二三四五六七"));  // 18 GBK bytes: cut to 15, never half a character
  m.OkClick();
  ASSERT_TRUE(m.Accepted());
  // Seven characters take 14 bytes. An eighth would need 16, and cutting at byte 15 would split
  // it.
  EXPECT_EQ(platform::GbkToUtf8(m.Built().name), "我的一二三四五");
  EXPECT_EQ(static_cast<int>(m.Built().memberCount), 4);
  for (std::size_t i = 0; i < m.Members().size(); ++i) EXPECT_EQ(static_cast<std::size_t>(m.Members()[i].position), i);
}

TEST_F(BlockDialogsTest, UserBlocksMadeRenamedAndDeletedReachTheOpenList) {
  TEdtBlk list(nullptr, 0, *e.blocks, kBlockUser, kBlockUser, quotes::kBlockListEdit);
  auto edit = [](const char* name, const char* typed) {
    // Plays the user inside the modal editor, once it is open. The cast relies on the answer being
    // registered under the name TModiBk. A null typed text leaves the members alone; the pointers
    // are kept as they are, so callers pass literals.
    return [name, typed](const platform::ModalDialogCall& call) {
      auto* m = static_cast<TModiBk*>(call.dialog);
      m->NameEdit->setText(Q(name));
      if (typed != nullptr) {
        m->CodeEdit->setText(Q(typed));
        m->CodeChange();
        m->AddAllClick();
      }
      m->OkClick();
    };
  };
  // The answer is queued before the click, because the editor runs and closes within NewClick.
  Dialogs().AnswerDialog("TModiBk", IDOK, edit("新的", "600"));
  list.NewClick();
  ASSERT_EQ(list.Ids().size(), 1u);
  const int id = list.Ids()[0];
  BlockRecord* made = e.blocks->FindBlockById(id);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(static_cast<int>(made->type), kBlockUser);
  EXPECT_EQ(static_cast<int>(made->memberCount), 2);
  EXPECT_EQ(counting_.menuRebuilds, 1);
  // Kept for the end of the test, where the same group must be empty again.
  const BlockGroupRecord* group = e.blocks->FindUserBlockGroup();
  ASSERT_EQ(static_cast<int>(group->blockCount), 1);
  EXPECT_EQ(static_cast<int>(group->blockIds[0]), id);
  EXPECT_EQ(mkt::ProfileString(UserFile("blocks.ini"), platform::GBK("新的"), "I2", "", 64), "sh 600001")
      << "saved to the user blocks file";

  TReport& r = Open(kStocks, {static_cast<std::uint16_t>(kStocks), static_cast<std::uint16_t>(id)});
  // Attached before the deletion, so that the window's message handler can take the tab out of
  // this list.
  deletion_.report = &r;
  ASSERT_TRUE(r.ShowBlockTab(id, false));
  EXPECT_EQ(r.RowCount(), 2);

  Dialogs().AnswerDialog("TModiBk", IDOK, edit("改名", "HD"));
  list.ModifyClick();
  // Read through the pointer taken before the edit: a rename changes the record in place, and the
  // id stays.
  EXPECT_EQ(platform::GbkToUtf8(std::string(made->name)), "改名");
  EXPECT_EQ(static_cast<int>(made->memberCount), 2) << "邯郸钢铁 was a member already";
  EXPECT_EQ(list.List->topLevelItem(0)->text(0), Q("改名"));
  ASSERT_FALSE(counting_.notified.empty());
  EXPECT_EQ(counting_.notified.back(), std::make_pair(10, id));

  Dialogs().AnswerBox(IDNO);
  list.DeleteClick();
  EXPECT_EQ(list.Ids().size(), 1u) << "No keeps the block";
  Dialogs().AnswerBox(IDYES);
  list.DeleteClick();
  EXPECT_EQ(LastBox(), "确认:确实要删除选中的板块吗？  ");
  EXPECT_TRUE(list.Ids().empty());
  EXPECT_EQ(e.blocks->FindBlockById(id), nullptr);
  EXPECT_EQ(static_cast<int>(group->blockCount), 0);
  // One rebuild for the new block and one for the deletion; the rename and the refused deletion
  // added none.
  EXPECT_EQ(counting_.menuRebuilds, 2);
  // A single entry shows that answering No sent no message.
  EXPECT_EQ(deletion_.deleted, std::vector<int>{id});
  EXPECT_EQ(r.TabCount(), 1) << "the deleted block's tab is gone from the open list";
  EXPECT_EQ(r.m_Attr.currentBlock, static_cast<std::uint32_t>(kStocks));
}

// Pictures of the block list in its managing mode, the block editor and the
// market list: every button, edit, combo box and list wears the control
// set's look.
TEST_F(BlockDialogsTest, PicturesShowTheControlSetsLook) {
  Block("自选", kBlockUser, {1, 2});
  TEdtBlk list(nullptr, 0, *e.blocks, kBlockUser, kBlockMarket, quotes::kBlockListEdit);
  TModiBk editor(nullptr, 0, *e.blocks);
  editor.LoadBlock(-1);
  TMarketSelectDlg markets(nullptr, 0);
  const std::pair<QWidget*, const char*> windows[] = {
      {&list, "block_list_dialog.png"}, {&editor, "block_editor_dialog.png"}, {&markets, "block_market_dialog.png"}};
  for (const auto& [w, file] : windows) {
    w->show();
    // Pending events are handled between show and grab, so the picture has the laid-out and
    // painted window.
    e.env.driver.ProcessPending();
    const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Saved ahead of the look check, so a window that fails it still leaves its picture.
    ASSERT_TRUE(shot.save(QString::fromStdString((kBuildFolder / file).string()), "PNG"));
    EXPECT_EQ(controlstest::StockLooking(*w, shot), std::vector<std::string>{}) << file;
    w->hide();
  }
}

}  // namespace
}  // namespace quotestest
