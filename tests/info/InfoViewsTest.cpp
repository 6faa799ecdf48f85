// The information views in the running program: the frame built as the
// program builds it, logged in to the test quote service. A news pane lists
// the service's headlines, opens an article, marks it read and asks for older
// ones; a notice pane lists and opens the notices of exchanges 0 and 2; an
// F10 pane shows its items. Each writes an offscreen screenshot.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "app/FramePages.h"
#include "app/ProgramViews.h"
#include "app/TMFrame.h"
#include "app/keys/HotKeyTable.h"
#include "app/support/IdleParts.h"
#include "controls/ControlHandle.h"
#include "controls/VXPageTab.h"
#include "controls/XPButton.h"
#include "controls/XPEdit.h"
#include "info/InfoViews.h"
#include "info/NewsDialogs.h"
#include "info/ServerMessages.h"
#include "market/IInfoRequests.h"
#include "market/MarketTestEnv.h"
#include "market/ProfileAccess.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TNewsIndex.h"
#include "net/InfoRequestService.h"
#include "net/InfoSettings.h"
#include "net/LoginState.h"
#include "net/LoopbackResponders.h"
#include "pages/TMultiViewMain.h"
#include "platform/LoopbackPeer.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/files/FileApi.h"
#include "platform/painting/GdiWindowDcs.h"
#include "platform/printing/PrintJob.h"
#include "platform/process/ProcessList.h"
#include "platform/qt/QtApplication.h"
#include "platform/shell/ScriptedCommonDialogs.h"
#include "platform/shell/ScriptedDialogs.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinApi.h"
#include "quoteserver/QuoteServer.h"

