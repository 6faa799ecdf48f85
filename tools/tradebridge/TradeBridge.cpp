// The exported entries of the stand-in broker library. Requests are checked
// here on the caller's thread and run on the library's own thread, which
// answers with trade events. Passwords are kept in memory only: they are
// never written to a file, a log or an event text.
//
// Build variants (compile definitions) for the binding's tests:
//   TB_VERSION=n        GetTraderDllVersion returns n (26 otherwise)
//   TB_OLD_NAMES        GetTradeServerName, Initialize and Finalize instead of the current names
//   TB_NO_OPTIONAL      none of the optional entries
//   TB_NO_SINGLE_ORDER  no QuerySingleOrder
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "BridgeControl.h"
#include "EventPump.h"
#include "SimAccount.h"
#include "TradeBridgeTesting.h"
#include "platform/text/GbkCodec.h"
#include "trade/TradeBridgeApi.h"

#ifndef TB_VERSION
#define TB_VERSION 26
#endif
#define TB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using tradebridge::BridgeSettings;
using tradebridge::SimAccount;

constexpr std::int32_t kNotLoggedIn = -1;
constexpr std::int32_t kBadArgument = -2;
constexpr std::int32_t kExchangeClosed = 7;
constexpr std::int32_t kRateLimited = -3;
constexpr std::int32_t kSetupFailed = 0x7ffffffb;

struct Bridge {
  std::mutex mu;
  BridgeSettings settings = BridgeSettings::Defaults();
  std::vector<std::string> lines;  // control lines given at run time
  tradebridge::FaultPlan faults;   // armed at each login from the settings, and by commands
  tradebridge::EventPump pump;
  // The accounts by id: a later login of the same account finds its
  // positions, orders, trades and references as it left them. An account is
  // touched only by the pump's jobs, or while the pump is stopped.
  std::map<std::string, std::unique_ptr<SimAccount>> accounts;
  SimAccount* account = nullptr;                  // of the current login
  std::shared_ptr<tradebridge::MarketFeed> feed;  // the quote service's market, when traded
  std::string investorId, investorName, investorPassword;
  bool loggedIn = false;

  Bridge() { pump.SetFaults(&faults); }
  ~Bridge() { pump.Stop(); }
};

Bridge& bridge() {
  static Bridge instance;
  return instance;
}

std::string text(const char* s) { return s != nullptr ? s : ""; }

std::int32_t copyOut(char* buffer, std::int32_t size, const std::string& value) {
  if (buffer == nullptr || size < 1) return 0;
  const auto n = std::min<std::size_t>(value.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, value.data(), n);
  buffer[n] = 0;
  return static_cast<std::int32_t>(n);
}

// The folder this library was loaded from, with its trailing slash.
std::string libraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&libraryFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  const std::string path = info.dli_fname;
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// False, and why, at the first bad line of a control file.
bool reloadSettings(std::string* error) {
  Bridge& b = bridge();
  b.settings = BridgeSettings::Defaults();
  // The install's own settings first (the quote service's market), then a test's script.
  if (!b.settings.ApplyFile(libraryFolder() + "tradebridge.cfg", error)) return false;
  if (const char* path = std::getenv("KALO_TRADEBRIDGE_SCRIPT"); path != nullptr && *path != 0) {
    if (!b.settings.ApplyFile(path, error)) return false;
  }
  for (const auto& line : b.lines) b.settings.Apply(line);
  b.faults.Clear();
  for (const auto& fault : b.settings.faults) b.faults.Arm(fault);
  // The market is made once per setup: its instruments' data is kept between logins.
  if (!b.settings.market) {
    b.feed.reset();
  } else if (b.feed == nullptr || !(b.feed->Setup() == *b.settings.market)) {
    b.feed = std::make_shared<tradebridge::MarketFeed>(*b.settings.market);
  }
  if (b.feed != nullptr && !b.settings.tradingDateGiven) b.settings.tradingDate = b.feed->TradingDay();
  return true;
}

// The connection drops now, on the library's thread, and comes back backMs
// later; requests made meanwhile are refused.
void queueDrop(int backMs) {
  Bridge& b = bridge();
  b.pump.Queue([&b, backMs] {
    b.pump.PostNumber(teConnectState, 0, -1);
    auto restore = [&b] {
      b.faults.SetDown(false);
      b.pump.PostNumber(teConnectState, 0, 2);
    };
    if (backMs > 0)
      b.pump.QueueAfter(backMs, restore);
    else
      restore();
  });
}

