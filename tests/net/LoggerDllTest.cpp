#include "net/LoggerDll.h"

#include <gtest/gtest.h>

#include "platform/files/Library.h"

namespace {

TEST(LoadLoggerDll, VersionOneIsUsedVersionTwoIsNot) {
  UnloadLoggerDll();
  // The variant in its own folder reports version 2: none of its entry points is taken.
  EXPECT_EQ(LoadLoggerDllFrom((platform::ProgramFolder() + "vxlogger_v2/vxlogger.dll").c_str()), 0);
  EXPECT_EQ(LoggerDll().Open, nullptr);
  EXPECT_EQ(LoggerDll().Logs, nullptr);

  ASSERT_EQ(LoadLoggerDll(), 1);
  EXPECT_NE(LoggerDll().Open, nullptr);
  EXPECT_NE(LoggerDll().Close, nullptr);
  EXPECT_NE(LoggerDll().GetErrorMsg, nullptr);
  EXPECT_NE(LoggerDll().Log, nullptr);
  EXPECT_NE(LoggerDll().Logs, nullptr);
  EXPECT_EQ(LoadLoggerDll(), 1);  // already bound: used as it is
  UnloadLoggerDll();
  EXPECT_EQ(LoggerDll().Open, nullptr);
}

}  // namespace
