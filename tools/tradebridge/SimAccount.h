// The simulated futures account behind the stand-in library: contracts,
// positions by direction with yesterday and today parts, orders and their
// life, trades, funds, banks and statements. Runs on the library's thread
// only (every member is called from EventPump jobs); it answers by posting
// trade events through the pump.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BridgeControl.h"
#include "EventPump.h"
#include "MarketFeed.h"
#include "StatementWriter.h"
#include "trade/TradeRecords.h"

namespace tradebridge {

struct SimContract {
  std::string code;
  std::string exchange;
  int multiplier;
  double tick;
  bool tradable;
};

struct SimPosition {
  std::string contract;
  char direction;  // '2' long, '3' short
  char hedge;
  int yesterday = 0;
  int today = 0;
  double openCost = 0;  // sum of price x volume x multiplier
  int Volume() const { return yesterday + today; }
};

struct SimBank {
  CKaloTransferBankField record;
  std::string account;
  double balance;
  std::string password;  // GBK
};

// The bank password of a bank whose setup names none.
inline constexpr const char* kDefaultBankPassword = "333333";

// The weekday after a yyyymmdd date (unchanged when it is no date).
std::string NextTradingDay(const std::string& day);

// The folder the library writes the files it names in events to (mode 0700).
std::string TempFolderOfLibrary();

class SimAccount {
 public:
  SimAccount(EventPump& pump, const BridgeSettings& settings, const AccountSetup& account);

  void Login(int server);
  void QueryContracts();
  void QueryPositions();
  void QuerySinglePosition(const std::string& contract, char direction, char hedge);
  void QueryOrders();
  void QueryTrades();
  void QueryFunds();
  void QueryMaxVolume(const std::string& contract, char offset, char hedge);
  void QueryReport(const std::string& title, const std::string& from, const std::string& to);
  void QuerySettlement(const std::string& date, int kind);
  void ConfirmSettlement();
  // exchangeCancels (a fault): 1 the exchange cancels the order after its
  // queueing push, 2 it trades `lots` first (at most all but one) and cancels the rest.
  void InsertOrder(const std::string& ref, const std::string& contract, const std::string& exchange, double price,
                   int volume, char direction, char offset, char hedge, const std::string& note,
                   int exchangeCancels = 0, int lots = 0);
  void CancelOrder(const CKaloOrderField& order);
  void ChangePassword(bool fund, const std::string& oldPassword, const std::string& newPassword);
  void QueryBanks();
  void QueryBankAccount(const CKaloTransferBankField& bank);
  void QueryBankBalance(const CKaloTransferBankField& bank, const std::string& fundPassword,
                        const std::string& bankPassword);
  void QueryTransferHistory(const CKaloTransferBankField& bank);
  void QueryWithdrawFloor();
  void Transfer(bool toFutures, const CKaloTransferBankField& bank, const std::string& fundPassword,
                const std::string& bankPassword, double amount);
  void QueryCfmmc();
  void BrokerNotice();
  // The broker's trading day moves on to `day` (yyyymmdd): today's
  // positions become yesterday's, the day's orders and trades are gone.
  void NextDay(const std::string& day);
  // Actions of the control channel.
  void Command(const std::string& command);
  // Whether the word-first command is one of the actions Command takes.
  static bool KnownAction(const std::string& command);
  // Faults: the oldest resting order fills in full at its limit price (or the
  // last price); an order accepted by OrderInsert is refused with event 6.
  void FillOldestResting();
  void RefuseAccepted(const std::string& ref, const std::string& utf8) { reject(ref, utf8); }
  void SetQuote(const std::string& code, const QuoteLine& quote) { settings_.quotes[code] = quote; }
  BridgeSettings& Settings() { return settings_; }
  // A later login of the same account: the account stays, the settings are the login's.
  void Relogin(const BridgeSettings& settings);
  // Order references go on from login to login of the account.
  int NextRef() { return nextRef_++; }
  // The synchronous refusal of an order for a closed exchange (GBK text), or empty.
  static std::string ClosedRefusal(const BridgeSettings& settings, const std::string& contract);

  // The contracts traded: the quote service's when a market feed is in use, else the built-in set.
  static const std::vector<SimContract>& Contracts();
  static const SimContract* FindContract(const std::string& code);
  // The market every account trades from now on (null: the built-in contracts
  // and scripted quotes). Set only while no request runs.
  static void UseFeed(std::shared_ptr<const MarketFeed> feed);
  // Takes the feed's live quotes and day limits of the contracts held or
  // worked, and of `contract`; before every request.
  void SyncMarket(const std::string& contract = {});

 private:
  bool scriptedFailure(const char* entry, int event);
  void matchResting();
  // Whether the contract's exchange matches now: always without a market
  // feed or with always_open=1, else in the market's trading sessions.
  bool sessionOpen(const std::string& code) const;
  // Orders rest while their exchange is closed: matched again a second from
  // now, and so on until it opens.
  void watchTheOpen();
  // A load of pushes for measuring delivery: orders (21), trades (22), then a position list (11).
  void burst(int orders, int trades, int positions);
  void fill(CKaloOrderField& order, int volume, double price);
  // Books a fill on the positions and funds; for a close, the realised profit
  // and the average open price of what was closed.
  double applyFill(const CKaloOrderField& order, int volume, double price, double* openAverage);
  StatementData statementData(const std::string& date, bool monthly) const;
  void postOrder(const CKaloOrderField& order);
  // Event 6 for the order of this reference.
  void reject(const std::string& ref, const std::string& text);
  int closeable(const std::string& contract, char closingDirection, char hedge, char offset) const;
  double availableFunds() const;
  // Margin of the positions and of the resting open orders, at the last price.
  double margin() const;
  double floatingPnl() const;
  // The exchange's checks of a new order: empty when it passes, else the note (UTF-8).
  std::string exchangeCheck(const SimContract& c, double price, int volume) const;
  // The day's limits: the first known last price +/- the limit percentage.
  double basePrice(const std::string& code);
  std::string writeTempFile(const std::string& tag, const std::string& text);
  std::string now() const;
  SimPosition& position(const std::string& contract, char direction, char hedge);

  EventPump& pump_;
  BridgeSettings settings_;
  AccountSetup account_;
  std::vector<CKaloOrderField> orders_;
  std::vector<TradeReplyRecord> trades_;
  std::vector<SimPosition> positions_;
  std::vector<SimBank> banks_;
  std::vector<std::string> transfers_;
  std::vector<StatementClose> closes_;
  double opening_ = 1'000'000.0;
  double balance_ = 1'000'000.0;
  double deposits_ = 0;
  double withdrawals_ = 0;
  double closePnl_ = 0;
  double commission_ = 0;
  int nextTrade_ = 1;
  int nextSysId_ = 1;
  int tempFiles_ = 0;
  int nextRef_ = 2;  // order 1 is already in the account
  std::map<std::string, double> basePrices_;
  std::map<std::string, std::pair<double, double>> limits_;  // the feed's day limits: down, up
  CKaloOrderField lastStale_{};
  bool haveStale_ = false;
  bool watchingOpen_ = false;  // a watch for the open is queued
};

}  // namespace tradebridge
