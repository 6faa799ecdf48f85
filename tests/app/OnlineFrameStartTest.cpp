// The online frame the chart and trend tests start from, when the machine is
// slow: the login must still open the start page.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "OnlineFrameTest.h"

namespace {

class OnlineFrameStartTest : public apptest::OnlineFrameTest {
 protected:
  OnlineFrameStartTest() {
    // The service's thread held up at the data login, as on a loaded machine
    // where the reply comes seconds late.
    serviceLog_ = [](const std::string& line) {
      if (line.rfind("data login: ", 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    };
  }
};

TEST_F(OnlineFrameStartTest, ALateLoginReplyStillOpensThePageOnline) {
  TMultiViewMain* page = Start();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(frame_->GetConnectionState(), 3) << "both quote connections up";
  ASSERT_FALSE(page->Views().empty());
  EXPECT_TRUE(Pump([&] { return !page->Views()[0]->Rows().empty(); })) << "the start page's list fills";
}

}  // namespace