void appendLine(const std::string& file, const std::string& line) {
  if (file.empty()) return;
  if (std::FILE* out = std::fopen(file.c_str(), "a")) {
    std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
  }
}

std::string logFile(const std::string& path) { return path.empty() || path[0] == '/' ? path : libraryFolder() + path; }

// Appends one request line to the request log, when the settings name one:
// what the terminal sent is then checked from outside the process.
void logRequest(const std::string& line) {
  Bridge& b = bridge();
  std::lock_guard lock(b.mu);
  appendLine(logFile(b.settings.requestLog), line);
}

// The answer log's file (empty: none); taken under the lock, so that a job on
// the library's thread writes its line without it.
std::string answerLogFile() {
  Bridge& b = bridge();
  std::lock_guard lock(b.mu);
  return logFile(b.settings.answerLog);
}

std::string field(const char* bytes, std::size_t size) { return std::string(bytes, strnlen(bytes, size)); }

// A transfer's line names its bank and amount; the passwords never reach the log.
void logTransfer(const char* entry, const CKaloTransferBankField& bank, double amount) {
  char line[160];
  std::snprintf(line, sizeof line, "%s bank=%s amount=%.10g", entry, field(bank.BankID, sizeof bank.BankID).c_str(),
                amount);
  logRequest(line);
}

// A scripted refusal of the entry: its code, and its text (GBK) when given.
std::int32_t refused(const char* entry, std::string* refusal = nullptr) {
  Bridge& b = bridge();
  std::lock_guard lock(b.mu);
  const auto it = b.settings.refuse.find(entry);
  if (it == b.settings.refuse.end()) return 0;
  const auto bar = it->second.find('|');
  if (refusal != nullptr && bar != std::string::npos) *refusal = platform::GBK(it->second.substr(bar + 1));
  const int code = std::atoi(it->second.c_str());
  return code != 0 ? code : 1;
}

// Runs fn on the library's thread with the account, when logged in; the
// request is logged unless the caller wrote its own line.
template <class Fn>
std::int32_t request(const char* entry, Fn fn, bool logged = false) {
  if (!logged) logRequest(entry);
  const std::string answers = answerLogFile(), answered = std::string("Answered ") + entry;
  if (const std::int32_t code = refused(entry)) {
    appendLine(answers, answered);
    return code;
  }
  Bridge& b = bridge();
  std::lock_guard lock(b.mu);
  if (!b.loggedIn || b.faults.Down()) {
    appendLine(answers, answered);
    return kNotLoggedIn;
  }
  // A scripted drop loses the request that meets it: it is never answered.
  if (int backMs = 0; b.faults.DropAt(entry, &backMs)) {
    queueDrop(backMs);
    return 0;
  }
  // A front end that turns this one request down, or limits its query
  // rate, says so at once.
  if (int code = 0; b.faults.Refuse(entry, &code)) {
    appendLine(answers, answered);
    return code;
  }
  if (b.faults.RateRefused(entry, std::string(entry).rfind("Query", 0) == 0)) {
    appendLine(answers, answered);
    return kRateLimited;
  }
  const bool fillFirst = b.faults.FillDuring(entry);
  SimAccount* account = b.account;
  b.pump.Queue([account, fn, fillFirst, answers, answered] {
    account->SyncMarket();
    if (fillFirst) account->FillOldestResting();
    fn(*account);
    appendLine(answers, answered);
  });
  return 0;
}

