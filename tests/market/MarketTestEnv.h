// A temporary install tree with the market's settings pointed into it, and
// stand-ins for the information client and the windows. Everything global
// the market folder keeps is reset when the environment goes.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "MarketFixtures.h"
#include "TempInstallTree.h"
#include "market/IInfoRequests.h"
#include "market/IMarketUi.h"
#include "market/ReferZoneTable.h"
#include "market/TDataIO.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"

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

// A test window: records what is sent to it and the error boxes, from any thread.
class RecordingUi : public IMarketUi {
 public:
  struct Message {
    HWND window;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Message&) const = default;
  };
  LRESULT Send(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override {
    std::lock_guard<std::mutex> lock(mutex);
    messages.push_back({window, msg, wParam, lParam});
    return 0;
  }
  void ShowError(const std::string& text, const std::string& caption) override {
    std::lock_guard<std::mutex> lock(mutex);
    errors.push_back(caption + ":" + text);
  }
  std::mutex mutex;
  std::vector<Message> messages;
  std::vector<std::string> errors;
};

class MarketTestEnv {
 public:
  MarketTestEnv() {
    Settings() = UtilSettings{};
    Settings().userFolder = tree.path("user") + "/";
    Settings().dataRoot = "..\\";
    std::filesystem::create_directories(tree.path("user"));
    SetMarketUi(&ui);
    ReferZones() = ReferZoneTable{};
    LoadHolidays();
  }
  ~MarketTestEnv() {
    TDataIO::DeleteMarkets();
    SetInfoClient(nullptr);
    SetMarketUi(nullptr);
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

  fixtures::TempInstallTree tree;
  RecordingUi ui;
  RecordingRequests requests;
};
