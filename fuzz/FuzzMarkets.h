// The market tables the network fuzz targets run against, in an install tree:
// a stock market (class 0 holds indices) and a futures market with two
// classes, one of whose codes fills its whole 7-byte field.
#pragma once

#include <filesystem>
#include <string>

#include "MarketFixtures.h"
#include "TempInstallTree.h"
#include "market/TDataIO.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"
#include "net/NetMessages.h"
#include "net/TRealDataClnt.h"
#include "platform/windows/Window.h"

namespace fuzzing {

// A window for the clients' messages; it frees a kicked session's record as
// the main window does.
class Frame : public platform::Window {
 public:
  Frame() { CreateHandle(platform::WindowParams{}); }
  ~Frame() override { DestroyHandle(); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == UM_SERVER_DISCONNECTED && wParam == kDisconnectKicked) FreeSessionRecord(lParam);
    return platform::Window::WndProc(msg, wParam, lParam);
  }
};

// Empties the cache and writes the market table and name tables afresh.
inline void ResetMarkets(const fixtures::TempInstallTree& tree) {
  TDataIO::DeleteMarkets();
  Settings() = UtilSettings{};
  Settings().userFolder = tree.path("user") + "/";
  Settings().dataRoot = "..\\";
  std::filesystem::remove_all(tree.path("data"));
  std::filesystem::create_directories(tree.path("user"));
  fixtures::MarketDesc stocks;
  stocks.type = 1;
  stocks.folder = "sh";
  stocks.ext = "sh";
  stocks.classes = {fixtures::ClassDesc{"I", true}, fixtures::ClassDesc{"A"}};
  fixtures::MarketDesc futures;
  futures.number = 2;
  futures.folder = "fu";
  futures.ext = "fu";
  futures.classes = {fixtures::ClassDesc{}, fixtures::ClassDesc{}};
  fixtures::WriteMkinfo(tree.path("cfg/mkinfo.cfg"), {stocks, futures});
  fixtures::WriteNameTable(tree.path("data/sh/nametbl.sh"),
                           {{0, 0, "000001", "IDX", 100, 1, 2, 0}, {0, 1, "600000", "PF", 100, 1, 2, 1}});
  fixtures::WriteNameTable(tree.path("data/fu/nametbl.fu"),
                           {{1, 0, "IF2603", "IF", 10, 1, 1, 0}, {1, 1, "ABCDEFG", "NAME", 1, 1, 0, 1}});
  fixtures::WriteText(tree.path("cfg/hldy.ini"), "");
  LoadHolidays();
}

}  // namespace fuzzing