std::int32_t initialize(TradeHwnd window, std::uint32_t message, std::int32_t server, const char* account,
                        const char* password, const char* code, const char* consignPath) {
  Bridge& b = bridge();
  {
    std::lock_guard lock(b.mu);
    if (std::string why; !reloadSettings(&why)) {
      // A control file the tests or the install got wrong: no session on half a script.
      std::fprintf(stderr, "tradebridge: control file %s\n", why.c_str());
      return kSetupFailed;
    }
  }
  if (const std::int32_t refusal = refused("TradeInitialize")) return refusal;
  if (account == nullptr || password == nullptr || server < 0 || server >= 2) return kBadArgument;
  std::lock_guard lock(b.mu);
  b.pump.Stop();
  b.account = nullptr;
  b.loggedIn = false;
  SimAccount::UseFeed(b.feed);
  b.pump.SetDelayMs(b.settings.delayMs);
  b.pump.Start(window, message);
  const tradebridge::AccountSetup* setup = nullptr;
  for (const auto& a : b.settings.accounts) {
    if (a.id == account && a.tradePassword == password) setup = &a;
  }
  if (setup == nullptr) {
    b.pump.Queue([&b, server] {
      b.pump.PostNumber(teConnectState, 0, 1);
      b.pump.PostNull(teServerIndex, server);
      b.pump.PostText(teLoginInfo, 1, platform::GBK("登录失败：帐号或密码错误"));
    });
    return 0;
  }
  auto& kept = b.accounts[setup->id];
  if (kept == nullptr)
    kept = std::make_unique<SimAccount>(b.pump, b.settings, *setup);
  else
    kept->Relogin(b.settings);
  b.account = kept.get();
  b.investorId = setup->id;
  b.investorName = setup->name;
  b.investorPassword = password;
  b.loggedIn = true;
  SimAccount* sim = b.account;
  b.pump.Queue([sim, server] { sim->Login(server); });
  if (int backMs = 0; b.faults.DropAt("TradeInitialize", &backMs)) queueDrop(backMs);
  return 0;
}

std::int32_t finalize() {
  Bridge& b = bridge();
  b.pump.Stop();
  b.pump.ReclaimAll();  // the session's buffers end with it
  std::lock_guard lock(b.mu);
  b.account = nullptr;
  b.loggedIn = false;
  b.lines.clear();  // run-time control lines last for one session
  b.investorPassword.assign(b.investorPassword.size(), '\0');
  b.investorPassword.clear();
  return 0;
}

std::int32_t serverName(std::int32_t index, char* buffer, std::int32_t size) {
  static const char* const kServers[] = {"模拟电信站点", "模拟联通站点"};
  if (index < 0 || index >= 2) return kBadArgument;
  return copyOut(buffer, size, platform::GBK(kServers[index]));
}

}  // namespace

TB_EXPORT std::int32_t GetTraderDllVersion() { return TB_VERSION; }

TB_EXPORT std::int32_t GetNameOfTradeSystem(char* buffer, std::int32_t size) {
  return copyOut(buffer, size, platform::GBK("卡洛模拟期货交易系统"));
}

TB_EXPORT std::int32_t GetShortNameOfTradeSystem(char* buffer, std::int32_t size) {
  copyOut(buffer, size, platform::GBK("模拟交易"));
  std::lock_guard lock(bridge().mu);
  return bridge().settings.backend;
}

TB_EXPORT std::int32_t GetServerCount() { return 2; }

#ifdef TB_OLD_NAMES
TB_EXPORT std::int32_t GetTradeServerName(std::int32_t index, char* buffer, std::int32_t size) {
  return serverName(index, buffer, size);
}
TB_EXPORT std::int32_t Initialize(TradeHwnd w, std::uint32_t m, std::int32_t s, const char* a, const char* p,
                                  const char* c, const char* path) {
  return initialize(w, m, s, a, p, c, path);
}
TB_EXPORT std::int32_t Finalize() { return finalize(); }
#else
TB_EXPORT std::int32_t GetServerName(std::int32_t index, char* buffer, std::int32_t size) {
  return serverName(index, buffer, size);
}
TB_EXPORT std::int32_t TradeInitialize(TradeHwnd w, std::uint32_t m, std::int32_t s, const char* a, const char* p,
                                       const char* c, const char* path) {
  return initialize(w, m, s, a, p, c, path);
}
TB_EXPORT std::int32_t TradeFinalize() { return finalize(); }
#endif

TB_EXPORT void TraderDllFree(void* buffer) { bridge().pump.Free(buffer); }

TB_EXPORT std::int32_t GetTradeDate(char* buffer, std::int32_t size) {
  std::lock_guard lock(bridge().mu);
  return copyOut(buffer, size, bridge().settings.tradingDate);
}

TB_EXPORT std::int32_t GetInvestor(char* name, std::int32_t nameSize, char* id, std::int32_t idSize, char* password,
                                   std::int32_t passwordSize) {
  Bridge& b = bridge();
  std::lock_guard lock(b.mu);
  if (!b.loggedIn) return kNotLoggedIn;
  copyOut(name, nameSize, b.investorName);
  copyOut(id, idSize, b.investorId);
  copyOut(password, passwordSize, b.investorPassword);
  return 0;
}

