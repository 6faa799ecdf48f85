#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "TradeBridgeTesting.h"
#include "platform/files/Library.h"

// Every test starts from a clean stand-in broker: the library may stay loaded
// in the test program from one test to the next, and its accounts, run-time
// lines and faults with it. Registered once per program by the inline
// variable below.
class CleanStandInBroker : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    unsetenv("KALO_TRADEBRIDGE_SCRIPT");
    const std::string file = platform::ProgramFolder() + "libTradeBridge.so";
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr) return;  // not loaded: the next load starts clean
    if (auto command = reinterpret_cast<PFN_TradeBridgeCommand>(dlsym(module, "TradeBridgeCommand"))) command("reset");
    dlclose(module);
  }
};

inline const bool kCleanStandInBroker = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new CleanStandInBroker);
  return true;
}();
