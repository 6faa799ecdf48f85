// A trader's walk with the keyboard wizard of the running program: a typed
// contract code opens its chart, a second one turns the open chart to it;
// and the page the trader left, with its views, comes back after a restart.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "TraderWalkFixture.h"
#include "app/pagebar/TPageMngr.h"
#include "charts/TRendForm.h"
#include "market/TDataIO.h"

namespace {

using apptest::TraderWalkTest;

std::string CodeOf(const STKPTR& s) {
  const STKNAME* n = TDataIO::GetNameRecord(s.Value());
  return n != nullptr ? std::string(n->code, strnlen(n->code, sizeof n->code)) : std::string();
}

// On the list a typed code opens that contract's chart (the trend first, as
// set); in the chart another code turns the same view to that contract.
TEST_F(TraderWalkTest, TypedContractCodesOpenAndTurnTheChart) {
  TMultiViewMain& page = Start();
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
  TMultiViewMain& page = Start();
  auto* chart = dynamic_cast<TTechForm*>(EnterOnTheList(page));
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

  TMultiViewMain& again = Start();
  EXPECT_EQ(static_cast<int>(again.Views().size()), panes);
  auto* back = dynamic_cast<TTechForm*>(again.ActiveView());
  ASSERT_NE(back, nullptr) << "the K-line is the page's view again";
  EXPECT_EQ(back->m_Attr.instrument.Value(), instrument.Value()) << "of the same contract";
  EXPECT_TRUE(BarsArrive(*back, 5)) << "and fills from the service";
}

}  // namespace