namespace {

using quoteserver::QuoteServer;
using quoteserver::ServerOptions;

// The screenshots go to the test's build folder (the tests change the
// working folder into their install tree).
const std::filesystem::path& OutputFolder() {
  static const std::filesystem::path folder = std::filesystem::current_path();
  return folder;
}
const bool kOutputFolderTaken = !OutputFolder().empty();

constexpr std::int64_t kMorningMs = (1797206400LL + 2 * 3600 + 30) * 1000;

class InfoViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    platform::UseGdiWindowDcs();
    HotKeys().Load(HotKeyFile());
    ServerOptions o;
    o.simulatedStartMs = kMorningMs;
    server_ = std::make_unique<QuoteServer>(std::move(o));
    ASSERT_TRUE(server_->start());
    std::ofstream(env_.tree.path("bin/server.ini"), std::ios::binary)
        << "[Server]\r\nAddress=127.0.0.1\r\nPort=" << server_->addressPort() << "\r\nPort1=" << server_->infoPort()
        << "\r\nPort2=" << server_->realtimePort() << "\r\nNetTimeout=" << kDefaultNetTimeoutMs
        << "\r\n";  // a loaded machine may answer late
    std::ofstream(env_.user("SERVER.INI"), std::ios::binary) << "[Server]\r\nUserName=demo\r\nPassword=demo\r\n";
  }
  void TearDown() override {
    if (frame_ && !frame_->Closed()) frame_->FormClose();
    frame_.reset();
    env_.driver.ProcessPending();
    if (server_) server_->stop();
    CurrentLogin() = LoginState{};
  }

  // Null, with the boxes the login showed reported, when no page opened.
  TMultiViewMain* Start() {
    app::FrameParts parts;
    parts.views = app::RegisterProgramViews;
    parts.loadIndexStores = [] {};
    parts.loginDialog = [](bool, app::LoginService& service) {
      std::atomic<bool> done{false};
      std::atomic<int> outcome{3};
      std::thread connect([&] {
        if (service.LoginQuoteService(0, 0, false, false, 0) == 0) {
          service.CreateQuoteClients(0, false);
          outcome = 1;
        }
        done = true;
      });
      while (!done) platform::RunModalLoop([&] { return done.load(); });
      connect.join();
      return outcome.load();
    };
    idle_.Fill(parts);
    frame_ = std::make_unique<app::TMFrame>(std::move(parts));
    frame_->FormCreate();
    frame_->setWindowState(Qt::WindowNoState);
    frame_->resize(1000, 700);
    frame_->show();
    frame_->FormShow();
    env_.driver.ProcessPending();
    auto* pages = dynamic_cast<app::FramePages*>(frame_->Pages());
    if (pages == nullptr || pages->Page() == nullptr) {
      ADD_FAILURE() << "the frame opened no page; boxes shown:" << env_.ShownBoxes();
      return nullptr;
    }
    return pages->Page();
  }

  template <class View>
  View* Open(TMultiViewMain& page, int16_t kind, uint32_t block = 0, STKPTR instrument = STKPTR()) {
    VIEW_ATTR_13 attr{};
    InitViewAttributes(kind, &attr, dynamic_cast<app::FramePages&>(*frame_->Pages()).Resolver());
    attr.currentBlock = block;
    if (!instrument.IsNone()) CopyStk(&attr.instrument, instrument);
    TMultiViewChild* list = page.Views()[0];
    if (!page.SplitPane(list, false, &attr)) return nullptr;
    for (TMultiViewChild* v : page.Views()) {
      if (auto* view = dynamic_cast<View*>(v)) {
        Pump([&] { return view->m_bAttached != 0; });
        return view;
      }
    }
    return nullptr;
  }

  bool Pump(const std::function<bool()>& done) { return PumpUntil(env_.driver, done, 10'000); }

  // The view's picture: a pane paints into its own form's image.
  static QImage Image(info::InfoPaneView* view) {
    HDC dc = GetDC(view->Handle());
    view->PaintTo(dc);
    ReleaseDC(view->Handle(), dc);
    return view->Canvas().convertToFormat(QImage::Format_RGB32);
  }
  void Shot(info::InfoPaneView* view, const char* file) {
    const QImage image = Image(view);
    ASSERT_GT(image.width(), 100);
    EXPECT_TRUE(image.save(QString::fromStdString((OutputFolder() / file).string()), "PNG"));
  }
  // Pixels of a colour other than the background in a band of the view.
  int Ink(info::InfoPaneView* view, int top, int bottom) {
    const QImage image = Image(view);
    const QRgb back = image.pixel(image.width() - 2, image.height() - 2);
    int ink = 0;
    for (int y = top; y < bottom && y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        ink += qRgb(qRed(image.pixel(x, y)), qGreen(image.pixel(x, y)), qBlue(image.pixel(x, y))) !=
               qRgb(qRed(back), qGreen(back), qBlue(back));
    return ink;
  }

  MarketTestEnv env_;
  std::unique_ptr<QuoteServer> server_;
  apptest::IdleParts idle_;  // outlives the frame
  std::unique_ptr<app::TMFrame> frame_;
};

TEST_F(InfoViewsTest, NewsPaneListsOpensMarksReadAndPagesOlder) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  ASSERT_TRUE(Pump([] { return NewsIndex().Count() > 0 && !NewsIndex().requestPending; }));
  auto* news = Open<info::TMsgForm>(page, VIEW_NEWS);
  ASSERT_NE(news, nullptr) << "the program's table builds the news view";
  ASSERT_TRUE(Pump([&] {
    news->Call(ViewCall::kRefreshNewsList, 0);
    return news->lines.size() > 1;
  }));
  EXPECT_EQ(news->lines.back().text, platform::GBK("◇ 查看更多新闻..."));
  const NEWSHEAD* newest = NewsIndex().Records() + NewsIndex().Count() - 1;
  EXPECT_EQ(news->lines[0].value, static_cast<int32_t>(newest->id)) << "newest first";

  // Opening the first headline marks it read and asks for its article.
  news->selected = 0;
  const uint32_t id = static_cast<uint32_t>(news->lines[0].value);
  SendMessage(news->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(news->textShown);
  EXPECT_EQ(news->lines[0].text.substr(0, 2), platform::GBK("★"));
  NEWSHEAD record{};
  ASSERT_TRUE(NewsIndex().MarkRead(id, &record));
  EXPECT_EQ(record.flags & 1u, 1u);
  ASSERT_TRUE(Pump([&] { return !news->textLines.empty(); })) << "the article arrives and is shown";
  Shot(news, "news_article.png");
  EXPECT_GT(Ink(news, 44, 80), 0);

  // Back to the list; the closing line asks for older headlines.
  SendMessage(news->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(news->textShown);
  Shot(news, "news_list.png");
  EXPECT_GT(Ink(news, 44, 100), 0) << "headlines are painted";
  const int before = NewsIndex().Count();
  news->selected = static_cast<int>(news->lines.size()) - 1;
  SendMessage(news->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  Pump([&] { return NewsIndex().Count() > before; });
  EXPECT_GE(NewsIndex().Count(), before);
}

TEST_F(InfoViewsTest, NoticePaneListsAndOpensNoticesOfExchangesZeroAndTwo) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* notes = Open<info::TZQNote>(page, VIEW_NOTICE);
  ASSERT_NE(notes, nullptr);
  for (int exchange : {0, 2}) {
    notes->ChooseExchange(exchange);
    ASSERT_TRUE(Pump([&] { return notes->lines.size() == 3; })) << exchange;
    EXPECT_EQ(notes->ExchangeNumber(), static_cast<uint32_t>(exchange));
    Shot(notes, exchange == 0 ? "notice_0.png" : "notice_2.png");
    EXPECT_GT(Ink(notes, 23, 60), 0) << "the notices are listed";
    EXPECT_GT(Ink(notes, 0, 22), 0) << "the exchange buttons";
    notes->selected = 0;
    SendMessage(notes->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(notes->textShown);
    EXPECT_EQ(notes->PendingName().substr(0, 3), "N" + std::to_string(exchange) + "_");
    // The exchange's list arriving again (as the main window hands it on)
    // leaves the notice being read in front.
    notes->ShowText("notice");
    notes->Call(ViewCall::kLoadNoteList, exchange);
    EXPECT_TRUE(notes->textShown) << "the notice stays";
    ASSERT_EQ(notes->textLines.size(), 1u);
    EXPECT_EQ(notes->lines.size(), 3u) << "the list behind it is renewed";
  }
}

TEST_F(InfoViewsTest, F10PaneShowsItsItems) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* f10 = Open<info::TTextForm>(page, VIEW_F10, 0, STKPTR(0, 0, 0));
  ASSERT_NE(f10, nullptr);
  // The instrument's cached item index and texts: two items.
  TMarketData* market = TDataIO::Market(0);
  const char* code = TDataIO::GetNameRecord(0)->code;
  const std::string text = platform::GBK("公司概况正文\r\n第二行\r\n") + platform::GBK("财务分析正文\r\n");
  const std::string first = platform::GBK("公司概况正文\r\n第二行\r\n");
  std::string index(512, '\0');
  const char* titles[2] = {"公司概况", "财务分析"};
  const int32_t offsets[2] = {0, static_cast<int32_t>(first.size())};
  const int32_t lengths[2] = {static_cast<int32_t>(first.size()), static_cast<int32_t>(text.size() - first.size())};
  for (int i = 0; i < 2; ++i) {
    const std::string t = platform::GBK(titles[i]);
    index.replace(static_cast<std::size_t>(i * 256 + 11), t.size(), t);
    index.replace(static_cast<std::size_t>(i * 256 + 75), 2, "K1");
    std::memcpy(index.data() + i * 256 + 155, &offsets[i], 4);
    std::memcpy(index.data() + i * 256 + 159, &lengths[i], 4);
  }
  for (const auto& [suffix, bytes] : {std::pair<const char*, std::string>{"1.idx", index}, {"1.txt", text}}) {
    const std::string path = platform::ResolvePath(market->CachePath("base", code, suffix));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  f10->ReadIndex();
  f10->LoadItemText(false);
  EXPECT_EQ(f10->Entries(), 2);
  ASSERT_EQ(f10->textLines.size(), 2u);
  EXPECT_EQ(f10->textLines[1], platform::GBK("第二行"));
  Shot(f10, "f10.png");
  EXPECT_GT(Ink(f10, 2, 50), 0) << "the header's boxes and titles";
  // A click on the second item's box shows its text.
  SendMessage(f10->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, (10 << 16) | 175);
  EXPECT_EQ(f10->selectedItem, 1);
  ASSERT_EQ(f10->textLines.size(), 1u);
  EXPECT_EQ(f10->textLines[0], platform::GBK("财务分析正文"));
}

TEST_F(InfoViewsTest, F10PaneFillsItsItemsAndTextFromTheService) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* f10 = Open<info::TTextForm>(page, VIEW_F10, 0, STKPTR(0, 0, 0));
  ASSERT_NE(f10, nullptr);
  // Nothing cached: the index request's reply writes the index, the view
  // reads it and asks for the first item's text.
  ASSERT_TRUE(Pump([&] { return f10->Entries() == 3; })) << "the service's three items";
  EXPECT_NE(f10->EntryTitle(0).find(platform::GBK("公司概况")), std::string::npos);
  ASSERT_TRUE(Pump([&] { return !f10->textLines.empty(); })) << "the first item's text";
  EXPECT_EQ(f10->textLines[0], platform::GBK("【公司概况】"));
}

// The F10 text has no list behind it: a double click selects the word under
// the pointer and Enter leaves the text alone; in the news and notice panes
// both still go back to the list.
TEST_F(InfoViewsTest, ADoubleClickOrEnterInTheF10TextKeepsTheText) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* news = Open<info::TMsgForm>(page, VIEW_NEWS);
  auto* notes = Open<info::TZQNote>(page, VIEW_NOTICE);
  auto* f10 = Open<info::TTextForm>(page, VIEW_F10, 0, STKPTR(0, 0, 0));
  ASSERT_TRUE(news && notes && f10);
  // The service's first item comes on its own: our text goes in after it.
  ASSERT_TRUE(Pump([&] { return !f10->textLines.empty(); })) << "the first item's text";
  const std::string text = "Revenue 3500\r\n" + platform::GBK("公司概况，主营业务") + "\r\n";
  for (info::InfoPaneView* pane : {static_cast<info::InfoPaneView*>(f10), static_cast<info::InfoPaneView*>(news),
                                   static_cast<info::InfoPaneView*>(notes)}) {
    SCOPED_TRACE(pane->Kind());
    const bool keeps = pane == f10;
    const auto doubleClick = [&](int x, int row) {
      const LPARAM at = (static_cast<LPARAM>(pane->TextLineTop(row) + 6) << 16) | x;
      env_.driver.RunFor(1000);  // apart from any earlier press
      SendMessage(pane->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessage(pane->Handle(), WM_LBUTTONUP, 0, at);
      SendMessage(pane->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
      SendMessage(pane->Handle(), WM_LBUTTONUP, 0, at);
    };
    pane->ShowText(text);
    doubleClick(18, 0);
    EXPECT_EQ(pane->textShown, keeps) << "a double click";
    if (keeps) {
      EXPECT_EQ(pane->SelectedText(), "Revenue");
      doubleClick(18, 1);
      EXPECT_EQ(pane->SelectedText(), platform::GBK("公司概况")) << "up to the full-width comma";
      ASSERT_EQ(pane->textLines.size(), 2u);
    }
    pane->ShowText(text);
    SendMessage(pane->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(pane->textShown, keeps) << "Enter";
    if (keeps) EXPECT_EQ(pane->textLines.size(), 2u);
  }
}

// Page Up and Page Down without a browse list walk the view's block, and the
// market only for an instrument outside it; the step box names the
// instruments the two steps go to.
TEST_F(InfoViewsTest, F10StepsThroughItsBlockAndNamesTheNeighbours) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  TMarketData* market = TDataIO::Market(0);
  ASSERT_NE(market, nullptr);
  ASSERT_GE(market->Count(), 4);
  TBlockGroup* blocks = frame_->BlockTables();
  ASSERT_NE(blocks, nullptr);
  BlockRecord* block = blocks->AllocBlock();
  ASSERT_NE(block, nullptr);
  const auto stk = [](int index) { return STKPTR(0, 0, static_cast<std::uint16_t>(index)); };
  for (int index : {3, 0, 2}) {
    const STKPTR s = stk(index);
    block->members[block->memberCount] = BlockMember{s.market, s.cls, s.index, block->memberCount, {}};
    ++block->memberCount;
  }
  auto* f10 = Open<info::TTextForm>(page, VIEW_F10, block->id, stk(0));
  ASSERT_NE(f10, nullptr);
  ASSERT_EQ(f10->m_Attr.currentBlock, block->id);
  const auto shown = [&] { return static_cast<int>(f10->m_Attr.instrument.index); };
  const auto press = [&](int vk) { SendMessage(f10->Handle(), WM_KEYDOWN, vk, 0); };

  // The step box, wide enough for a name and its arrow.
  f10->resize(1000, 400);
  env_.driver.ProcessPending();
  const QImage image = Image(f10);
  const int n = std::min(8, (f10->width() - 210) / 75);
  const QRgb back = image.pixel(image.width() - 2, image.height() - 2);
  for (const int top : {2, 26}) {
    int left = image.width(), right = -1;
    for (int y = top + 3; y < top + 21; ++y)
      for (int x = 108 + 75 * n; x < 187 + 75 * n; ++x)
        if (image.pixel(x, y) != back) left = std::min(left, x), right = std::max(right, x);
    EXPECT_GT(right - left, 30) << "a name before the arrow, row " << top;
  }

  press(VK_NEXT);
  EXPECT_EQ(shown(), 2) << "the block's next member";
  press(VK_NEXT);
  EXPECT_EQ(shown(), 3) << "wrapping in the block";
  press(VK_PRIOR);
  EXPECT_EQ(shown(), 2);
  f10->HandleCommand(1, stk(1), static_cast<int>(block->id), 0);
  ASSERT_EQ(shown(), 1);
  press(VK_NEXT);
  EXPECT_EQ(shown(), static_cast<int>(market->NextSecurity(stk(1)).index)) << "outside the block: the market";
}

TEST_F(InfoViewsTest, NewsSearchHistoryAndTheTypeChoiceKeptForTheUser) {
  std::filesystem::create_directories(env_.tree.path("cfg"));
  const std::string installTypes = env_.cfg("NewsType.INI");
  std::ofstream(installTypes, std::ios::binary) << "[NEWSTYPE]\r\nFilter=1,0,0,0\r\nID1=Stocks\r\nID2=Futures\r\n";
  std::ofstream(env_.user("SETTING.INI"), std::ios::binary)
      << "[MRU]\r\nNewsSearch1=a\r\nNewsSearch2=b\r\nNewsSearch3=c\r\nNewsSearch4=d\r\nNewsSearch5=e\r\n";
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* news = Open<info::TMsgForm>(page, VIEW_NEWS);
  ASSERT_NE(news, nullptr);
  using History = std::array<std::string, 5>;
  EXPECT_EQ(news->history, (History{"a", "b", "c", "d", "e"}));
  ASSERT_EQ(news->SearchBox->count(), 5);
  // An entry already there moves to the top, the others keep their order;
  // a new one pushes the oldest out. Both are written for the next start.
  news->SearchClick("c");
  EXPECT_EQ(news->history, (History{"c", "a", "b", "d", "e"}));
  news->SearchClick("x");
  EXPECT_EQ(news->history, (History{"x", "c", "a", "b", "d"}));
  EXPECT_EQ(news->SearchBox->currentText(), "x");
  EXPECT_EQ(mkt::ProfileString(env_.user("SETTING.INI"), "MRU", "NewsSearch1", "", 63), "x");
  EXPECT_EQ(mkt::ProfileString(env_.user("SETTING.INI"), "MRU", "NewsSearch5", "", 63), "d");
  EXPECT_EQ(news->lines.empty() || news->lines.back().value != -2, true) << "a search ends without the older line";

  // The type dialog: Futures chosen; the choice is the user's, the install
  // file stays as shipped, and the tabs follow.
  ASSERT_EQ(news->tabs.size(), 2u);
  env_.driver.Dialogs().AnswerDialog("SelNewsTypes", IDOK, [](const platform::ModalDialogCall& call) {
    auto* d = static_cast<info::TSelNewsTypes*>(call.dialog);
    ASSERT_EQ(d->ListBox2->count(), 1);
    EXPECT_EQ(d->ListBox2->item(0)->text(), "Futures");
    d->AddClick();
    const info::NewsFilter chosen = d->Chosen();
    for (int type = 1; type <= 128; ++type) EXPECT_EQ(chosen.Enabled(type), type == 1 || type == 2) << type;
  });
  news->SelectNewsTypes();
  EXPECT_EQ(mkt::ProfileString(env_.user("NEWSTYPE.INI"), "NEWSTYPE", "Filter", "", 63), "3,0,0,0");
  EXPECT_EQ(mkt::ProfileString(installTypes, "NEWSTYPE", "Filter", "", 63), "1,0,0,0");
  ASSERT_EQ(news->tabs.size(), 3u);
  EXPECT_EQ(news->tabs[2].type, 2);
  // Cancelled: nothing changes.
  env_.driver.Dialogs().AnswerDialog("SelNewsTypes", IDCANCEL, [](const platform::ModalDialogCall& call) {
    static_cast<info::TSelNewsTypes*>(call.dialog)->RemoveClick();
  });
  news->SelectNewsTypes();
  EXPECT_EQ(news->tabs.size(), 3u);
}

// The news view's title strips: the types of NewsType.INI (the operator's
// first) on top, the chosen type's branches below. A title picked with the
// mouse fills the list with that type's, then that branch's, headlines.
TEST_F(InfoViewsTest, PickingATypeOrBranchOnTheNewsStripsListsItsHeadlines) {
  std::filesystem::create_directories(env_.tree.path("cfg"));
  std::ofstream(env_.cfg("NewsType.INI"), std::ios::binary)
      << "[NEWSTYPE]\r\nFilter=6,0,0,0\r\nID2=Futures\r\nID2_BRANCH1=Ones,1\r\nID2_BRANCH2=Nines,9\r\nID3=Stocks\r\n"
      << "[OEMNEWS]\r\nID3=Own\r\n";
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  ASSERT_TRUE(Pump([] { return NewsIndex().Count() > 0 && !NewsIndex().requestPending; }));
  auto* news = Open<info::TMsgForm>(*started, VIEW_NEWS);
  ASSERT_NE(news, nullptr);
  auto* types = news->findChild<controls::TVXPageTab*>("SearchPageTab");
  auto* branches = news->findChild<controls::TVXPageTab*>("BranchPageTab");
  ASSERT_TRUE(types != nullptr && branches != nullptr);
  EXPECT_EQ(types->Titles(), (QStringList{QString::fromUtf8("所有类型"), "Own", "Futures", "Stocks"}));
  EXPECT_EQ(branches->Titles(), QStringList{QString::fromUtf8(" 全部 ")});
  EXPECT_TRUE(branches->Font().bold());
  EXPECT_TRUE(types->isVisible() && branches->isVisible() && news->SearchBox->isVisible());

  // Newest first: the index's headlines of a type whose titles hold a keyword.
  const auto headlines = [](uint32_t type, const std::string& keyword) {
    std::vector<int32_t> ids;
    for (int k = NewsIndex().Count() - 1; k >= 0; --k) {
      const NEWSHEAD& r = NewsIndex().Records()[k];
      const std::string title(r.title, strnlen(r.title, sizeof r.title));
      if (r.Type() == type && title.find(keyword) != std::string::npos) ids.push_back(static_cast<int32_t>(r.id));
    }
    return ids;
  };
  const auto listed = [&] {
    std::vector<int32_t> ids;
    for (const info::NewsLine& line : news->lines)
      if (line.value >= 0) ids.push_back(line.value);
    return ids;
  };
  // A real click: it goes to whatever lies on top at the title's middle.
  const auto click = [&](controls::TVXPageTab* strip, int title) {
    const RECT r = strip->TitleRect(title);
    const QPoint at = strip->mapTo(strip->window(), QPoint((r.left + r.right) / 2, strip->height() / 2));
    const HWND top = controls::ControlHandle::HandleOf(strip->window());
    env_.driver.Mouse(WM_LBUTTONDOWN, top, at.x(), at.y());
    env_.driver.Mouse(WM_LBUTTONUP, top, at.x(), at.y());
    env_.driver.ProcessPending();
  };

  click(types, 2);
  EXPECT_EQ(types->ActiveIndex(), 2);
  EXPECT_EQ(news->NewsFilter(), 2u);
  const std::vector<int32_t> futures = headlines(2, "");
  ASSERT_FALSE(futures.empty());
  EXPECT_EQ(listed(), futures);
  EXPECT_EQ(branches->Titles(), (QStringList{QString::fromUtf8(" 全部 "), " Ones ", " Nines "}));
  EXPECT_EQ(GetFocus(), news->Handle()) << "Enter and the arrows go to the list again";

  click(branches, 1);
  EXPECT_EQ(branches->ActiveIndex(), 1);
  const std::vector<int32_t> ones = headlines(2, "1");
  ASSERT_FALSE(ones.empty());
  ASSERT_LT(ones.size(), futures.size());
  EXPECT_EQ(listed(), ones);

  // Another type: its own branches (none here), all of its headlines.
  click(types, 1);
  EXPECT_EQ(news->NewsFilter(), 3u);
  EXPECT_EQ(branches->Titles(), QStringList{QString::fromUtf8(" 全部 ")});
  EXPECT_EQ(branches->ActiveIndex(), 0);
  EXPECT_EQ(listed(), headlines(3, ""));

  // A headline opened from elsewhere (the pop-up, the main window): its
  // type's tab becomes the active one and the article shows.
  SendMessage(news->Handle(), info::UM_SHOW_NEWS_ITEM, 2, futures.back());
  EXPECT_EQ(types->ActiveIndex(), 2);
  EXPECT_EQ(branches->Titles().size(), 3);
  EXPECT_TRUE(news->textShown);
  EXPECT_EQ(news->ArticleFile(), QString::asprintf("%08u.txt", static_cast<unsigned>(futures.back())).toStdString());
}

// The type strip's menu, from a right click on the strip or Ctrl+A while the
// strip has the focus, opens the type dialog; the strip shows the choice.
TEST_F(InfoViewsTest, TheTypeStripsMenuOpensTheTypeDialog) {
  std::filesystem::create_directories(env_.tree.path("cfg"));
  std::ofstream(env_.cfg("NewsType.INI"), std::ios::binary)
      << "[NEWSTYPE]\r\nFilter=1,0,0,0\r\nID1=Stocks\r\nID2=Futures\r\n";
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  auto* news = Open<info::TMsgForm>(*started, VIEW_NEWS);
  ASSERT_NE(news, nullptr);
  auto* types = news->findChild<controls::TVXPageTab*>("SearchPageTab");
  ASSERT_NE(types, nullptr);
  const QString all = QString::fromUtf8("所有类型");
  ASSERT_EQ(types->Titles(), (QStringList{all, "Stocks"}));

  int dialogs = 0;
  env_.driver.Menus().ChooseText("新闻类型(&T)\tCtrl+A");
  env_.driver.Dialogs().AnswerDialog("SelNewsTypes", IDOK, [&](const platform::ModalDialogCall& call) {
    ++dialogs;
    static_cast<info::TSelNewsTypes*>(call.dialog)->AddClick();  // Futures
  });
  const QPoint at = types->mapTo(types->window(), QPoint(types->TitleRect(1).left + 6, types->height() / 2));
  env_.driver.Mouse(WM_RBUTTONDOWN, controls::ControlHandle::HandleOf(types->window()), at.x(), at.y());
  env_.driver.ProcessPending();
  ASSERT_EQ(dialogs, 1) << "the right click's menu";
  EXPECT_EQ(types->Titles(), (QStringList{all, "Stocks", "Futures"}));

  env_.driver.Dialogs().AnswerDialog("SelNewsTypes", IDOK, [&](const platform::ModalDialogCall& call) {
    ++dialogs;
    static_cast<info::TSelNewsTypes*>(call.dialog)->RemoveClick();  // Stocks
  });
  // Straight to the strip: the main window's hot keys claim Ctrl+A first
  // while a hot key (套利分析 by default) is set on it.
  env_.driver.KeyDown(VK_CONTROL, types->Handle());
  env_.driver.ProcessPending();
  SendMessage(types->Handle(), WM_KEYDOWN, 'A', 0);
  env_.driver.KeyUp(VK_CONTROL, types->Handle());
  env_.driver.ProcessPending();
  ASSERT_EQ(dialogs, 2) << "Ctrl+A on the strip";
  EXPECT_EQ(types->Titles(), (QStringList{all, "Futures"}));
}

// Typing in the news search box: F1-F12, Alt keys and hot keys stay in the
// box while it has the focus; leaving it (or searching) gives them back.
TEST_F(InfoViewsTest, TheNewsSearchBoxKeepsTheFunctionKeysWhileItHasTheFocus) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* news = Open<info::TMsgForm>(page, VIEW_NEWS);
  ASSERT_NE(news, nullptr);
  news->Activate();
  env_.driver.ProcessPending();
  ASSERT_EQ(page.ActiveView(), news);
  const auto focus = [&](QEvent::Type type) {
    QFocusEvent event(type, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(news->SearchBox->lineEdit(), &event);
  };
  focus(QEvent::FocusIn);
  EXPECT_EQ(platform::KeyFilterPause(), 1);
  SetFocus(news->Handle());
  env_.driver.Key(VK_F6);
  env_.driver.ProcessPending();
  ASSERT_EQ(page.ActiveView(), news) << "F6 stayed in the box";
  EXPECT_EQ(page.ActiveView()->m_Attr.kind, VIEW_NEWS);
  news->SearchClick("x");
  EXPECT_EQ(platform::KeyFilterPause(), 0) << "a search gives the keys back";
  focus(QEvent::FocusOut);
  focus(QEvent::FocusIn);
  focus(QEvent::FocusOut);
  EXPECT_EQ(platform::KeyFilterPause(), 0);
  SetFocus(news->Handle());
  env_.driver.Key(VK_F6);
  env_.driver.ProcessPending();
  ASSERT_NE(page.ActiveView(), nullptr);
  EXPECT_EQ(page.ActiveView()->m_Attr.kind, VIEW_REPORT) << "F6 acts once the box is left";
}

TEST_F(InfoViewsTest, AddressesInTheTextOfEveryPaneOpenOnAClick) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* news = Open<info::TMsgForm>(page, VIEW_NEWS);
  auto* notes = Open<info::TZQNote>(page, VIEW_NOTICE);
  auto* f10 = Open<info::TTextForm>(page, VIEW_F10, 0, STKPTR(0, 0, 0));
  ASSERT_TRUE(news && notes && f10);
  ASSERT_TRUE(Pump([&] { return !f10->textLines.empty(); })) << "the service's first item, before our text";
  // The overlong address last: it runs on over several rows.
  const std::string text = platform::GBK("http://news.example/a?id=1 原文\r\n网址：www.example.org\r\n") +
                           "mailto:desk@example.org\r\n" + platform::GBK("普通文字 ftp://files.example/\r\n") +
                           "http://" + std::string(505, 'x') + "\r\n";
  auto& shell = env_.driver.Shell();
  auto& boxes = env_.driver.Dialogs();
  for (info::InfoPaneView* pane : {static_cast<info::InfoPaneView*>(news), static_cast<info::InfoPaneView*>(notes),
                                   static_cast<info::InfoPaneView*>(f10)}) {
    SCOPED_TRACE(pane->Kind());
    // Wide enough for each short line to keep a row of its own.
    pane->resize(std::max(pane->width(), 900), pane->height());
    pane->ShowText(text);
    shell.Clear();
    boxes.Clear();
    const auto click = [&](int x, int row) {
      const LPARAM at = (static_cast<LPARAM>(pane->TextLineTop(row) + 6) << 16) | x;
      SendMessage(pane->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessage(pane->Handle(), WM_LBUTTONUP, 0, at);
    };
    const auto opened = [&] {
      std::vector<std::string> urls;
      for (const auto& e : shell.Events())
        if (e.kind == platform::ShellRecorder::Kind::kUrl) urls.push_back(e.target);
      return urls;
    };
    click(16, 0);   // the address at the start of a line
    click(70, 1);   // a bare host after Chinese text opens as a web address
    click(16, 2);   // a mail address
    click(400, 0);  // right of the text: nothing
    EXPECT_EQ(opened(), (std::vector<std::string>{"http://news.example/a?id=1", "http://www.example.org",
                                                  "mailto:desk@example.org"}));
    EXPECT_TRUE(boxes.Boxes().empty());
    // An address of 512 characters is refused with the rule's message.
    click(16, 4);
    EXPECT_EQ(opened().size(), 3u);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "链接地址太长。  ");
    EXPECT_EQ(boxes.Boxes()[0].caption, "错误");
    // Another scheme is plain text.
    click(120, 3);
    EXPECT_EQ(opened().size(), 3u);
  }
}

// A line wider than the pane goes on in the rows below it, as the article's
// rich edit wraps it, instead of running off the pane's right edge.
TEST_F(InfoViewsTest, ALongLineOfTextWrapsAtThePanesWidth) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* news = Open<info::TMsgForm>(page, VIEW_NEWS);
  ASSERT_NE(news, nullptr);
  std::string paragraph;
  for (int i = 0; i < 60; ++i) paragraph += platform::GBK("市场人士认为短期仍以区间波动为主。");
  news->ShowText(platform::GBK("标题") + "\r\n" + paragraph + "\r\n");
  EXPECT_GT(Ink(news, news->TextLineTop(2), news->TextLineTop(4)), 200) << "the paragraph goes on below its first row";
}

// Scrolled to the end of a text that then takes fewer rows (the pane made
// wider, the font made smaller): the pane shows the text's last rows, never
// an empty pane, and the rows follow the new width and font.
TEST_F(InfoViewsTest, APaneResizedOrZoomedWhileScrolledShowsItsLastRows) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* news = Open<info::TMsgForm>(page, VIEW_NEWS);
  ASSERT_NE(news, nullptr);
  news->resize(400, 300);
  env_.driver.ProcessPending();
  news->ShowText("first\r\n" + std::string(6000, 'w') + "\r\n");
  const auto toTheEnd = [&] {
    for (int i = 0; i < 200; ++i) SendMessage(news->Handle(), WM_KEYDOWN, VK_NEXT, 0);
  };
  const auto showsText = [&] { return Ink(news, news->TextLineTop(0), news->TextLineTop(1)) > 20; };
  toTheEnd();
  const int rowsNarrow = news->TextRowCount();
  ASSERT_GT(news->textTop, 0);
  ASSERT_TRUE(showsText());

  news->resize(1200, 300);
  env_.driver.ProcessPending();
  EXPECT_LT(news->TextRowCount(), rowsNarrow) << "wrapped again at the new width";
  EXPECT_LT(news->textTop, news->TextRowCount());
  EXPECT_TRUE(showsText()) << "widened";

  for (int i = 0; i < 10; ++i) news->HandleCommand(15, STKPTR(), 1, 0);
  toTheEnd();
  const int rowsLarge = news->TextRowCount();
  for (int i = 0; i < 10; ++i) news->HandleCommand(15, STKPTR(), -1, 0);
  EXPECT_LT(news->TextRowCount(), rowsLarge) << "wrapped again in the smaller font";
  EXPECT_LT(news->textTop, news->TextRowCount());
  EXPECT_TRUE(showsText()) << "zoomed out";
}

// Dragging over the text selects part of it, which 复制 copies; without a
// selection 复制 copies the whole text. The same in every text pane.
TEST_F(InfoViewsTest, CopyTakesTheSelectionMadeWithTheMouse) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* news = Open<info::TMsgForm>(page, VIEW_NEWS);
  ASSERT_NE(news, nullptr);
  auto* notes = Open<info::TZQNote>(page, VIEW_NOTICE);
  ASSERT_NE(notes, nullptr);
  for (info::InfoPaneView* pane : {static_cast<info::InfoPaneView*>(news), static_cast<info::InfoPaneView*>(notes)}) {
    pane->ShowText(platform::GBK("第一行") + "\r\nsecond line\r\n" + platform::GBK("第三行") + "\r\n");
    const auto at = [&](int x, int row) { return (static_cast<LPARAM>(pane->TextLineTop(row) + 6) << 16) | x; };
    env_.driver.RunFor(1000);  // no quick second press
    SendMessage(pane->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at(2, 1));
    SendMessage(pane->Handle(), WM_MOUSEMOVE, MK_LBUTTON, at(600, 2));
    SendMessage(pane->Handle(), WM_LBUTTONUP, 0, at(600, 2));
    EXPECT_EQ(pane->SelectedText(), "second line\r\n" + platform::GBK("第三行"));
    pane->CopyText();
    EXPECT_EQ(platform::ClipboardText().value_or(""), "second line\r\n" + platform::GBK("第三行"));
    env_.driver.RunFor(1000);
    SendMessage(pane->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at(2, 0));  // a click without a drag
    SendMessage(pane->Handle(), WM_LBUTTONUP, 0, at(2, 0));
    EXPECT_EQ(pane->SelectedText(), "");
    pane->CopyText();
    EXPECT_EQ(platform::ClipboardText().value_or(""),
              platform::GBK("第一行") + "\r\nsecond line\r\n" + platform::GBK("第三行") + "\r\n");
    // A box that opens mid-drag takes the mouse: the pointer moving on with
    // no button held selects nothing more.
    env_.driver.RunFor(1000);
    SendMessage(pane->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at(2, 0));
    MessageBox(0, "text", "caption", MB_OK);
    SendMessage(pane->Handle(), WM_MOUSEMOVE, 0, at(600, 2));
    EXPECT_EQ(pane->SelectedText(), "");
  }
}

