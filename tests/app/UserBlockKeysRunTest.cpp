// F6 (自选品种) in the running program against the test quote service: from a
// chart that took the page's only quote list's place, the list that comes
// back shows the user's own block, not the list's first board.
#include <cstring>
#include <string>

#include "OnlineFrameTest.h"
#include "controls/KaloTabSet.h"
#include "market/TBlockGroup.h"
#include "platform/text/GbkCodec.h"

namespace {

class UserBlockKeysRunTest : public apptest::OnlineFrameTest {};

TEST_F(UserBlockKeysRunTest, F6FromAChartShowsTheUsersBlockInTheNewList) {
  TMultiViewMain* page = nullptr;
  ASSERT_NE(OpenKLineFromList(0, &page), nullptr);
  for (TMultiViewChild* v : page->Views()) ASSERT_EQ(dynamic_cast<TReport*>(v), nullptr) << "no list left on the page";

  FocusActive(*page);
  Press(VK_F6);
  auto* own = dynamic_cast<TReport*>(page->ActiveView());
  ASSERT_NE(own, nullptr) << "F6 brings up a quote list";
  const BlockRecord* shown = own->ShownBlock();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->type, kBlockUser);
  EXPECT_EQ(std::string(shown->name, strnlen(shown->name, sizeof shown->name)), platform::GBK("我的板块"));
  ASSERT_GE(own->ShownTab(), 0);
  EXPECT_EQ(own->TabSet().Tabs[own->ShownTab()], QString::fromUtf8("我的板块")) << "its tab is the one shown";
}

}  // namespace