TB_EXPORT std::int32_t QueryMoneyHistory(const char* from, const char* to) {
  return request("QueryMoneyHistory",
                 [f = text(from), t = text(to)](SimAccount& a) { a.QueryReport("QueryMoneyHistory", f, t); });
}

TB_EXPORT std::int32_t QueryTradeStatistics(const char* from, const char* to) {
  return request("QueryTradeStatistics",
                 [f = text(from), t = text(to)](SimAccount& a) { a.QueryReport("QueryTradeStatistics", f, t); });
}

TB_EXPORT std::int32_t QueryInvestorPositionDetail() {
  return request("QueryInvestorPositionDetail",
                 [](SimAccount& a) { a.QueryReport("QueryInvestorPositionDetail", "", ""); });
}

TB_EXPORT std::int32_t QuerySettlementInfo(const char* date, std::int32_t kind, std::int32_t atLogin) {
  return request("QuerySettlementInfo", [d = text(date), kind](SimAccount& a) { a.QuerySettlement(d, kind); });
}

TB_EXPORT std::int32_t SettlementInfoConfirm() {
  return request("SettlementInfoConfirm", [](SimAccount& a) { a.ConfirmSettlement(); });
}

TB_EXPORT std::int32_t QueryContract() {
  return request("QueryContract", [](SimAccount& a) { a.QueryContracts(); });
}

TB_EXPORT std::int32_t QueryMaxOrderVolume(const char* contract, const char* exchange, double price, char priceKind,
                                           char offset, char hedge) {
  if (contract == nullptr) return kBadArgument;
  return request("QueryMaxOrderVolume",
                 [c = text(contract), offset, hedge](SimAccount& a) { a.QueryMaxVolume(c, offset, hedge); });
}

TB_EXPORT std::int32_t OrderInsert(const char* contract, const char* exchange, double price, std::int32_t volume,
                                   char direction, char offset, char hedge, char* ref, std::int32_t refSize,
                                   char* message, std::int32_t messageSize) {
  char line[256];
  std::snprintf(line, sizeof line,
                "OrderInsert contract=%s exchange=%s direction=%c offset=%c hedge=%c price=%.10g volume=%d",
                text(contract).c_str(), text(exchange).c_str(), direction, offset, hedge, price, volume);
  logRequest(line);
  const std::string answers = answerLogFile(), answered = "Answered OrderInsert";
  std::string refusal;
  if (const std::int32_t code = refused("OrderInsert", &refusal)) {
    copyOut(message, messageSize, refusal);
    appendLine(answers, answered);
    return code;
  }
  if (contract == nullptr || ref == nullptr || refSize < kOrderRefSize || volume < 1) {
    copyOut(message, messageSize, platform::GBK("报单参数错误"));
    appendLine(answers, answered);
    return kBadArgument;
  }
  Bridge& b = bridge();
  std::lock_guard lock(b.mu);
  if (!b.loggedIn || b.faults.Down()) {
    copyOut(message, messageSize, platform::GBK("尚未登录交易服务器"));
    appendLine(answers, answered);
    return kNotLoggedIn;
  }
  // An exchange that is not open refuses at once, as the trading system does.
  if (const std::string closed = SimAccount::ClosedRefusal(b.settings, text(contract)); !closed.empty()) {
    copyOut(message, messageSize, closed);
    appendLine(answers, answered);
    return kExchangeClosed;
  }
  char refText[16];
  std::snprintf(refText, sizeof refText, "%12d", b.account->NextRef());
  copyOut(ref, refSize, refText);
  std::string note = message != nullptr && messageSize > 0 ? std::string(message, strnlen(message, messageSize)) : "";
  SimAccount* account = b.account;
  // Accepted here; a scripted drop then loses it, or the front end refuses it later.
  if (int backMs = 0; b.faults.DropAt("OrderInsert", &backMs)) {
    queueDrop(backMs);
    return 0;
  }
  if (std::string refusalText; b.faults.RefuseOrder(&refusalText)) {
    b.pump.Queue([account, r = std::string(refText), refusalText, answers, answered] {
      account->RefuseAccepted(r, refusalText);
      appendLine(answers, answered);
    });
    return 0;
  }
  int lots = 0;
  const int exchangeCancels = b.faults.ExchangeCancels(&lots);
  b.pump.Queue([=, r = std::string(refText), c = text(contract), e = text(exchange)] {
    account->InsertOrder(r, c, e, price, volume, direction, offset, hedge, note, exchangeCancels, lots);
    appendLine(answers, answered);
  });
  return 0;
}

