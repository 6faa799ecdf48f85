// A trader's walk with the keyboard wizard of the running program: a typed
// contract code opens its chart, a second one turns the open chart to it;
// and the page the trader left, with its views, comes back after a restart.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "TraderWalkFixture.h"
#include "app/menus/MainMenu.h"
#include "app/pagebar/TPageMngr.h"
#include "charts/TRendForm.h"
#include "controls/MenuItem.h"
#include "formulaui/TInputTextDlg.h"
#include "market/ProfileAccess.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "quotes/ReportGrid.h"

namespace {

using apptest::TraderWalkTest;

std::string CodeOf(const STKPTR& s) {
  const STKNAME* n = TDataIO::GetNameRecord(s.Value());
  return n != nullptr ? std::string(n->code, strnlen(n->code, sizeof n->code)) : std::string();
}

// On the list a typed code opens that contract's chart (the trend first, as
// set); in the chart another code turns the same view to that contract.
TEST_F(TraderWalkTest, TypedContractCodesOpenAndTurnTheChart) {
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* list = dynamic_cast<TReport*>(page.ActiveView());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(Pump([&] { return list->RowCount() > 3; }));
  const STKPTR third = RowInstrument(list->RowEntries()[2]);
  const STKPTR fourth = RowInstrument(list->RowEntries()[3]);
  ASSERT_FALSE(CodeOf(third).empty());

  FocusActive(page);
  TypeCode(CodeOf(third));
  TMultiViewChild* chart = page.ActiveView();
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(chart->m_Attr.kind == VIEW_TREND || chart->m_Attr.kind == VIEW_KLINE) << chart->m_Attr.kind;
  EXPECT_EQ(chart->m_Attr.instrument.Value(), third.Value()) << "the chart of the typed code";

  FocusActive(page);
  TypeCode(CodeOf(fourth));
  EXPECT_EQ(page.ActiveView(), chart) << "the open chart is turned, no new view";
  EXPECT_EQ(chart->m_Attr.instrument.Value(), fourth.Value());
  EXPECT_TRUE(env_.Boxes().empty()) << (env_.Boxes().empty() ? "" : env_.Boxes().back());
}

// The start page's pane turned to a K-line, the program closed with the
// changed page saved: the next start shows the K-line of that contract.
TEST_F(TraderWalkTest, ThePageAndItsViewComeBackAfterARestart) {
  std::ofstream(env_.user("SETTING.INI"), std::ios::binary) << "[Parameter]\r\nTrendFirst=0\r\n";
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* chart = dynamic_cast<TTechForm*>(EnterOnTheList(&page));
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(BarsArrive(*chart, 5));
  const STKPTR instrument = chart->m_Attr.instrument;
  const int panes = static_cast<int>(page.Views().size());

  // The close offers to save the changed default page: Yes, under a name.
  env_.driver.Dialogs().AnswerBox(IDYES);
  env_.driver.Dialogs().AnswerDialog("TPageMngr", IDOK, [](const platform::ModalDialogCall& call) {
    auto* dialog = dynamic_cast<app::TPageMngr*>(static_cast<platform::TForm*>(call.dialog));
    ASSERT_NE(dialog, nullptr);
    dialog->Edit1->setText(QString::fromUtf8("我的K线"));
    dialog->Button1Click();
  });
  ASSERT_TRUE(frame_->CloseFrame());
  frame_.reset();
  env_.driver.ProcessPending();
  CurrentLogin() = LoginState{};

  TMultiViewMain* restarted = Start();

  ASSERT_NE(restarted, nullptr);

  TMultiViewMain& again = *restarted;
  EXPECT_EQ(static_cast<int>(again.Views().size()), panes);
  auto* back = dynamic_cast<TTechForm*>(again.ActiveView());
  ASSERT_NE(back, nullptr) << "the K-line is the page's view again";
  EXPECT_EQ(back->m_Attr.instrument.Value(), instrument.Value()) << "of the same contract";
  EXPECT_TRUE(BarsArrive(*back, 5)) << "and fills from the service";
}

}  // namespace

namespace {

// The main menu's switches of the page: 显示风格 takes the second scheme's
// colours (kept for the next start), 联动 links every view, 循环报价
// asks for the seconds and turns the pages.
TEST_F(TraderWalkTest, SchemeLinkageAndPageCyclingFromTheMenu) {
  std::ofstream(env_.user("clrfont.ini"), std::ios::binary)
      << "[Color0]\r\nName=A\r\nCOLOR01=0\r\nCOLOR28=16777215\r\n[Color1]\r\nName=B\r\nCOLOR01=8388608\r\n"
      << "COLOR28=65535\r\n";
  TMultiViewMain* started = Start();
  ASSERT_NE(started, nullptr);
  TMultiViewMain& page = *started;
  auto* list = dynamic_cast<TReport*>(page.ActiveView());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(Pump([&] { return list->RowCount() > 3; }));
  app::MainMenu& menu = *frame_->Menu();
  controls::TMenuItem* schemes = menu.Find("N33");
  ASSERT_NE(schemes, nullptr);
  ASSERT_EQ(schemes->Count(), 2) << "the user's two schemes";

  list->GridControl().PaintAll();
  const RECT cell = list->Model().CellRect(0, 2);
  const QRgb before = list->GridImage().pixel(cell.right - 2, cell.bottom - 2);
  schemes->Item(1)->Click();
  env_.driver.ProcessPending();
  EXPECT_EQ(Settings().scheme, 1);
  EXPECT_EQ(Settings().colors[0], COLORREF{8388608}) << "the second scheme's background";
  list->GridControl().PaintAll();
  EXPECT_NE(list->GridImage().pixel(cell.right - 2, cell.bottom - 2), before) << "the list is painted in it";

  menu.Find("N11")->Click();
  env_.driver.ProcessPending();
  ASSERT_TRUE(menu.Checked("N11"));
  for (TMultiViewChild* v : page.Views()) EXPECT_TRUE(v->Linked()) << "联动 reaches every view";

  env_.driver.Dialogs().AnswerDialog("TInputTextDlg", IDOK, [](const platform::ModalDialogCall& call) {
    auto* input = dynamic_cast<formulaui::TInputTextDlg*>(static_cast<platform::TForm*>(call.dialog));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->Edit1->text().toStdString(), "15") << "the current period";
    input->Edit1->setText("7");
  });
  menu.Find("N55")->Click();
  env_.driver.ProcessPending();
  EXPECT_TRUE(menu.Checked("N55")) << "page cycling is on";
  EXPECT_EQ(mkt::ProfileInt("..\\CFG\\SETTING.INI", "Parameter", "PageTime", 0), 7) << "the period is kept";

  env_.driver.Dialogs().AnswerBox(IDNO);
  ASSERT_TRUE(frame_->CloseFrame());
  frame_.reset();
  env_.driver.ProcessPending();
  CurrentLogin() = LoginState{};
  EXPECT_EQ(mkt::ProfileInt(env_.user("SETTING.INI"), "Parameter", "LastTheme", 0), 1)
      << "the close keeps the scheme for the next start";
}

}  // namespace
