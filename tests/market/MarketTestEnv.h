// A temporary install tree with the market's settings pointed into it, and
// stand-ins for the information client and the windows. Everything global
// the market folder keeps is reset when the environment goes.
#pragma once

#include <string>
#include <vector>

#include "MarketFixtures.h"
#include "TempInstallTree.h"
#include "market/IInfoRequests.h"
#include "market/ReferZoneTable.h"
#include "market/TDataIO.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/Window.h"

// Records every request; the downloads answer as configured.
class RecordingRequests : public IInfoRequests {
 public:
  struct Call {
    std::string kind;
    int market, index;
    std::uint32_t arg;
    std::uint32_t tag;
    bool operator==(const Call&) const = default;
  };
  void RequestTicks(int market, int index, std::uint32_t tag) override {
    calls.push_back({"ticks", market, index, 0, tag});
  }
  void RequestRecentTicks(int market, int index, int count, std::uint32_t tag) override {
    calls.push_back({"recent", market, index, static_cast<std::uint32_t>(count), tag});
  }
  void RequestTickDetail(int market, int index, std::uint32_t tag) override {
    calls.push_back({"detail", market, index, 0, tag});
  }
  void RequestTrendDay(int market, int index, std::uint32_t date, std::uint32_t tag) override {
    calls.push_back({"trendday", market, index, date, tag});
  }
  void RequestBars(int market, int codeIndex, int period, int n, int flag, std::uint32_t tag) override {
    calls.push_back({"bars", market, codeIndex, static_cast<std::uint32_t>(period * 1000 + n), tag});
  }
  bool DownloadNameTable(int market) override {
    calls.push_back({"names", market, 0, 0, 0});
    return downloadsSucceed;
  }
  bool DownloadFinance(int market) override {
    calls.push_back({"finance", market, 0, 0, 0});
    return downloadsSucceed;
  }
  std::vector<Call> calls;
  bool downloadsSucceed = true;
};

// A test window that records the messages sent to it.
class RecordingWindow : public platform::Window {
 public:
  struct Message {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Message&) const = default;
  };
  RecordingWindow() { CreateHandle(platform::WindowParams{}); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg >= 2000) messages.push_back({msg, wParam, lParam});
    return platform::Window::WndProc(msg, wParam, lParam);
  }
  std::vector<Message> messages;
};

class MarketTestEnv {
 public:
  MarketTestEnv() {
    Settings() = UtilSettings{};
    Settings().userFolder = tree.path("user") + "/";
    Settings().dataRoot = "..\\";
    std::filesystem::create_directories(tree.path("user"));
    ReferZones() = ReferZoneTable{};
    LoadHolidays();
  }
  ~MarketTestEnv() {
    TDataIO::DeleteMarkets();
    SetInfoClient(nullptr);
    FreeBarBuffer();
    Settings() = UtilSettings{};
    ReferZones() = ReferZoneTable{};
  }

  // Host path of a cache file of a market folder: data/<folder>/<rel>.
  std::string data(const std::string& folder, const std::string& rel) const {
    return tree.path("data/" + folder + "/" + rel);
  }
  std::string cfg(const std::string& name) const { return tree.path("cfg/" + name); }
  std::string user(const std::string& name) const { return tree.path("user/" + name); }

  // Writes mkinfo.cfg and one name table per market, then builds the directory offline.
  bool Build(const std::vector<fixtures::MarketDesc>& markets,
             const std::vector<std::vector<fixtures::NameDesc>>& names, HWND window = 0) {
    fixtures::WriteMkinfo(cfg("mkinfo.cfg"), markets);
    for (std::size_t i = 0; i < markets.size(); ++i) {
      fixtures::WriteNameTable(data(markets[i].folder, "nametbl." + markets[i].ext),
                               i < names.size() ? names[i] : std::vector<fixtures::NameDesc>{});
    }
    return TDataIO::InitMarkets(true, window) == 1;
  }

  // Box texts shown so far, "caption:text".
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : driver.Dialogs().Boxes()) out.push_back(b.caption + ":" + b.text);
    return out;
  }
  // The boxes shown so far as one line for a failure message: " [caption:text] ..." or " none".
  std::string ShownBoxes() {
    std::string line;
    for (const std::string& box : Boxes()) line += " [" + box + "]";
    return line.empty() ? " none" : line;
  }

  platform::TestDriver driver;
  fixtures::TempInstallTree tree;
  RecordingRequests requests;
};