TB_EXPORT std::int32_t OrderAction(const CKaloOrderField* order, const char* note) {
  if (order == nullptr) return kBadArgument;
  logRequest("OrderAction contract=" + field(order->InstrumentID, sizeof order->InstrumentID) +
             " ref=" + field(order->OrderRef, sizeof order->OrderRef));
  return request(
      "OrderAction", [copy = *order](SimAccount& a) { a.CancelOrder(copy); }, true);
}

TB_EXPORT std::int32_t QueryTradingAccount(const char* tradingDay, std::int32_t flag) {
  return request("QueryTradingAccount", [](SimAccount& a) { a.QueryFunds(); });
}

TB_EXPORT std::int32_t QueryInvestorPosition(std::int32_t atLogin) {
  return request("QueryInvestorPosition", [](SimAccount& a) { a.QueryPositions(); });
}

TB_EXPORT std::int32_t QuerySinglePosition(const char* contract, char direction, char hedge, std::int32_t flag) {
  if (contract == nullptr) return kBadArgument;
  return request("QuerySinglePosition",
                 [c = text(contract), direction, hedge](SimAccount& a) { a.QuerySinglePosition(c, direction, hedge); });
}

TB_EXPORT std::int32_t QueryTrade(const char* from, const char* to, std::int32_t flag) {
  const bool dated = (from != nullptr && *from != 0) || (to != nullptr && *to != 0);
  return request("QueryTrade", [dated, f = text(from), t = text(to)](SimAccount& a) {
    if (dated)
      a.QueryReport("QueryTrade", f, t);
    else
      a.QueryTrades();
  });
}

TB_EXPORT std::int32_t QueryOrder(std::int32_t atLogin) {
  return request("QueryOrder", [](SimAccount& a) { a.QueryOrders(); });
}

#ifndef TB_NO_SINGLE_ORDER
TB_EXPORT std::int32_t QuerySingleOrder(const char* orderRef) { return kBadArgument; }
#endif

TB_EXPORT std::int32_t ChangePassword(std::int32_t fund, const char* oldPassword, const char* newPassword) {
  if (oldPassword == nullptr || newPassword == nullptr) return kBadArgument;
  return request("ChangePassword", [fund, o = text(oldPassword), n = text(newPassword)](SimAccount& a) {
    a.ChangePassword(fund != 0, o, n);
  });
}

TB_EXPORT std::int32_t ProcessCloseToday(const char* exchange) {
  return exchange != nullptr && std::strcmp(exchange, "SHFE") == 0 ? 1 : 0;
}

TB_EXPORT std::int32_t QueryBrokerNotice() {
  return request("QueryBrokerNotice", [](SimAccount& a) { a.BrokerNotice(); });
}

#ifndef TB_NO_OPTIONAL
TB_EXPORT std::int32_t GetExchangeID(std::int32_t index, char* buffer, std::int32_t size) {
  static const char* const kIds[] = {"SHFE", "CZCE", "DCE", "CFFEX"};
  if (index < 0 || index >= 4) return kBadArgument;
  return copyOut(buffer, size, kIds[index]);
}

TB_EXPORT std::int32_t QueryBank() {
  return request("QueryBank", [](SimAccount& a) { a.QueryBanks(); });
}

TB_EXPORT std::int32_t QueryBankAccount(const TradeBank* bank) {
  if (bank == nullptr) return kBadArgument;
  return request("QueryBankAccount", [copy = *bank](SimAccount& a) { a.QueryBankAccount(copy); });
}

TB_EXPORT std::int32_t QueryBankBalance(const TradeBank* bank, const char* account, const char* fundPassword,
                                        const char* bankPassword) {
  if (bank == nullptr) return kBadArgument;
  return request("QueryBankBalance", [copy = *bank, f = text(fundPassword), b = text(bankPassword)](SimAccount& a) {
    a.QueryBankBalance(copy, f, b);
  });
}

TB_EXPORT std::int32_t QueryBankTransferDetail(const TradeBank* bank, const char* account) {
  if (bank == nullptr) return kBadArgument;
  return request("QueryBankTransferDetail", [copy = *bank](SimAccount& a) { a.QueryTransferHistory(copy); });
}

TB_EXPORT std::int32_t QueryFutureToBankLimit(const TradeBank* bank, const char* secondId) {
  return request("QueryFutureToBankLimit", [](SimAccount& a) { a.QueryWithdrawFloor(); });
}

