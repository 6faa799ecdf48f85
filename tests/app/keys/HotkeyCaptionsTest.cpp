// Menu captions and hints carry the current hot keys, typed codes without "+ENTER".
#include <gtest/gtest.h>

#include <fstream>

#include "app/keys/HotKeyTable.h"
#include "app/keys/HotkeyCaptions.h"
#include "app/support/CommandTestEnv.h"

namespace {

TEST(HotkeyCaptions, EveryCaptionGetsItsCommandsKeyThenTheViewsRelabel) {
  CommandTestEnv t;
  std::ofstream(HotKeyFile(), std::ios::binary) << "[HotKey]\r\nh59=ctrl+q\r\nh81=\r\n";
  HotKeyTable keys;
  keys.Load(HotKeyFile());
  UpdateHotkeyCaptions(t.target, keys);
  const std::vector<std::string>& got = t.target.captions;
  ASSERT_EQ(got.size(), HotkeyCaptionTable().size());
  const std::string kWanted[] = {
      "全屏显示      CTRL+Q",  // changed in the file
      "日线      6",           // a typed code shows its key text alone
      "任意分    M",
      "即时新闻      F9",
      "画线工具      ALT+F12",
      "新闻 F9",
      "循环报价      -",
      "预警设置 ",  // no hot key
  };
  for (const std::string& w : kWanted) EXPECT_NE(std::find(got.begin(), got.end(), w), got.end()) << w;
  EXPECT_EQ(t.target.calls, (std::vector<std::string>{"view captions"}));
}

}  // namespace