// The web news pane follows an http link in place, and 后退 and 前进 go
// back and forth over the pages it showed.
TEST_F(InfoViewsTest, TheWebPageFollowsLinksAndGoesBackAndForward) {
  const std::string body = "<html><body><a href=\"b.htm\">next</a></body></html>";
  loopback::HttpResponder server(
      {"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body}, 4);
  std::filesystem::create_directories(env_.tree.path("cfg"));
  const std::string setting = env_.cfg("Setting.ini");
  ASSERT_TRUE(mkt::WriteProfileString(setting, "News", "WebNews", "1"));
  ASSERT_TRUE(mkt::WriteProfileString(setting, "News", "URL", "http://" + server.hostPort() + "/a.htm"));
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  auto* news = Open<info::TMsgForm>(*started, VIEW_NEWS);
  ASSERT_NE(news, nullptr);
  ASSERT_NE(news->WebNewsBrowser, nullptr);
  const auto fetched = [&](std::size_t n, const char* path) {
    return Pump([&] {
      const std::vector<std::string> asked = server.requests();
      return asked.size() >= n && asked[n - 1].rfind(std::string("GET ") + path + " ", 0) == 0 &&
             news->WebNewsBrowser->toPlainText() == "next";
    });
  };
  ASSERT_TRUE(fetched(1, "/a.htm"));
  news->FollowWebLink("b.htm");
  ASSERT_TRUE(fetched(2, "/b.htm")) << "the link opens in the pane";
  EXPECT_EQ(news->WebAddress(), "http://" + server.hostPort() + "/b.htm");
  news->WebBack();
  ASSERT_TRUE(fetched(3, "/a.htm")) << "后退";
  news->WebForward();
  ASSERT_TRUE(fetched(4, "/b.htm")) << "前进";
  news->WebForward();  // nothing further
  EXPECT_EQ(server.requests().size(), 4u);
}

// Two pages asked for one after the other and both fetched before the pane
// takes either: each fetch has its own file, the page asked for last is the
// one shown, and no fetched file is left behind.
TEST_F(InfoViewsTest, TwoPageFetchesInFlightShowTheLastPageAndLeaveNoFile) {
  const std::string body = "<html><body>page</body></html>";
  loopback::HttpResponder server(
      {"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body}, 3);
  std::filesystem::create_directories(env_.tree.path("cfg"));
  const std::string setting = env_.cfg("Setting.ini");
  ASSERT_TRUE(mkt::WriteProfileString(setting, "News", "WebNews", "1"));
  ASSERT_TRUE(mkt::WriteProfileString(setting, "News", "URL", "http://" + server.hostPort() + "/a.htm"));
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  auto* news = Open<info::TMsgForm>(*started, VIEW_NEWS);
  ASSERT_NE(news, nullptr);
  ASSERT_NE(news->WebNewsBrowser, nullptr);
  const auto showsPage = [&] { return news->WebNewsBrowser->toPlainText() == "page"; };
  ASSERT_TRUE(Pump(showsPage));

  auto& queue = platform::MessageQueue::Instance();
  const std::size_t before = queue.PostedCount();
  news->FollowWebLink("b.htm");
  news->FollowWebLink("c.htm");
  ASSERT_FALSE(showsPage());
  for (int i = 0; i < 1000 && (server.requests().size() < 3 || queue.PostedCount() < before + 2); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(Pump(showsPage));
  env_.driver.ProcessPending();
  EXPECT_TRUE(showsPage()) << "the later fetch's page";
  const std::string prefix = "kalo_web" + std::to_string(platform::CurrentProcessId()) + "_";
  for (const auto& entry : std::filesystem::directory_iterator(platform::GetTempFolder()))
    EXPECT_NE(entry.path().filename().string().rfind(prefix, 0), 0u) << entry.path();
}

// Typing into the news web page's fields: the hot keys stay out while the
// page has the focus, and come back when it leaves.
TEST_F(InfoViewsTest, TheNewsWebPageKeepsTheKeysWhileItHasTheFocus) {
  const std::string body = "<html><body>page</body></html>";
  loopback::HttpResponder server(
      {"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body}, 1);
  std::filesystem::create_directories(env_.tree.path("cfg"));
  const std::string setting = env_.cfg("Setting.ini");
  ASSERT_TRUE(mkt::WriteProfileString(setting, "News", "WebNews", "1"));
  ASSERT_TRUE(mkt::WriteProfileString(setting, "News", "URL", "http://" + server.hostPort() + "/a.htm"));
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  auto* news = Open<info::TMsgForm>(*started, VIEW_NEWS);
  ASSERT_NE(news, nullptr);
  ASSERT_NE(news->WebNewsBrowser, nullptr);
  ASSERT_TRUE(Pump([&] { return news->WebNewsBrowser->toPlainText() == "page"; }));
  const auto focus = [&](QWidget* to, QEvent::Type type) {
    QFocusEvent event(type, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(to, &event);
  };
  focus(news->WebNewsBrowser, QEvent::FocusIn);
  EXPECT_EQ(platform::KeyFilterPause(), 1) << "the page has the focus";
  focus(news->WebNewsBrowser, QEvent::FocusOut);
  EXPECT_EQ(platform::KeyFilterPause(), 0) << "the page was left";
}

TEST_F(InfoViewsTest, TextPanesZoomSaveAndPrint) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* news = Open<info::TMsgForm>(page, VIEW_NEWS);
  ASSERT_NE(news, nullptr);
  std::string text;
  for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + "\r\n";
  text += std::string(1500, 'w') + "\r\n";
  news->ShowText(text);

  // Font zoom (code 15) steps between 0 and 10, in every text pane.
  auto* notes = Open<info::TZQNote>(page, VIEW_NOTICE);
  auto* f10 = Open<info::TTextForm>(page, VIEW_F10, 0, STKPTR(0, 0, 0));
  ASSERT_TRUE(notes && f10);
  struct Step {
    int direction, times, step;
  };
  for (info::InfoPaneView* pane : {static_cast<info::InfoPaneView*>(news), static_cast<info::InfoPaneView*>(notes),
                                   static_cast<info::InfoPaneView*>(f10)}) {
    for (const Step& s : {Step{1, 3, 3}, Step{-1, 1, 2}, Step{1, 20, 10}, Step{-1, 30, 0}, Step{0, 1, 0}}) {
      for (int i = 0; i < s.times; ++i) pane->HandleCommand(15, STKPTR(), s.direction, 0);
      // Rows are 20 pixels apart at step 0 and one more per step.
      EXPECT_EQ(pane->TextLineTop(1) - pane->TextLineTop(0), 20 + s.step)
          << pane->Kind() << ": " << s.direction << " x" << s.times;
    }
  }

  // Save as: ".txt" added to a name without one, lines cut to 1023 bytes, CR LF.
  const std::string saved = env_.tree.path("article");
  env_.driver.CommonDialogs().AnswerFile(saved);
  news->SaveAs();
  std::ifstream in(saved + ".txt", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written.substr(0, 15), "line 0\r\nline 1\r");
  EXPECT_EQ(written.size(), text.size() - 1500 + 1023);
  EXPECT_FALSE(news->SaveTextAs(env_.tree.path("missing/folder/x.txt"))) << "nothing made, nothing shown";

  // Printing: the article over as many pages as it needs, the list only
  // what fits on its first page.
  const std::string pdf = env_.tree.path("article.pdf");
  platform::PdfPrintHost host(pdf);
  platform::SetPrintHost(&host);
  news->Print();
  const auto pages = [&] {
    std::ifstream f(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    int n = 0;
    for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
      n += bytes.compare(at, 12, "/Type /Pages") == 0 ? 0 : 1;
    return n;
  };
  EXPECT_GE(pages(), 2);
  news->lines.assign(400, info::NewsLine{"headline", 1});
  news->ShowList();
  news->Print();
  platform::SetPrintHost(nullptr);
  EXPECT_EQ(pages(), 1);
}

TEST_F(InfoViewsTest, ServerMessagesPopUpFromTheService) {
  ASSERT_NE(Start(), nullptr);
  auto* requests = dynamic_cast<InfoRequestService*>(InfoClient());
  ASSERT_NE(requests, nullptr);

  // The slow-network notice: the service's instant message in the pop-up at
  // the main window's bottom-right corner, with its reminder box.
  // (Other real-time messages may pop up first: each replaces the last.)
  requests->RequestInstantMessages(3);
  ASSERT_TRUE(
      Pump([] { return info::CurrentInstantMessage() != nullptr && info::CurrentInstantMessage()->Kind() == 3; }));
  info::TQQMsgDlg* popup = info::CurrentInstantMessage();
  EXPECT_EQ(popup->Kind(), 3);
  EXPECT_NE(popup->XPRichEdit1->toPlainText().toStdString().find("即时消息"), std::string::npos);
  const QRect f = frame_->frameGeometry();
  EXPECT_EQ(popup->x(), f.left() + f.width() - 391 - 1);
  EXPECT_EQ(popup->y(), f.top() + f.height() - 282 - 16);
  const QImage shot = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), QSize(391, 282));
  EXPECT_EQ(shot.pixel(12, 266), qRgb(255, 255, 255)) << "the reminder box";
  EXPECT_EQ(shot.pixel(340, 268), qRgb(231, 243, 248)) << "no link: no 查看 button";
  EXPECT_TRUE(shot.save(QString::fromStdString((OutputFolder() / "instant_message.png").string()), "PNG"));

  // The service's system messages: the first start shows the welcome notice,
  // which turns into the system messages when closed.
  requests->RequestSystemMessages();
  ASSERT_TRUE(Pump([] { return info::CurrentServerMessage() != nullptr; }));
  info::TSysMsgDlg* dialog = info::CurrentServerMessage();
  EXPECT_EQ(dialog->windowTitle().toStdString(), "欢迎使用");
  EXPECT_TRUE(dialog->XPButton2->isVisibleTo(dialog));
  dialog->Button1->click();
  EXPECT_EQ(dialog->windowTitle().toStdString(), "系统消息");
  EXPECT_NE(dialog->XPRichEdit1->toPlainText().toStdString().find("例行维护"), std::string::npos);
  const QImage box = dialog->grab().toImage();
  EXPECT_TRUE(box.save(QString::fromStdString((OutputFolder() / "system_messages.png").string()), "PNG"));
}

}  // namespace