namespace {

// A transfer either way; the amount, never a password, goes to the request log.
std::int32_t transfer(bool toFutures, const TradeBank* bank, const char* fundPassword, const char* bankPassword,
                      double amount) {
  if (bank == nullptr) return kBadArgument;
  const char* entry = toFutures ? "TransferBankToFuture" : "TransferFutureToBank";
  logTransfer(entry, *bank, amount);
  return request(
      entry,
      [toFutures, copy = *bank, f = text(fundPassword), b = text(bankPassword), amount](SimAccount& a) {
        a.Transfer(toFutures, copy, f, b, amount);
      },
      true);
}

}  // namespace

TB_EXPORT std::int32_t TransferBankToFuture(const TradeBank* bank, const char* account, const char* fundPassword,
                                            const char* bankPassword, double amount) {
  return transfer(true, bank, fundPassword, bankPassword, amount);
}

TB_EXPORT std::int32_t TransferFutureToBank(const TradeBank* bank, const char* account, const char* fundPassword,
                                            const char* bankPassword, double amount) {
  return transfer(false, bank, fundPassword, bankPassword, amount);
}

TB_EXPORT std::int32_t QueryCFMMC() {
  return request("QueryCFMMC", [](SimAccount& a) { a.QueryCfmmc(); });
}
#endif

TB_EXPORT void TradeBridgeGetCounters(TradeBridgeCounters* out) {
  if (out == nullptr) return;
  const auto c = bridge().pump.Counters();
  *out = {c.allocated, c.freed, c.badFrees, c.dropped, c.events, c.reclaimed};
}

TB_EXPORT void TradeBridgeCommand(const char* line) {
  if (line == nullptr) return;
  Bridge& b = bridge();
  const std::string command = line;
  if (command == "reset") {
    // A clean stand-in: no session, no kept account, no run-time line or fault.
    b.pump.Stop();
    b.pump.ReclaimAll();
    std::lock_guard lock(b.mu);
    b.account = nullptr;
    b.loggedIn = false;
    b.accounts.clear();
    b.lines.clear();
    b.faults.Clear();
    return;
  }
  std::lock_guard lock(b.mu);
  if (command.find('=') != std::string::npos) {
    std::string why;
    const bool isFault = command.rfind("fault=", 0) == 0;
    bool clear = false;
    const auto fault = isFault ? tradebridge::ParseFault(command.substr(6), &why, &clear) : std::nullopt;
    if (isFault ? !fault && !clear : !b.settings.Apply(command, &why)) {
      // Only tests give commands: a mistyped one must not pass unnoticed.
      std::fprintf(stderr, "tradebridge: bad command \"%s\": %s\n", command.c_str(), why.c_str());
      std::abort();
    }
    if (isFault && fault && fault->kind == tradebridge::FaultKind::NextDay) {
      // Not armed: the day moves on now. The new date holds for later logins too.
      b.settings.tradingDate = tradebridge::NextTradingDay(b.settings.tradingDate);
      b.settings.tradingDateGiven = true;
      b.lines.push_back("trading_date=" + b.settings.tradingDate);
      if (b.loggedIn) {
        SimAccount* account = b.account;
        b.pump.Queue([account, day = b.settings.tradingDate] { account->NextDay(day); });
      }
      return;
    }
    if (isFault && b.loggedIn) {
      // Armed now, counting from here; one given before the login is armed by the login.
      if (clear)
        b.faults.Clear();
      else
        b.faults.Arm(*fault);
      return;
    }
    b.lines.push_back(command);
    if (command.rfind("delay_ms=", 0) == 0) b.pump.SetDelayMs(b.settings.delayMs);
  } else if (!SimAccount::KnownAction(command)) {
    std::fprintf(stderr, "tradebridge: unknown command \"%s\"\n", command.c_str());
    std::abort();
  }
  if (b.loggedIn) {
    SimAccount* account = b.account;
    b.pump.Queue([account, command] {
      account->SyncMarket();
      account->Command(command);
    });
  }
}

TB_EXPORT void TradeBridgeWaitIdle() { bridge().pump.WaitIdle(); }

TB_EXPORT std::int32_t TradeBridgeTempFolder(char* buffer, std::int32_t size) {
  return copyOut(buffer, size, tradebridge::TempFolderOfLibrary());
}
