/*
 * Plays a futures account in memory: it keeps orders, trades, positions, money and banks, and
 * answers through events posted on an EventPump instead of return values. A list query posts its
 * records one by one and then a null as the end mark; a refusal carries 1 in the high word. An
 * accepted order goes from InsertOrder to matchResting and on to fill, which books it through
 * applyFill and posts the result. Prices are the scripted quotes, or a feed's, which SyncMarket
 * copies over them. Nothing here takes a lock, so calls on an account must not overlap.
 */
#include "SimAccount.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/files/FileApi.h"
#include "platform/text/GbkCodec.h"
#include "trade/TradeBridgeApi.h"

namespace tradebridge {
namespace {

using platform::GBK;
// One rate for every contract, on price times lots times multiplier: one lot of cu2309 at 68400 is
// worth 342000 and ties up 34200.
constexpr double kMarginRate = 0.10;
// Charged on opening and closing fills alike, and summed in commission_ apart from balance_.
constexpr double kCommissionRate = 0.0001;
// The order matters: the position of an exchange in this list is the index Command packs into an
// exchange status event.
const char* const kExchanges[] = {"SHFE", "CZCE", "DCE", "CFFEX"};

// Clears the whole field first, so no old bytes go out in an event and two fields holding the same
// text compare equal with memcmp, which the bank lookups depend on. Longer text is cut to leave a
// closing zero.
template <std::size_t N>
void put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// strnlen keeps the read inside a field that has no closing zero. Only leading blanks go, which is
// the padding numbered adds: "           7" becomes "7".
std::string trimmed(const char* text, std::size_t width) {
  std::string s(text, strnlen(text, width));
  const auto first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

// Right-aligned in twelve characters, so references and ids must pass through trimmed before they
// are compared or shown.
std::string numbered(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%12d", n);
  return buffer;
}

// Where this is true, today's and yesterday's lots are closed separately and one can't stand in
// for the other; elsewhere they form one pool.
bool closesToday(const std::string& exchange) { return exchange == "SHFE"; }

// The library's own folder for the files it names in events: made once per
// process with mode 0700, so no other user can read a statement or plant a
// file under a name the terminal will open. It goes, with what is left in it,
// when the process ends or the library is unloaded.
class PrivateFolder {
 public:
  // mkdtemp writes the final name into pattern itself. On failure path_ stays empty, and
  // writeTempFile then returns an empty name instead of using a shared folder.
  PrivateFolder() {
    std::string pattern = platform::GetTempFolder() + "kalo-tradebridge-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern + "/";
  }
  // The error_code form is used so that a failed removal doesn't throw out of a destructor.
  ~PrivateFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The folder is made at the first call, and the language makes that initialisation happen once
// even when threads race for it.
const std::string& privateFolder() {
  static const PrivateFolder folder;
  return folder.path();
}

}  // namespace

namespace {

// One feed for the whole process: every account sees the same market, and UseFeed changes it for
// all of them.
std::shared_ptr<const MarketFeed>& ActiveFeed() {
  static std::shared_ptr<const MarketFeed> feed;
  return feed;
}

std::vector<SimContract>& FeedContracts() {
  static std::vector<SimContract> contracts;
  return contracts;
}

}  // namespace

// Rebuilds the contract list in place, so pointers that FindContract gave out under a feed are
// dead afterwards. It must not run while an account is at work. A null feed brings the built-in
// contracts and scripted quotes back into use.
void SimAccount::UseFeed(std::shared_ptr<const MarketFeed> feed) {
  FeedContracts().clear();
  if (feed != nullptr)
    for (const FeedContract& c : feed->Contracts())
      FeedContracts().push_back({c.code, c.exchange, c.multiplier, c.tick, true});
  ActiveFeed() = std::move(feed);
}

// The built-in list serves while no feed is set. Its last row is listed but not tradable, so an
// order for it ends in InsertOrder's refusal.
const std::vector<SimContract>& SimAccount::Contracts() {
  static const std::vector<SimContract> contracts = {
      {"cu2309", "SHFE", 5, 10, true},        {"al2309", "SHFE", 5, 5, true},       {"rb2310", "SHFE", 10, 1, true},
      {"hc2310", "SHFE", 10, 1, true},        {"SR309", "CZCE", 10, 1, true},       {"CF309", "CZCE", 5, 5, true},
      {"WH309", "CZCE", 20, 1, true},         {"IF2309", "CFFEX", 300, 0.2, true},  {"IC2309", "CFFEX", 200, 0.2, true},
      {"T2312", "CFFEX", 10000, 0.005, true}, {"IF2312", "CFFEX", 300, 0.2, false},
  };
  return ActiveFeed() != nullptr ? FeedContracts() : contracts;
}

// Null for an unknown code. The pointer goes into the current list, so it is for use at once and
// not for keeping across UseFeed.
const SimContract* SimAccount::FindContract(const std::string& code) {
  for (const auto& c : Contracts()) {
    if (code == c.code) return &c;
  }
  return nullptr;
}

// Copies the feed's quotes and day limits into the account's own tables, which the rest of the
// code reads. Without a feed it does nothing and the scripted quotes stand; with one, a scripted
// quote for a contract followed here is overwritten.
void SimAccount::SyncMarket(const std::string& contract) {
  // A counted copy, so the feed lives to the end of this call even if the active one is replaced.
  const std::shared_ptr<const MarketFeed> feed = ActiveFeed();
  if (feed == nullptr) return;
  // What the account holds or has working, and the contract asked about: a
  // market of real size has too many contracts to follow them all.
  std::set<std::string> codes;
  if (!contract.empty()) codes.insert(contract);
  for (const auto& p : positions_) codes.insert(p.contract);
  for (const auto& o : orders_)
    if (!tradecode::IsFinalStatus(o.Status)) codes.insert(trimmed(o.InstrumentID, sizeof o.InstrumentID));
  for (const std::string& code : codes) {
    const std::optional<FeedQuote> q = feed->QuoteOf(code);
    // A contract the feed can't quote keeps the last price known here.
    if (!q) continue;
    settings_.quotes[code] = {q->last, q->bid, q->ask};
    limits_[code] = {q->limitDown, q->limitUp};
  }
}

SimAccount::SimAccount(EventPump& pump, const BridgeSettings& settings, const AccountSetup& account)
    : pump_(pump), settings_(settings), account_(account) {
  // The account as the day starts: yesterday's positions and one trade of today.
  positions_.push_back({"cu2309", tradecode::kLong, tradecode::kSpeculation, 2, 1, 68400.0 * 3 * 5});
  // The last value is the cost of opening the lots, price times lots times multiplier: 6900 * 2 *
  // 10 = 138000. applyFill divides it back to get the average price.
  positions_.push_back({"SR309", tradecode::kShort, tradecode::kSpeculation, 2, 0, 6900.0 * 2 * 10});
  positions_.push_back({"IF2309", tradecode::kLong, tradecode::kSpeculation, 0, 1, 3790.0 * 300});
  CKaloOrderField order{};
  put(order.ExchangeID, "SHFE");
  put(order.InstrumentID, "cu2309");
  put(order.OrderRef, numbered(1));
  // The starting order and trade take their numbers from the same counters as later ones, so ids
  // don't repeat.
  put(order.OrderSysID, numbered(nextSysId_++));
  order.Direction = tradecode::kBuy;
  order.OffsetFlag = tradecode::kOpen;
  order.HedgeFlag = tradecode::kSpeculation;
  order.Status = tradecode::kAllTraded;
  order.SubStatus = '0';
  order.PriceKind = tradecode::kLimitPrice;
  order.Price = 68400;
  order.Volume = order.TradedVolume = 1;
  put(order.InsertTime, "09:01:00");
  orders_.push_back(order);
  TradeReplyRecord trade{};
  put(trade.InstrumentID, "cu2309");
  put(trade.OrderRef, numbered(1));
  put(trade.TradeID, numbered(nextTrade_++));
  put(trade.OrderSysID, trimmed(order.OrderSysID, sizeof order.OrderSysID));
  trade.Direction = tradecode::kBuy;
  trade.OffsetFlag = tradecode::kOpen;
  trade.HedgeFlag = tradecode::kSpeculation;
  trade.Price = 68400;
  trade.Volume = 1;
  put(trade.TradeTime, "09:01:00");
  trades_.push_back(trade);
  const char* names[] = {"模拟银行一", "模拟银行二"};
  for (int i = 0; i < 2; ++i) {
    SimBank bank{};
    put(bank.record.BankID, std::to_string(i + 1));
    put(bank.record.BankBranchID, "000" + std::to_string(i + 1));
    put(bank.record.BankName, GBK(names[i]));
    bank.account = i == 0 ? "6222000011112222" : "6222000033334444";
    bank.balance = 50'000.0 * (i + 1);
    bank.password = kDefaultBankPassword;
    banks_.push_back(bank);
  }
  // Has to come before the base prices are taken: basePrice keeps the first price it sees, and
  // would otherwise fix the day's band on a quote the feed is about to replace.
  SyncMarket();
  for (const auto& c : Contracts()) basePrice(c.code);  // the day's price limits
  // Configured banks replace the two built-in ones; they are not added to them.
  if (!settings_.banks.empty()) banks_.clear();
  for (const auto& spec : settings_.banks) {
    // The parts are id:name:account:password, and those after the id may be left out. "3:Test"
    // gives bank 3 with branch "0003", no account number, the default password and a balance of
    // 10000; without a name the id is shown.
    const auto f = SplitText(spec, ':');
    SimBank bank{};
    put(bank.record.BankID, f[0]);
    put(bank.record.BankBranchID, "000" + f[0]);
    put(bank.record.BankName, GBK(f.size() > 1 ? f[1] : f[0]));
    bank.account = f.size() > 2 ? f[2] : std::string();
    bank.balance = 10'000.0;
    bank.password = f.size() > 3 ? GBK(f[3]) : std::string(kDefaultBankPassword);
    banks_.push_back(bank);
  }
}

// Adds eight hours to the UTC count and breaks it down as UTC, so the machine's zone plays no
// part: 01:30:00 UTC prints as 09:30:00.
std::string SimAccount::now() const {
  std::time_t t = std::time(nullptr) + 8 * 3600;  // exchange time, whatever the machine's zone
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buffer;
}

// Returns the path of the new file, or an empty string when the folder or the file can't be made;
// callers post that result as it is. The tag only makes the name readable, while the process id
// and the counter make it unique.
std::string SimAccount::writeTempFile(const std::string& tag, const std::string& text) {
  const std::string& folder = privateFolder();
  if (folder.empty()) return {};
  for (;;) {
    const std::string path =
        folder + std::to_string(getpid()) + "-" + std::to_string(++tempFiles_) + "-" + tag + ".txt";
    // Created here and now, readable by this user only; an existing name is never reused.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      // The counter has already moved on, so the next turn tries another name.
      if (errno == EEXIST) continue;
      return {};
    }
    std::size_t done = 0;
    // write may take fewer bytes than offered, so the loop carries on from the bytes already
    // written.
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return path;
  }
}

std::string TempFolderOfLibrary() { return privateFolder(); }

// Posts the failure the script sets for this entry. On true the answer has gone out, and the
// caller must return without posting more. An entry in both lists gets the null error, an error
// flag without a text.
bool SimAccount::scriptedFailure(const char* entry, int event) {
  if (settings_.nullError.count(entry) != 0) {
    pump_.PostNull(event, 1);
    return true;
  }
  const auto it = settings_.fail.find(entry);
  if (it == settings_.fail.end()) return false;
  pump_.PostText(event, 1, GBK(it->second));
  return true;
}

// The connection events go out before the scripted failure is looked at, so a refused login still
// shows a connected server first. The null event carries the server index in its high word.
void SimAccount::Login(int server) {
  pump_.PostNumber(teConnectState, 0, 1);
  pump_.PostNull(teServerIndex, server);
  if (scriptedFailure("TradeInitialize", teLoginInfo)) return;
  TradeLoginRecord record{};
  record.Flags[0] = settings_.loginFlags.size() > 0 ? settings_.loginFlags[0] : '0';
  record.Flags[1] = settings_.loginFlags.size() > 1 ? settings_.loginFlags[1] : '0';
  put(record.NoticeFile, writeTempFile("notice", GBK("欢迎使用模拟交易系统。\r\n交易日: ") + settings_.tradingDate));
  pump_.PostBuffer(teLoginInfo, 0, &record, sizeof record);
  // The line drops and comes back directly after the login record, with no request in between.
  if (settings_.dropAfterLogin) {
    pump_.PostNumber(teConnectState, 0, -1);
    pump_.PostNumber(teConnectState, 0, 2);
  }
}

void SimAccount::QueryContracts() {
  if (scriptedFailure("QueryContract", teContract)) return;
  for (const auto& c : Contracts()) {
    ContractReplyRecord r{};
    put(r.InstrumentID, c.code);
    put(r.ExchangeID, c.exchange);
    r.VolumeMultiple = c.multiplier;
    r.PriceTick = c.tick;
    r.Tradable = c.tradable ? 1 : 0;
    pump_.PostBuffer(teContract, 0, &r, sizeof r);
  }
  // The null ends the list. It is posted even when there were no records, so the receiver can tell
  // an empty answer from one still on its way.
  pump_.PostNull(teContract, 0);
}

// Finds the row or adds an empty one, so it never fails. The reference points into positions_ and
// is dead once a row is added or erased.
SimPosition& SimAccount::position(const std::string& contract, char direction, char hedge) {
  for (auto& p : positions_) {
    if (p.contract == contract && p.direction == direction && p.hedge == hedge) return p;
  }
  positions_.push_back({contract, direction, hedge, 0, 0, 0});
  return positions_.back();
}

void SimAccount::QueryPositions() {
  if (scriptedFailure("QueryInvestorPosition", teInvestorPosition)) return;
  for (const auto& p : positions_) {
    const SimContract* c = FindContract(p.contract);
    // Skips empty rows, which also keeps the division by volume below from dividing by zero.
    if (p.Volume() < 1 || c == nullptr) continue;
    PositionReplyRecord r{};
    put(r.InstrumentID, p.contract);
    r.PosiDirection = p.direction;
    r.HedgeFlag = p.hedge;
    r.Volume = p.Volume();
    // Looks with count first, because operator[] would add an empty quote for a contract that has
    // none.
    const double last = settings_.quotes.count(p.contract) ? settings_.quotes[p.contract].last : 0;
    r.DateKind = static_cast<std::uint8_t>(settings_.priceConvention);
    // The same fields carry different things under the two conventions. For 3 long lots opened at
    // 68400, last price 68500, multiplier 5: convention 1 sends the total cost 1026000 and the
    // market value 1027500; the other sends the average 68400, the last price 68500 and the
    // floating profit 1500.
    if (settings_.priceConvention == 1) {
      r.OpenPrice = p.openCost;
      r.HoldAmount = last * r.Volume * c->multiplier;
    } else {
      const double avg = p.openCost / r.Volume / c->multiplier;
      r.OpenPrice = avg;
      r.RefPrice = last;
      const double perUnit = p.direction == tradecode::kLong ? last - avg : avg - last;
      r.HoldAmount = perUnit * r.Volume * c->multiplier;
    }
    pump_.PostBuffer(teInvestorPosition, 0, &r, sizeof r);
  }
  pump_.PostNull(teInvestorPosition, 0);
}

// Answers with exactly one record and no end mark. When nothing is held the record still names
// what was asked for and has volume 0. Both amounts are the opening cost here, whatever the price
// convention.
void SimAccount::QuerySinglePosition(const std::string& contract, char direction, char hedge) {
  if (scriptedFailure("QuerySinglePosition", teSinglePosition)) return;
  PositionReplyRecord r{};
  put(r.InstrumentID, contract);
  r.PosiDirection = direction;
  r.HedgeFlag = hedge;
  r.DateKind = 1;
  const SimContract* c = FindContract(contract);
  for (const auto& p : positions_) {
    if (p.contract == contract && p.direction == direction && p.hedge == hedge && c != nullptr) {
      r.Volume = p.Volume();
      r.OpenPrice = p.openCost;
      r.HoldAmount = p.openCost;
    }
  }
  pump_.PostBuffer(teSinglePosition, 0, &r, sizeof r);
}

void SimAccount::QueryOrders() {
  if (scriptedFailure("QueryOrder", teOrder)) return;
  for (const auto& o : orders_) pump_.PostBuffer(teOrder, 0, &o, sizeof o);
  pump_.PostNull(teOrder, 0);
}

void SimAccount::QueryTrades() {
  if (scriptedFailure("QueryTrade", teTrade)) return;
  for (const auto& t : trades_) pump_.PostBuffer(teTrade, 0, &t, sizeof t);
  pump_.PostNull(teTrade, 0);
}

// Values positions at the last price, not the opening price, so the margin moves with the market.
// A position without a quote adds nothing.
double SimAccount::margin() const {
  double total = 0;
  for (const auto& p : positions_) {
    const SimContract* c = FindContract(p.contract);
    const auto q = settings_.quotes.find(p.contract);
    if (c != nullptr && q != settings_.quotes.end()) total += q->second.last * p.Volume() * c->multiplier * kMarginRate;
  }
  // A resting open order holds the margin of its untraded units.
  for (const auto& o : orders_) {
    // A resting close order holds no margin of its own; its position is already counted above.
    if (tradecode::IsFinalStatus(o.Status) || o.OffsetFlag != tradecode::kOpen) continue;
    const std::string code = trimmed(o.InstrumentID, sizeof o.InstrumentID);
    const SimContract* c = FindContract(code);
    const auto q = settings_.quotes.find(code);
    // A market order has no price, so it is valued at the last price.
    const double price = o.Price > 0 ? o.Price : (q != settings_.quotes.end() ? q->second.last : 0);
    if (c != nullptr) total += price * (o.Volume - o.TradedVolume) * c->multiplier * kMarginRate;
  }
  return total;
}

double SimAccount::floatingPnl() const {
  double total = 0;
  for (const auto& p : positions_) {
    const SimContract* c = FindContract(p.contract);
    const auto q = settings_.quotes.find(p.contract);
    // A missing or zero price is left out; otherwise a long position would show its whole cost as
    // a loss until the first quote came.
    if (c == nullptr || q == settings_.quotes.end() || p.Volume() < 1 || q->second.last <= 0) continue;
    const double value = q->second.last * p.Volume() * c->multiplier;
    total += p.direction == tradecode::kLong ? value - p.openCost : p.openCost - value;
  }
  return total;
}

// balance_ already holds transfers and realised profit, but not the fees, which are taken off
// here. The result can be negative when prices move against the account.
double SimAccount::availableFunds() const { return balance_ - commission_ + floatingPnl() - margin(); }

void SimAccount::QueryFunds() {
  if (scriptedFailure("QueryTradingAccount", teTradingAccount)) return;
  char report[512];
  std::snprintf(report, sizeof report, "%s%s\r\n%s%.2f\r\n%s%.2f\r\n%s%.2f\r\n%s%.2f\r\n", GBK("资金账号: ").c_str(),
                account_.id.c_str(), GBK("静态权益: ").c_str(), balance_, GBK("手续费: ").c_str(), commission_,
                GBK("占用保证金: ").c_str(), margin(), GBK("可用资金: ").c_str(), availableFunds());
  const std::string name = writeTempFile("funds", report);
  // The event is the file name, a zero byte, then two raw doubles. With a name of 40 bytes the
  // doubles start at offset 41, so they are unaligned and a reader has to copy them out. The first
  // is the available money as it stands, the second the same but not below zero.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back(0);
  const double amounts[2] = {availableFunds(), std::max(0.0, availableFunds())};
  const auto* bytes = reinterpret_cast<const char*>(amounts);
  buffer.insert(buffer.end(), bytes, bytes + sizeof amounts);
  pump_.PostBuffer(teTradingAccount, 0, buffer.data(), buffer.size());
}

// closingDirection is the side of the position to be closed, not of the order. Lots promised to
// live close orders are taken off: of 2 lots with 1 in a resting close, 1 is left. InsertOrder
// asks before it stores the new order, so that order doesn't count against itself.
int SimAccount::closeable(const std::string& contract, char closingDirection, char hedge, char offset) const {
  const SimContract* c = FindContract(contract);
  int volume = 0;
  for (const auto& p : positions_) {
    if (p.contract != contract || p.direction != closingDirection || p.hedge != hedge) continue;
    // Here the offset chooses the pool: close-today sees today's lots alone, and other closes see
    // yesterday's alone.
    if (c != nullptr && closesToday(c->exchange)) {
      volume = offset == tradecode::kCloseToday ? p.today : p.yesterday;
    } else {
      volume = p.Volume();
    }
  }
  // Volume already promised to live close orders of the same side.
  for (const auto& o : orders_) {
    if (tradecode::IsFinalStatus(o.Status) || o.OffsetFlag == tradecode::kOpen) continue;
    // A buy that closes reduces a short position, and a sell reduces a long one.
    const char side = tradecode::DirectionOf(o.Direction) == tradecode::kBuy ? tradecode::kShort : tradecode::kLong;
    const bool sameKind = (o.OffsetFlag == tradecode::kCloseToday) == (offset == tradecode::kCloseToday);
    if (trimmed(o.InstrumentID, sizeof o.InstrumentID) == contract && side == closingDirection && sameKind)
      volume -= o.Volume - o.TradedVolume;
  }
  return std::max(0, volume);
}

// Answers 0 for an unknown contract or one without a price. The market is synchronised first, as
// the contract may be one the account neither holds nor has on order.
void SimAccount::QueryMaxVolume(const std::string& contract, char offset, char hedge) {
  if (scriptedFailure("QueryMaxOrderVolume", teMaxOrderVolume)) return;
  SyncMarket(contract);
  MaxOrderVolumeRecord r{};
  put(r.InstrumentID, contract);
  r.OffsetFlag = offset;
  r.HedgeFlag = hedge;
  const SimContract* c = FindContract(contract);
  const auto q = settings_.quotes.find(contract);
  if (c != nullptr && q != settings_.quotes.end() && q->second.last > 0) {
    // Opening divides the available money by the margin of one lot and drops the fraction: 100000
    // / 34200 gives 2 lots. The request names no direction, so closing counts the long side.
    r.Volume = offset == tradecode::kOpen
                   ? static_cast<int>(availableFunds() / (q->second.last * c->multiplier * kMarginRate))
                   : closeable(contract, tradecode::kLong, hedge, offset);
  }
  pump_.PostBuffer(teMaxOrderVolume, 0, &r, sizeof r);
}

// The title is also the entry name the script's failures are looked up by, and it chooses between
// the trades and the positions. The two dates are printed in the heading but select nothing.
void SimAccount::QueryReport(const std::string& title, const std::string& from, const std::string& to) {
  if (scriptedFailure(title.c_str(), teSettlementInfo)) return;
  std::ostringstream text;
  text << title << " " << from << "-" << to << "\r\n";
  if (title == "QueryTrade") {
    for (const auto& t : trades_) {
      text << trimmed(t.InstrumentID, 8) << " " << t.Direction << t.OffsetFlag << " " << t.Price << " " << t.Volume
           << " " << trimmed(t.TradeTime, 9) << "\r\n";
    }
  } else {
    for (const auto& p : positions_) {
      text << p.contract << " " << p.direction << " " << p.yesterday << " " << p.today << "\r\n";
    }
    text << GBK("期末权益: ") << balance_ - commission_ << "\r\n";
  }
  pump_.PostText(teSettlementInfo, 0, writeTempFile("report", text.str()));
}

// Describes the account as it stands now; date only labels the statement. The profit of open
// positions is summed in the loop, so the closing equity has to be worked out after it.
StatementData SimAccount::statementData(const std::string& date, bool monthly) const {
  StatementData d;
  d.accountId = account_.id;
  d.accountNameUtf8 = platform::GbkToUtf8(account_.name);
  d.date = date;
  d.monthly = monthly;
  d.opening = opening_;
  d.deposit = deposits_;
  d.withdrawal = withdrawals_;
  d.fee = commission_;
  d.closePnl = closePnl_;
  d.margin = margin();
  d.available = availableFunds();
  // Cuts at the first digit: "cu2309" becomes "cu" and "2309". A code without digits is all
  // product, as min turns npos into the length.
  auto split = [](const std::string& code, std::string& product, std::string& month) {
    const auto digits = std::min(code.find_first_of("0123456789"), code.size());
    product = code.substr(0, digits);
    month = code.substr(digits);
  };
  for (const auto& t : trades_) {
    StatementTrade x;
    const std::string code = trimmed(t.InstrumentID, sizeof t.InstrumentID);
    const SimContract* c = FindContract(code);
    split(code, x.product, x.month);
    x.exchange = c ? c->exchange : "";
    x.tradeId = trimmed(t.TradeID, sizeof t.TradeID);
    x.buy = t.Direction == tradecode::kBuy;
    x.open = t.OffsetFlag == tradecode::kOpen;
    x.price = t.Price;
    x.volume = t.Volume;
    x.amount = t.Price * t.Volume * (c ? c->multiplier : 1);
    x.fee = x.amount * kCommissionRate;
    d.trades.push_back(x);
  }
  d.closes = closes_;
  for (const auto& p : positions_) {
    const SimContract* c = FindContract(p.contract);
    const auto q = settings_.quotes.find(p.contract);
    if (c == nullptr || p.Volume() < 1) continue;
    StatementPosition x;
    split(p.contract, x.product, x.month);
    x.exchange = c->exchange;
    const double average = p.openCost / p.Volume() / c->multiplier;
    const bool isLong = p.direction == tradecode::kLong;
    (isLong ? x.buyVolume : x.sellVolume) = p.Volume();
    (isLong ? x.buyAverage : x.sellAverage) = average;
    // Without a quote the average price stands in, which makes the position's profit zero.
    x.settle = q != settings_.quotes.end() ? q->second.last : average;
    x.prevSettle = average;
    x.pnl = (isLong ? x.settle - average : average - x.settle) * p.Volume() * c->multiplier;
    x.margin = x.settle * p.Volume() * c->multiplier * kMarginRate;
    d.positionPnl += x.pnl;
    d.positions.push_back(x);
  }
  // Money after fees plus the floating profit. Margin is not taken off, since it is still the
  // account's money.
  d.closing = balance_ - commission_ + d.positionPnl;
  return d;
}

// A monthly statement is filed under the first six digits of the day, so "20230915" is looked up
// as "202309"; an empty date means the current trading day.
void SimAccount::QuerySettlement(const std::string& date, int kind) {
  if (scriptedFailure("QuerySettlementInfo", teSettlementInfo)) return;
  const bool monthly = kind == 2;
  const std::string day = date.empty() ? settings_.tradingDate : date;
  const std::string key = monthly ? day.substr(0, 6) : day;
  // yyyymmdd texts sort by date, so comparing them as strings finds a day still to come. A bare
  // "202309" is a prefix of the days in that month and sorts before them, so the current month
  // passes.
  if (settings_.statementMissing.count(key) != 0 || day > settings_.tradingDate) {
    pump_.PostText(teSettlementInfo, 1, GBK(monthly ? "月结算单未生成，请稍后查询。" : "结算单未发布，请稍后查询。"));
    return;
  }
  // A layout named in the settings wins over the backend's own. A name that matches none of those
  // listed gives the futures bill.
  const StatementLayout layout = settings_.statementLayout.empty()       ? LayoutOfBackend(settings_.backend)
                                 : settings_.statementLayout == "pipe"   ? StatementLayout::kPipe
                                 : settings_.statementLayout == "column" ? StatementLayout::kColumn
                                 : settings_.statementLayout == "bill"   ? StatementLayout::kBill
                                                                         : StatementLayout::kFuturesBill;
  pump_.PostText(teSettlementInfo, 0,
                 writeTempFile(monthly ? "monthly" : "daily", WriteStatement(layout, statementData(key, monthly))));
}

void SimAccount::ConfirmSettlement() {
  if (scriptedFailure("SettlementInfoConfirm", teSettlementConfirm)) return;
  pump_.PostNull(teSettlementConfirm, 0);
}

void SimAccount::reject(const std::string& ref, const std::string& utf8) {
  // The order's reference, then the text: the engine blames the refusal on that order.
  const std::string text = GBK(utf8);
  // The record starts as zeros and the reference is cut one byte short of the text's offset, so
  // both parts end in a zero whatever their length.
  std::vector<char> record(kOrderRefusalTextOffset + text.size() + 1, 0);
  std::memcpy(record.data(), ref.data(), std::min<std::size_t>(ref.size(), kOrderRefusalTextOffset - 1));
  std::memcpy(record.data() + kOrderRefusalTextOffset, text.data(), text.size());
  pump_.PostBuffer(teOrderInsertError, 1, record.data(), record.size());
}

void SimAccount::postOrder(const CKaloOrderField& order) { pump_.PostBuffer(teOrderReturn, 0, &order, sizeof order); }

// An empty result lets the order go on. An unknown contract passes here, as InsertOrder refuses it
// with its own reason. The text is GBK already and must not be converted again.
std::string SimAccount::ClosedRefusal(const BridgeSettings& settings, const std::string& contract) {
  const SimContract* c = FindContract(contract);
  if (c == nullptr || settings.closedExchanges.count(c->exchange) == 0) return {};
  return GBK("报单失败：交易所未处于开盘状态");
}

// Remembers the first price seen as the middle of the day's band, so later quotes don't move the
// limits. When there is no price yet it returns 0 and stores nothing, so a later call can still
// set it.
double SimAccount::basePrice(const std::string& code) {
  const auto it = basePrices_.find(code);
  if (it != basePrices_.end()) return it->second;
  const auto q = settings_.quotes.find(code);
  if (q == settings_.quotes.end() || q->second.last <= 0) return 0;
  basePrices_[code] = q->second.last;
  return q->second.last;
}

// Gives the reason for a refusal in UTF-8, or an empty string. The volume is checked for every
// order, the tick and the limits only for those with a price.
std::string SimAccount::exchangeCheck(const SimContract& c, double price, int volume) const {
  if (volume > settings_.maxVolume) return "交易所拒绝：单笔报单数量超过上限";
  if (price <= 0) return {};
  // A price must be a whole number of ticks: 3790.2 / 0.2 is 18951 and passes, 3790.1 / 0.2 is
  // 18950.5 and fails. The tolerance absorbs the rounding of ticks such as 0.2 that binary can't
  // hold exactly.
  const double steps = price / c.tick;
  if (std::fabs(steps - std::round(steps)) > 1e-6) return "交易所拒绝：报单价格不是最小变动价位的整数倍";
  // Limits a script sets hold over the market's own.
  const std::pair<double, double>* limits = nullptr;
  if (const auto set = settings_.limits.find(c.code); set != settings_.limits.end())
    limits = &set->second;
  else if (const auto day = limits_.find(c.code); day != limits_.end())
    limits = &day->second;
  if (limits != nullptr) {
    if (price > limits->second + 1e-9 || price < limits->first - 1e-9) return "交易所拒绝：报单价格超出涨跌停板";
    return {};
  }
  const auto it = basePrices_.find(c.code);
  if (it != basePrices_.end()) {
    // Used when neither the script nor the feed gives limits. A base of 68400 with limitPercent 10
    // allows 61560 to 75240. With no base price either, any price passes.
    const double band = it->second * settings_.limitPercent / 100;
    if (price > it->second + band + 1e-9 || price < it->second - band - 1e-9) return "交易所拒绝：报单价格超出涨跌停板";
  }
  return {};
}

// An order can fail in two ways. reject posts an insert error and leaves no order behind; a
// refusal by the exchange stores a cancelled order, which later shows in QueryOrders. An order
// that passes is stored, posted as queueing and then matched against the book.
void SimAccount::InsertOrder(const std::string& ref, const std::string& contract, const std::string& exchange,
                             double price, int volume, char direction, char offset, char hedge, const std::string& note,
                             int exchangeCancels, int lots) {
  if (settings_.nullError.count("OrderInsert") != 0) return pump_.PostNull(teOrderInsertError, 1);
  if (const auto it = settings_.fail.find("OrderInsert"); it != settings_.fail.end()) return reject(ref, it->second);
  SyncMarket(contract);
  const SimContract* c = FindContract(contract);
  if (c == nullptr || !c->tradable) return reject(ref, "报单被拒绝：合约不存在或不可交易");
  // Called for its effect: it fixes the base price that exchangeCheck may need for the band.
  basePrice(contract);
  CKaloOrderField order{};
  put(order.ExchangeID, c->exchange);
  put(order.InstrumentID, contract);
  put(order.Note, note);
  put(order.OrderRef, ref);
  put(order.OrderSysID, numbered(nextSysId_++));
  order.Direction = direction;
  order.OffsetFlag = offset;
  order.HedgeFlag = hedge;
  order.SubStatus = '0';
  order.Status = tradecode::kNoTradeQueueing;
  order.PriceKind = price > 0 ? tradecode::kLimitPrice : tradecode::kMarketPrice;
  order.Price = price;
  order.Volume = volume;
  put(order.InsertTime, now());
  if (const std::string refusal = exchangeCheck(*c, price, volume); !refusal.empty()) {
    // The exchange turns the order down: it ends cancelled, the reason in its note.
    order.Status = tradecode::kCancelled;
    put(order.Note, GBK(refusal));
    orders_.push_back(order);
    return postOrder(order);
  }
  const auto q = settings_.quotes.find(contract);
  const double refPrice = price > 0 ? price : (q != settings_.quotes.end() ? q->second.last : 0);
  if (offset == tradecode::kOpen) {
    // Must be tested before the order is stored, because margin counts resting open orders and the
    // new one would then be charged twice.
    if (refPrice * volume * c->multiplier * kMarginRate > availableFunds())
      return reject(ref, "报单被拒绝：可用资金不足");
  } else {
    const char side = direction == tradecode::kBuy ? tradecode::kShort : tradecode::kLong;
    if (closeable(contract, side, hedge, offset) < volume) {
      return reject(ref,
                    offset == tradecode::kCloseToday ? "报单被拒绝：超过可平今数量" : "报单被拒绝：超过可平仓数量");
    }
  }
  // Stored and posted before any matching, so the receiver sees the order queueing before its
  // fills.
  orders_.push_back(order);
  postOrder(order);
  (void)exchange;
  if (exchangeCancels != 0) {
    // The exchange's own cancel: after some lots traded (2), or none (1).
    CKaloOrderField& kept = orders_.back();
    // At least one lot is left for the cancel: of 3 lots with lots 5, 2 trade. A one-lot order
    // trades nothing, and skipping it also keeps the bounds of clamp in order. kept stays valid
    // because fill adds nothing to orders_.
    if (exchangeCancels == 2 && volume > 1) fill(kept, std::clamp(lots, 1, volume - 1), refPrice);
    kept.Status = tradecode::kCancelled;
    put(kept.Note, GBK("交易所撤单"));
    postOrder(kept);
    return;
  }
  // Goes over all resting orders, so an older one that the fresh quotes now reach can fill here
  // too.
  matchResting();
}

// Takes new settings but keeps the money, positions, orders and trades, so the account goes on
// where it was. If watchingOpen_ stayed set, watchTheOpen would return early from then on and
// orders waiting for a session would not be looked at again.
void SimAccount::Relogin(const BridgeSettings& settings) {
  settings_ = settings;
  lastStale_ = {};
  haveStale_ = false;
  watchingOpen_ = false;  // the pump was stopped for the login: its watch went with it
}

// Without a feed there is no calendar, so the built-in market counts as open at any hour.
bool SimAccount::sessionOpen(const std::string& code) const {
  const std::shared_ptr<const MarketFeed> feed = ActiveFeed();
  return feed == nullptr || settings_.alwaysOpen || feed->InSession(code);
}

void SimAccount::watchTheOpen() {
  if (watchingOpen_) return;
  watchingOpen_ = true;
  // Looks again after one second. The flag is cleared before matchResting so that an order still
  // waiting can queue the next look, and there is at most one watch at a time. The job holds this,
  // so the account must outlive it or the pump must be stopped first.
  pump_.QueueWatch(1000, [this] {
    watchingOpen_ = false;
    SyncMarket();
    matchResting();
  });
}

// Uses the quotes as they stand, so callers that want fresh ones synchronise first. Orders are
// tried oldest first. Walking orders_ while filling is sound because fill changes the orders but
// doesn't add or remove any.
void SimAccount::matchResting() {
  for (std::size_t i = 0; i < orders_.size(); ++i) {
    if (tradecode::IsFinalStatus(orders_[i].Status)) continue;
    const std::string code = trimmed(orders_[i].InstrumentID, sizeof orders_[i].InstrumentID);
    const auto q = settings_.quotes.find(code);
    if (q == settings_.quotes.end()) continue;
    // An exchange in a break, at night or on a holiday takes orders and
    // matches them when its session opens.
    if (!sessionOpen(code)) {
      watchTheOpen();
      continue;
    }
    const bool buy = tradecode::DirectionOf(orders_[i].Direction) == tradecode::kBuy;
    const double limit = orders_[i].Price;
    const double at = buy ? q->second.ask : q->second.bid;
    // An exchange matches whole ticks: a limit a hair off the quote (a
    // terminal's rounding guard of 1e-7) is the quote's price.
    constexpr double kSamePrice = 1e-6;
    // An empty side of the book, price 0, fills nothing. An order without a limit takes any price.
    // A buy limited to 68400 against an ask of 68390 trades at 68390, the quote and not the limit.
    if (at <= 0 || (limit > 0 && (buy ? limit < at - kSamePrice : limit > at + kSamePrice))) continue;
    int open = orders_[i].Volume - orders_[i].TradedVolume;
    // The book on the other side holds only so many lots: the rest rests.
    if (settings_.depth > 0) open = std::min(open, settings_.depth);
    // No more parts than lots, so each part has at least one.
    const int parts = std::min(settings_.fillParts, open);
    for (int part = 0; part < parts; ++part) {
      // The last part takes what is left, so the parts add up: 10 lots in 3 parts go as 3, then 7
      // / 2 = 3, then 4.
      const int volume = part + 1 == parts ? open : std::max(1, open / (parts - part));
      fill(orders_[i], volume, at);
      open -= volume;
    }
  }
}

// Books a fill into the position and the money, and returns the realised profit, 0 for an opening
// fill. openAverage is written only when a position is really closed, so the caller sets it
// beforehand.
double SimAccount::applyFill(const CKaloOrderField& order, int volume, double price, double* openAverage) {
  const std::string code = trimmed(order.InstrumentID, sizeof order.InstrumentID);
  const SimContract* c = FindContract(code);
  const int multiplier = c != nullptr ? c->multiplier : 1;
  const bool buy = tradecode::DirectionOf(order.Direction) == tradecode::kBuy;
  commission_ += price * volume * multiplier * kCommissionRate;
  if (order.OffsetFlag == tradecode::kOpen) {
    SimPosition& p = position(code, buy ? tradecode::kLong : tradecode::kShort, order.HedgeFlag);
    p.today += volume;
    p.openCost += price * volume * multiplier;
    return 0;
  }
  SimPosition& p = position(code, buy ? tradecode::kShort : tradecode::kLong, order.HedgeFlag);
  const int before = p.Volume();
  // Nothing held on that side: no profit is booked, and the division below is avoided.
  if (before <= 0) return 0;
  const double average = p.openCost / before / multiplier;
  // Selling 1 of 3 long lots with an average of 68400 at 68500 earns 100 * 1 * 5 = 500.
  const double pnl = (p.direction == tradecode::kLong ? price - average : average - price) * volume * multiplier;
  balance_ += pnl;
  closePnl_ += pnl;
  *openAverage = average;
  const bool today = order.OffsetFlag == tradecode::kCloseToday;
  const bool split = c != nullptr && closesToday(c->exchange);
  int left = volume;
  // A close-today takes today's lots first, any other close yesterday's. These are references, so
  // the subtractions below change the position itself.
  int& first = today ? p.today : p.yesterday;
  int& second = today ? p.yesterday : p.today;
  const int fromFirst = std::min(left, first);
  first -= fromFirst;
  left -= fromFirst;
  // Only an exchange with one pool lets the rest come from the other day: with 2 lots of yesterday
  // and 1 of today, a plain close of 3 takes 2 and then 1.
  if (!split) second -= std::min(left, second);
  // Rebuilt from the average taken before the close, so the lots that remain keep their opening
  // price.
  p.openCost = average * p.Volume() * multiplier;
  // Must stay last: erasing moves the rows, and p, first and second are not usable afterwards.
  positions_.erase(
      std::remove_if(positions_.begin(), positions_.end(), [](const SimPosition& s) { return s.Volume() <= 0; }),
      positions_.end());
  return pnl;
}

// Books one fill and tells the terminal. The money and position are updated before the events go
// out. order is an element of orders_ and is changed in place.
void SimAccount::fill(CKaloOrderField& order, int volume, double price) {
  // A copy from before this fill, which the "stale" command posts later as an out-of-date order
  // event.
  lastStale_ = order;
  haveStale_ = true;
  double openAverage = 0;
  const double pnl = applyFill(order, volume, price, &openAverage);
  TradeReplyRecord trade{};
  std::memcpy(trade.InstrumentID, order.InstrumentID, sizeof trade.InstrumentID);
  std::memcpy(trade.OrderRef, order.OrderRef, sizeof trade.OrderRef);
  put(trade.TradeID, numbered(nextTrade_++));
  trade.Direction = tradecode::DirectionOf(order.Direction);
  std::memcpy(trade.OrderSysID, order.OrderSysID, sizeof trade.OrderSysID);
  trade.OffsetFlag = order.OffsetFlag;
  trade.HedgeFlag = order.HedgeFlag;
  trade.Price = price;
  trade.Volume = volume;
  put(trade.TradeTime, now());
  trades_.push_back(trade);
  // A closing fill also leaves a line for the statement, with the opening average that applyFill
  // found before it reduced the position.
  if (order.OffsetFlag != tradecode::kOpen) {
    const std::string code = trimmed(order.InstrumentID, sizeof order.InstrumentID);
    const auto split = code.find_first_of("0123456789");
    const SimContract* c = FindContract(code);
    closes_.push_back({c ? c->exchange : "", code.substr(0, split), code.substr(std::min(split, code.size())),
                       trimmed(trade.TradeID, sizeof trade.TradeID), trade.Direction == tradecode::kBuy, volume,
                       openAverage, price, openAverage, pnl});
  }
  // Raised before the notice below is built, because OpenAfterFill is worked out from the new
  // total.
  order.TradedVolume += volume;
  order.Status = order.TradedVolume >= order.Volume ? tradecode::kAllTraded : tradecode::kPartTradedQueueing;
  if (settings_.fillMode == "trade" || settings_.fillMode == "both") {
    pump_.PostBuffer(teTradeReturn, 0, &trade, sizeof trade);
  }
  if (settings_.fillMode == "notify" || settings_.fillMode == "both") {
    // A second form of fill report, built on a copy of the order. It describes this fill alone:
    // for an order of 5 with 2 traded earlier and 1 now, TradedVolume is 1 and OpenAfterFill is 2,
    // while Price is the price traded at.
    CKaloOrderField notice = order;
    notice.Volume = 0;
    notice.TradedVolume = volume;
    notice.OpenAfterFill = order.Volume - order.TradedVolume;
    notice.Price = price;
    std::memcpy(notice.InsertTime, trade.TradeTime, sizeof notice.InsertTime);
    std::memcpy(notice.Text190, trade.TradeID, sizeof notice.Text190);
    pump_.PostBuffer(teOrderReturn, 0, &notice, sizeof notice);
  }
  // The order with its running total goes last and in every fill mode, so the receiver ends on the
  // full state.
  postOrder(order);
}

// Finds the order by its reference alone. A refusal sends the reference back in front of the text;
// a success posts the cancelled order and no separate answer.
void SimAccount::CancelOrder(const CKaloOrderField& request) {
  const std::string ref = trimmed(request.OrderRef, sizeof request.OrderRef);
  char record[kCancelErrorTextOffset + 128] = {};
  std::memcpy(record, request.OrderRef, sizeof request.OrderRef);
  // Keeps a zero between the reference and the text even if the reference filled its field.
  record[kCancelErrorTextOffset - 1] = 0;
  auto refuse = [&](const std::string& gbk) {
    std::memcpy(record + kCancelErrorTextOffset, gbk.data(),
                std::min(gbk.size(), sizeof record - kCancelErrorTextOffset - 1));
    pump_.PostBuffer(teOrderActionError, 1, record, sizeof record);
  };
  if (settings_.nullError.count("OrderAction") != 0) return pump_.PostNull(teOrderActionError, 1);
  if (const auto it = settings_.fail.find("OrderAction"); it != settings_.fail.end()) return refuse(GBK(it->second));
  for (auto& o : orders_) {
    if (trimmed(o.OrderRef, sizeof o.OrderRef) != ref) continue;
    if (o.Status == tradecode::kAllTraded) return refuse(GBK("委托已全部成交，不可撤单"));
    if (tradecode::IsFinalStatus(o.Status)) return refuse(GBK("撤单被拒绝：报单已撤销"));
    // TradedVolume stays as it is, so a partly filled order shows what it traded before the
    // cancel.
    o.Status = tradecode::kCancelled;
    return postOrder(o);
  }
  refuse(GBK("撤单被拒绝：找不到报单"));
}

void SimAccount::ChangePassword(bool fund, const std::string& oldPassword, const std::string& newPassword) {
  if (scriptedFailure("ChangePassword", teChangePassword)) return;
  std::string& current = fund ? account_.fundPassword : account_.tradePassword;
  // An empty new password gets the same refusal text as a wrong old one, and in both cases the
  // stored password is left alone.
  if (oldPassword != current || newPassword.empty()) {
    pump_.PostText(teChangePassword, 1, GBK("原密码不正确，修改密码失败"));
    return;
  }
  current = newPassword;
  pump_.PostNumber(teChangePassword, 0, fund ? 1 : 0);
}

void SimAccount::QueryBanks() {
  if (scriptedFailure("QueryBank", teBank)) return;
  for (const auto& b : banks_) pump_.PostBuffer(teBank, 0, &b.record, sizeof b.record);
  pump_.PostNull(teBank, 0);
}

// QueryBanks sends the records without an account number; here the number is filled into a copy. A
// bank set up without one is passed over, so the answer may be just the end mark.
void SimAccount::QueryBankAccount(const CKaloTransferBankField& bank) {
  if (scriptedFailure("QueryBankAccount", teBankAccount)) return;
  for (const auto& b : banks_) {
    // Compares the whole field, padding included, so a request has to carry the id padded with
    // zeros as put leaves it.
    if (std::memcmp(b.record.BankID, bank.BankID, sizeof bank.BankID) != 0 || b.account.empty()) continue;
    CKaloTransferBankField r = b.record;
    put(r.BankAccount, b.account);
    pump_.PostBuffer(teBankAccount, 0, &r, sizeof r);
  }
  pump_.PostNull(teBankAccount, 0);
}

// Each path posts one event. The fund password is checked before the bank is looked up, so with a
// wrong one an unknown bank is not reported.
void SimAccount::QueryBankBalance(const CKaloTransferBankField& bank, const std::string& fundPassword,
                                  const std::string& bankPassword) {
  if (scriptedFailure("QueryBankBalance", teBankBalance)) return;
  if (fundPassword != account_.fundPassword) return pump_.PostText(teBankBalance, 1, GBK("资金密码错误"));
  for (const auto& b : banks_) {
    if (std::memcmp(b.record.BankID, bank.BankID, sizeof bank.BankID) != 0) continue;
    if (bankPassword != b.password) return pump_.PostText(teBankBalance, 1, GBK("银行密码错误"));
    BankBalanceRecord r{};
    r.Balance = b.balance;
    return pump_.PostBuffer(teBankBalance, 0, &r, sizeof r);
  }
  pump_.PostText(teBankBalance, 1, GBK("找不到银行"));
}

// Lists all transfers made on this account, oldest first, whichever bank was asked about.
void SimAccount::QueryTransferHistory(const CKaloTransferBankField& bank) {
  if (scriptedFailure("QueryBankTransferDetail", teBankTransferDetail)) return;
  std::string text = GBK("转帐流水") + "\r\n";
  for (const auto& line : transfers_) text += line + "\r\n";
  pump_.PostText(teBankTransferDetail, 0, writeTempFile("transfers", text));
}

void SimAccount::QueryWithdrawFloor() {
  if (scriptedFailure("QueryFutureToBankLimit", teFutureToBankLimit)) return;
  const std::int32_t floor = settings_.floor;
  pump_.PostBuffer(teFutureToBankLimit, 0, &floor, sizeof floor);
}

// Checks the fund password, the bank, the bank password and the amount, in that order, and changes
// nothing until all have passed.
void SimAccount::Transfer(bool toFutures, const CKaloTransferBankField& bank, const std::string& fundPassword,
                          const std::string& bankPassword, double amount) {
  const int event = toFutures ? teBankToFuture : teFutureToBank;
  if (scriptedFailure(toFutures ? "TransferBankToFuture" : "TransferFutureToBank", event)) return;
  if (fundPassword != account_.fundPassword) return pump_.PostText(event, 1, GBK("资金密码错误"));
  for (auto& b : banks_) {
    if (std::memcmp(b.record.BankID, bank.BankID, sizeof bank.BankID) != 0) continue;
    if (bankPassword != b.password) return pump_.PostText(event, 1, GBK("银行密码错误"));
    // Money leaving the account is limited by the available funds, not the balance, so margin in
    // use can't be withdrawn.
    const double available = toFutures ? b.balance : availableFunds();
    if (amount <= 0 || amount > available) return pump_.PostText(event, 1, GBK("转帐金额超过可用余额"));
    // Both sides move together: 20000 from a bank holding 50000 leaves 30000 there and adds 20000
    // to balance_. The running totals are kept for the statement.
    b.balance += toFutures ? -amount : amount;
    (toFutures ? deposits_ : withdrawals_) += amount;
    balance_ += toFutures ? amount : -amount;
    transfers_.push_back((toFutures ? "+" : "-") + std::to_string(amount));
    return pump_.PostNull(event, 0);
  }
  pump_.PostText(event, 1, GBK("找不到银行"));
}

void SimAccount::QueryCfmmc() {
  if (scriptedFailure("QueryCFMMC", teCfmmc)) return;
  CfmmcLoginInfo info{};
  put(info.BrokerID, "9999");
  put(info.UserID, account_.id);
  info.KeyID = 1;
  put(info.Password, "simulated-token");  // a one-day token of the margin centre, never the account's password
  pump_.PostBuffer(teCfmmc, 0, &info, sizeof info);
}

void SimAccount::BrokerNotice() {
  if (scriptedFailure("QueryBrokerNotice", teBrokerNotice)) return;
  pump_.PostNull(teBrokerNotice, 0);
}

// Posts many events in a row from copies of existing records. Nothing is booked, so the orders,
// trades and positions of the account don't change. Numbers start at 100000 to stand apart from
// the ids counted from the start.
void SimAccount::burst(int orders, int trades, int positions) {
  CKaloOrderField order = orders_.front();
  for (int i = 0; i < orders; ++i) {
    put(order.OrderRef, numbered(100000 + i));
    postOrder(order);
  }
  TradeReplyRecord trade = trades_.front();
  for (int i = 0; i < trades; ++i) {
    put(trade.TradeID, numbered(100000 + i));
    pump_.PostBuffer(teTradeReturn, 0, &trade, sizeof trade);
  }
  PositionReplyRecord position{};
  put(position.InstrumentID, "cu2309");
  position.PosiDirection = tradecode::kLong;
  position.HedgeFlag = tradecode::kSpeculation;
  position.DateKind = 1;
  for (int i = 0; i < positions; ++i) {
    position.Volume = i + 1;
    pump_.PostBuffer(teInvestorPosition, 0, &position, sizeof position);
  }
  pump_.PostNull(teInvestorPosition, 0);
}

// Looks at the first word alone. The set has to match the verbs Command handles itself; a verb
// added there needs an entry here.
bool SimAccount::KnownAction(const std::string& command) {
  static const std::set<std::string> kActions = {"drop",    "reconnect", "sysmsg", "exchange_open", "exchange_status",
                                                 "relogin", "stale",     "burst",  "match",         "quote"};
  std::istringstream in(command);
  std::string verb;
  in >> verb;
  return kActions.count(verb) != 0;
}

// Orders are stored in the order they came, so the first one still open is the oldest. It fills in
// full at its own limit, without regard to the book, the depth or the session. An order with no
// price to go by is passed over for the next.
void SimAccount::FillOldestResting() {
  for (auto& order : orders_) {
    if (tradecode::IsFinalStatus(order.Status)) continue;
    const auto q = settings_.quotes.find(trimmed(order.InstrumentID, sizeof order.InstrumentID));
    const double price = order.Price > 0 ? order.Price : (q != settings_.quotes.end() ? q->second.last : 0);
    if (price <= 0) continue;
    fill(order, order.Volume - order.TradedVolume, price);
    return;
  }
}

// Knows weekends but no holidays: Friday 20230915 gives 20230918. A text that isn't eight
// characters and three numbers comes back unchanged.
std::string NextTradingDay(const std::string& day) {
  int y = 0, m = 0, d = 0;
  if (day.size() != 8 || std::sscanf(day.c_str(), "%4d%2d%2d", &y, &m, &d) != 3) return day;
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d + 1;
  // Noon keeps a change to or from summer time from moving the result to a neighbouring date.
  t.tm_hour = 12;
  std::mktime(&t);
  // mktime fills in the weekday and carries an overflowing day into the next month, so the loop
  // can simply add days: 30 September plus one becomes 1 October.
  while (t.tm_wday == 0 || t.tm_wday == 6) {
    ++t.tm_mday;
    std::mktime(&t);
  }
  char out[16];
  std::snprintf(out, sizeof out, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return out;
}

// Resting orders are dropped without a cancel event, and the margin they held is free again. The
// money is untouched. The stale copy is forgotten, since its order no longer exists.
void SimAccount::NextDay(const std::string& day) {
  settings_.tradingDate = day;
  for (auto& p : positions_) {
    p.yesterday += p.today;
    p.today = 0;
  }
  std::erase_if(positions_, [](const SimPosition& p) { return p.Volume() < 1; });
  orders_.clear();
  trades_.clear();
  haveStale_ = false;
  basePrices_.clear();  // the new day's limits come from its first price
}

void SimAccount::Command(const std::string& command) {
  std::istringstream in(command);
  std::string verb;
  in >> verb;
  std::string rest;
  std::getline(in >> std::ws, rest);
  // An unknown name counts as index 0. The index goes above bit 16 and the kind of status below
  // it: the opening of DCE, index 2, is 1 | (2 << 16) = 131073.
  auto exchangeIndex = [&](const std::string& id) {
    for (int i = 0; i < 4; ++i) {
      if (id == kExchanges[i]) return i;
    }
    return 0;
  };
  if (verb == "drop")
    pump_.PostNumber(teConnectState, 0, -1);
  else if (verb == "reconnect")
    pump_.PostNumber(teConnectState, 0, 2);
  else if (verb == "sysmsg")
    pump_.PostText(teSystemMessage, 0, GBK(rest));
  else if (verb == "exchange_open")
    pump_.PostNumber(teExchangeStatus, 0, 1 | (exchangeIndex(rest) << 16));
  else if (verb == "exchange_status")
    pump_.PostNumber(teExchangeStatus, 0, 2 | (exchangeIndex(rest) << 16));
  else if (verb == "relogin")
    pump_.PostNumber(teExchangeStatus, 0, 0);
  else if (verb == "stale") {
    if (haveStale_) postOrder(lastStale_);
  } else if (verb == "burst") {
    int orders = 0, trades = 0, positions = 0;
    // Numbers left out stay 0, so "burst 5" posts five orders, no trades, and just the end mark
    // for the positions.
    std::istringstream(rest) >> orders >> trades >> positions;
    burst(orders, trades, positions);
  } else if (verb == "match")
    matchResting();
  else if (verb == "quote") {
    std::istringstream q(rest);
    std::string code;
    QuoteLine line;
    // Taken only when the code and all three prices could be read. It sets the quote and matches
    // nothing; a "match" or a later order brings the resting orders up against it.
    if (q >> code >> line.last >> line.bid >> line.ask) settings_.quotes[code] = line;
  } else
    settings_.Apply(command);
}

}  // namespace tradebridge
