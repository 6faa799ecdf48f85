#pragma once
// The main window's neighbours as the tests feed them.

#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <atomic>
#include <thread>

#include "app/FrameNeighbours.h"
#include "app/ProgramViews.h"
#include "app/TMFrame.h"
#include "app/support/IdleParts.h"
#include "app/support/StandInViews.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinMessages.h"
#include "trade/TraderDll.h"

namespace apptest {

// The program's view table with a counting stand-in in every kind's place,
// for tests of the frame and the page seams rather than of the views.
inline void RegisterStandInViews(ViewFactory& factory) {
  for (const app::ViewRegistration& row : app::ProgramViewTable())
    factory.Register(row.kind, app::StandInBuilder(row.kind));
}

// Host path of a file of the install's defaults in the source tree
// ("cfg/vxpage0.ppg" is dist-template/cfg/vxpage0.ppg).
inline std::string InstallTemplateFile(const std::string& rel) {
  const std::filesystem::path data(qEnvironmentVariable("KALO_TEST_DATA_DIR").toStdString());
  return (data.parent_path() / "../../dist-template" / rel).lexically_normal().string();
}

class ListTrade : public IdleTrade {
 public:
  std::vector<std::string> LinkSubscriptionCodes() override { return links; }
  std::vector<STKMS> PositionInstruments() override { return positions; }
  std::vector<STKMS> ConditionOrderInstruments() override { return orders; }
  void StartTradeLink() override { ++linkStarts; }
  void StopTradeLink() override { ++linkStops; }
  bool TradeLogOpen() override { return true; }
  void TradeLog(int code, const std::string& text) override { log.push_back(std::to_string(code) + " " + text); }
  std::vector<std::string> links;
  std::vector<STKMS> positions, orders;
  std::vector<std::string> log;
  int linkStarts = 0, linkStops = 0;
};

class ListAlarms : public IdleAlarms {
 public:
  std::vector<STKMS> UnfiredAlarmInstruments() override { return alarms; }
  std::vector<STKMS> alarms;
};

class ListAgents : public IdleAgents {
 public:
  std::vector<STKMS> AgentInstruments() override { return agents; }
  void ReloadAll() override { ++reloads; }
  std::vector<STKMS> agents;
  int reloads = 0;
};

class ListBoard : public IdleBoard {
 public:
  std::vector<STKMS> VisibleMembers() override { return members; }
  std::vector<STKMS> members;
};

// A page whose views watch a fixed list of instruments.
class WatchingPage : public apptest::IdlePage {
 public:
  WatchingPage(std::string path, const std::vector<STKMS>* watched) : path_(std::move(path)), watched_(watched) {}
  std::string PagePath() const override { return path_; }
  void AddWatchedStocks(EArray<STKMS>& list) override {
    for (const STKMS& e : *watched_) list.Add(e);
  }
  bool HasEmptyPane() const override { return emptyPane; }
  bool SaveAskingName() override {
    if (saves) ++*saves;
    return true;
  }
  bool emptyPane = false;
  int* saves = nullptr;  // counts the saves; outlives the page

 private:
  std::string path_;
  const std::vector<STKMS>* watched_;
};

// The login dialog's online path: the quote login and the clients built on
// a thread of their own while the GUI thread keeps dispatching, with the
// progress window given. 1 online, 3 when the login failed.
inline int LoginOnline(app::LoginService& service, HWND progress) {
  std::atomic<bool> done{false};
  std::atomic<int> outcome{3};
  std::thread connect([&] {
    if (service.LoginQuoteService(0, progress, false, false, 0) == 0) {
      service.CreateQuoteClients(progress, false);
      outcome = 1;
    }
    done = true;
  });
  while (!done) platform::RunModalLoop([&] { return done.load(); });
  connect.join();
  return outcome.load();
}

// Closes a frame whose trading side may be logged in (the two questions the
// close asks answered yes) and unloads the broker library after it.
inline void CloseTradingFrame(platform::TestDriver& driver, std::unique_ptr<app::TMFrame>& frame) {
  if (frame && !frame->Closed()) {
    driver.Dialogs().AnswerBox(IDYES);
    driver.Dialogs().AnswerBox(IDYES);
    frame->CloseFrame();
  }
  frame.reset();
  UnloadTraderDll();
}

}  // namespace apptest
