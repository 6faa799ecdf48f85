#include "TradeSide.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace walk {

namespace fs = std::filesystem;
using P = TradePanelLayout;

int TradeSideTest::mode_ = -1;
std::size_t TradeSideTest::programStart_ = 0;

void TradeSideTest::OpenTradeSession(const std::string& group, const std::string& consign) {
  mode_ = -1;
  programStart_ = 0;
  OpenPreparedSession(group, [&](WalkSession& s, std::string* why) {
    UseConsign(consign);
    // A busy market: each instrument trades every two seconds or so, so a
    // scenario that waits for a quote of one contract has one within
    // seconds (at the service's own rate a contract can go half a minute
    // without a trade).
    if (!s.RestartServer({"--rate", std::to_string(kMarketRate), "--quote-control", s.Work() + "/quote-control.txt"},
                         why))
      return false;
    // The stand-in's account trades the service's market as the session
    // started it (its instruments and rate) at the service's clock, not the
    // real one: an order at the price the terminal shows meets the same
    // book at the stand-in, so what fills is known. The library reads it
    // when the program loads it.
    const std::string key = "clock offset ms: ";
    std::string log;
    std::size_t at = std::string::npos;
    if (!WaitFor([&] { return (at = (log = s.ServerLog()).find(key)) != std::string::npos; }, 10000)) {
      *why = "the quote service told no clock offset";
      return false;
    }
    // The walks trade at whatever hour they run: every exchange stays open.
    std::ofstream(s.Work() + "/dist/bin/tradebridge.cfg", std::ios::app)
        << "always_open=1\n"
        << "market_instruments=" << WalkSession::kFuturesInstruments << "\n"
        << "market_rate=" << kMarketRate << "\n"
        << "market_clock_offset_ms=" << std::atoll(log.c_str() + at + key.size()) << "\n";
    return true;
  });
}

void TradeSideTest::UseConsign(const std::string& consign) {
  const auto write = [consign] {
    fs::create_directories(AccountDir());
    std::ofstream(AccountDir() + "/Consign.ini") << consign;
  };
  write();
  // A failed scenario may have left a stop or a condition armed, which the
  // next login would list on its check page or fire: the account goes back
  // to none.
  SetFreshFiles([write] {
    write();
    std::error_code ignored;
    fs::remove_all(AccountDir() + "/stoporder", ignored);
    for (const char* file : {"stopordr.ini", "DEALLIST.SET", "Dealed.dat", "Pending.dat"})
      fs::remove(AccountDir() + "/" + file, ignored);
    // Nor an exchange the stand-in keeps closed, or a fault it plays.
    DropBridgeSettings({"closed", "fault"});
  });
}

void TradeSideTest::AddBridgeSettings(const std::string& lines) {
  std::ofstream(BridgeSettingsPath(), std::ios::app) << lines;
}

void TradeSideTest::DropBridgeSettings(const std::vector<std::string>& keys) {
  std::ifstream in(BridgeSettingsPath());
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    const bool dropped =
        std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return line.rfind(k + "=", 0) == 0; });
    if (!dropped) kept += line + "\n";
  }
  in.close();
  std::ofstream(BridgeSettingsPath()) << kept;
}

std::string TradeSideTest::RequestLogPath() { return S().Work() + "/dist/bin/tradebridge-requests.log"; }

std::vector<std::string> TradeSideTest::Requests() {
  std::vector<std::string> lines;
  std::ifstream in(RequestLogPath());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool TradeSideTest::Requested(const std::string& what, std::size_t from) {
  const std::vector<std::string> lines = Requests();
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(what) != std::string::npos) return true;
  return false;
}

std::vector<std::string> TradeSideTest::OrdersSince(std::size_t from) {
  std::vector<std::string> out;
  const std::vector<std::string> lines = Requests();
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i].rfind("OrderInsert ", 0) == 0) out.push_back(lines[i]);
  return out;
}

std::size_t TradeSideTest::AnswerCount() {
  std::ifstream in(S().Work() + "/dist/bin/tradebridge-answers.log");
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

bool TradeSideTest::Quiet(std::size_t unanswered) {
  std::size_t requests = RequestCount(), answers = AnswerCount();
  auto since = std::chrono::steady_clock::now();
  const bool quiet = WaitFor(
      [&] {
        const std::size_t r = RequestCount(), a = AnswerCount();
        if (r != requests || a != answers) {
          requests = r;
          answers = a;
          since = std::chrono::steady_clock::now();
        }
        return a + unanswered >= r && std::chrono::steady_clock::now() - since > std::chrono::seconds(2);
      },
      30000);
  Settled(QRect(0, 740, kScreenW, 240), 3000);
  return quiet && RequestCount() == requests;
}

std::vector<std::string> TradeSideTest::OrdersOnceQuiet(std::size_t from) {
  EXPECT_TRUE(Quiet()) << "the stand-in left requests unanswered: " << RequestCount() << " asked, " << AnswerCount()
                       << " answered";
  return OrdersSince(from);
}

int TradeSideTest::ListRows(const QRect& column) {
  const QImage image = Settled(column, 1500);
  int rows = 0;
  bool inRow = false;
  for (int y = 0; y < image.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < image.width() && !ink; ++x) ink = qGray(image.pixel(x, y)) < 200;
    if (ink && !inRow) ++rows;
    inRow = ink;
  }
  return rows;
}

std::vector<TradeSideTest::Pushed> TradeSideTest::PushedQuotes(const std::string& code) {
  std::vector<Pushed> out;
  std::istringstream log(S().ServerLog());
  const std::string key = "quoteserver: quote: " + code + " ";
  for (std::string line; std::getline(log, line);) {
    if (line.rfind(key, 0) != 0) continue;
    Pushed p;
    p.last = std::atof(line.c_str() + key.size());
    if (const std::size_t bid = line.find(" bid "); bid != std::string::npos) p.bid = std::atof(line.c_str() + bid + 5);
    if (const std::size_t ask = line.find(" ask "); ask != std::string::npos) p.ask = std::atof(line.c_str() + ask + 5);
    out.push_back(p);
  }
  return out;
}

TradeSideTest::Pushed TradeSideTest::LastPushed(const std::string& code) {
  const std::vector<Pushed> all = PushedQuotes(code);
  return all.empty() ? Pushed{} : all.back();
}

std::string TradeSideTest::TradeLogs() {
  std::string all;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(AccountDir() + "/tradelog", error)) {
    if (entry.path().extension() != ".phl") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return all;
}

bool TradeSideTest::LoginPageShown() {
  const QImage list = Look(P::kServers);
  return CountColour(list, qRgb(255, 255, 255), 8) > list.width() * list.height() / 2;
}

bool TradeSideTest::TradeLogIn(int mode, std::string* why) {
  S().FocusMain();
  // The strip's close hides a panel that F12 showed, a moment after it
  // showed the login page: a page that goes away within a second and a
  // half was on its way out, and F12 brings it back.
  const bool stays = LoginPageShown() && !WaitFor([] { return !LoginPageShown(); }, 1500);
  if (!stays) {
    Keys("F12");
    if (!WaitFor(LoginPageShown, 8000)) {
      *why = "F12 shows no login page";
      return false;
    }
  }
  const std::size_t before = RequestCount();
  // Each click given a moment, as a hand gives it: a field takes the keys
  // only once it has the focus.
  const auto click = [](QPoint at) {
    Click(at);
    Pause(250);
  };
  click(P::kServer);
  click(P::kAccount);
  Keys("ctrl+a");
  S().Screen().Type("80001");
  click(P::kPassword);
  S().Screen().Type("111111");
  click(P::kSecurityType);
  Pause(300);
  Keys("Down Return");  // 动态密码
  Pause(300);
  click(P::kCode);
  // The stand-in asks no dynamic password: any code that none of the
  // account's passwords shares, so a look for a password written in the
  // clear is not misled by it.
  S().Screen().Type("555555");
  click(P::Mode(mode));
  click(P::Mode(mode));
  Click(P::kLoginButton);
  // The notice and statement pages are confirmed as they come: each page,
  // once it holds still, with one click. A page waits only while the
  // login's questions stand where the trader answers: the stand-in has
  // answered all this login asked and the terminal has not yet asked for
  // the account's contracts or orders, after which the trade page shows
  // with its own buttons under 确认's place. The margin centre's form may
  // open over the page and is closed as a trader closes it; a click the
  // form took is given again to the page under it.
  QImage confirmed;
  std::size_t clickedAt = 0;
  const std::size_t answeredBefore = AnswerCount();
  const auto pageWaits = [&] {
    return AnswerCount() - answeredBefore >= RequestCount() - before && !Requested("QueryContract", before) &&
           !Requested("QueryOrder", before);
  };
  const bool loggedIn = WaitFor(
      [&] {
        if (const std::optional<ShownWindow> form = S().Window("保证金监控中心")) {
          S().Screen().CloseWindow(*form);
          confirmed = QImage();
        }
        if (Requested("QueryInvestorPosition", before)) return true;
        const std::optional<ShownWindow> main = S().Main();
        if (main && main->title.find("模拟账户") != std::string::npos && pageWaits()) {
          const QImage page = Settled(kPanelPage, 1500);
          if (!pageWaits()) return false;
          if (confirmed.isNull() || RequestCount() != clickedAt || Difference(page, confirmed) > 0.02) {
            Click(P::kConfirm);
            confirmed = page;
            clickedAt = RequestCount();
          }
        }
        return false;
      },
      40000);
  if (!loggedIn) {
    *why = "the account's positions were never asked for";
    return false;
  }
  mode_ = mode;
  if (const std::optional<ShownWindow> form = S().WaitWindow("保证金监控中心", 2000)) S().Screen().CloseWindow(*form);
  S().FocusMain();
  Settled(QRect(0, 740, kScreenW, 240), 4000);
  return true;
}

bool TradeSideTest::TradeLogOut() {
  S().FocusMain();
  Click(P::kClosePanel);
  if (!S().AnswerBox("确认", "alt+y", 5000)) return false;
  if (!WaitFor([] { return !TradeLoggedIn(); }, 8000)) return false;
  mode_ = -1;
  // The panel shows its login page or, when F12 showed it, goes away a
  // moment after the title changed: the next login finds it settled.
  Settled(kPanelPage, 4000);
  return true;
}

bool TradeSideTest::TradeLoggedIn() {
  const std::optional<ShownWindow> main = S().Main();
  return main && main->title != "卡洛星盘";
}

void TradeSideTest::UsePanel(int mode) {
  if (TradeLoggedIn() && mode_ == mode) return;
  if (TradeLoggedIn()) ASSERT_TRUE(TradeLogOut()) << "the trade side did not log out";
  std::string why;
  ASSERT_TRUE(TradeLogIn(mode, &why)) << why;
}

void TradeSideTest::FreshStart(int mode, const std::function<void()>& whileClosed) {
  Restart(whileClosed);
  if (::testing::Test::HasFatalFailure()) return;
  mode_ = -1;
  programStart_ = RequestCount();
  UsePanel(mode);
}

void TradeSideTest::PickStandardContract(const std::string& code) {
  S().FocusMain();
  Click(P::kStdContract);
  Keys("ctrl+a");
  S().Screen().Type(code);
  Keys("Tab");
  Pause(2000);
}

void TradeSideTest::TypeStandardPrice(const std::string& text) {
  S().FocusMain();
  Click(P::kStdPrice);
  Pause(400);
  Keys("End shift+Home");
  S().Screen().Type(text);
  Pause(300);
}

void TradeSideTest::PickKeyboardContract(const std::string& code, const char* leave) {
  S().FocusMain();
  Click(P::kKeyContract);
  Keys("ctrl+a");
  S().Screen().Type(code);
  Keys(leave);
  Pause(3000);
}

void TradeSideTest::SelectKeyboardPrice() {
  // The first click may only close a list that lies over the field.
  Click(P::kKeyPrice);
  Pause(400);
  Click(P::kKeyPrice);
  Keys("End shift+Home BackSpace");
}

void TradeSideTest::TypeKeyboardPrice(const std::string& text) {
  SelectKeyboardPrice();
  S().Screen().Type(text);
  Pause(300);
}

void TradeSideTest::SetStopUnderTheMarket(std::size_t* before, int attempts, int steps, bool trailing) {
  using D = StopDialogLayout;
  constexpr int kStep = 34;  // cu2309's price step in the service's market
  // Two steps under the last price the service pushed: the program may not
  // have drawn that push yet, and the market moves while the cells are typed.
  S().FocusMain();
  Click(P::kTradePage);
  Pause(800);
  Click(P::kFirstPosition);
  Pause(500);
  Click(P::kStopButton);
  const std::optional<ShownWindow> dialog = S().WaitWindow("止损止盈设置", 5000);
  ASSERT_TRUE(dialog) << "止损止盈 opened no dialog";
  const auto cell = [&](QPoint at, const std::string& text) {
    S().Screen().Click(dialog->frame.topLeft() + at);
    Pause(400);
    // The cell's editor has no select-all key: a value typed again after a
    // refusal must replace the one before, not follow it.
    Keys("End shift+Home");
    S().Screen().Type(text);
    // Leaving the cell's editor (a click on the list below the rows) takes
    // the value; Return would be 保存's.
    S().Screen().Click(dialog->frame.topLeft() + D::kBelowRows);
    Pause(400);
  };
  cell(D::kVolume, "1");
  bool set = false;
  for (int attempt = 0; attempt < attempts && !set; ++attempt) {
    int last = 0;
    ASSERT_TRUE(WaitFor([&] { return (last = static_cast<int>(LastPushed("CU2309").last)) > 0; }, 20000))
        << "no cu2309 price pushed";
    cell(D::kStop, std::to_string(last - steps * kStep));
    if (S().AnswerBox("警告", "Return", 800)) continue;
    if (trailing) {
      cell(D::kTrail, std::to_string(kStep));
      if (S().AnswerBox("警告", "Return", 800)) continue;
    }
    *before = RequestCount();
    S().Screen().Click(dialog->frame.topLeft() + D::kSave);
    if (S().AnswerBox("警告", "Return", 800)) continue;
    set = true;
  }
  ASSERT_TRUE(set) << "the dialog refused the stop " << attempts << " times";
  ASSERT_TRUE(S().WaitWindowGone("止损止盈设置", 5000)) << "保存 left the dialog open";
}

QImage TradeSideTest::ConditionSummary(const ShownWindow& dialog) {
  const QRect at = QRect(4, 6, 340, 22).translated(dialog.frame.topLeft());
  QImage last = S().Screen().Grab(at);
  WaitFor(
      [&] {
        Pause(250);
        QImage now = S().Screen().Grab(at);
        const bool still = Difference(now, last) == 0;
        last = now;
        return still;
      },
      5000);
  return last;
}

std::optional<ShownWindow> TradeSideTest::OpenKeyboardCondition(const std::string& code) {
  Click(P::kKeyCondition);
  const std::optional<ShownWindow> dialog = S().WaitWindow("条件单设置", 5000);
  if (const std::optional<ShownWindow> note = S().Window("提示")) {
    S().Screen().CloseWindow(*note);
    ADD_FAILURE() << "条件单 refused the dialog with " << code << " typed";
  }
  return dialog;
}

void TradeSideTest::SetUp() {
  const int pid = SessionOpen() && S().ProgramRunning() ? S().ProgramPid() : 0;
  WalkTest::SetUp();
  if (HasFatalFailure() || IsSkipped()) return;
  // Started again by the fixture: the trade side is not logged in, and its
  // stand-in broker starts afresh.
  if (!TradeLoggedIn()) mode_ = -1;
  if (S().ProgramPid() != pid) programStart_ = RequestCount();
  // A scenario closes what it opened; one that ended early may not have.
  for (const char* title : {"条件单设置", "止损止盈设置", "交易及账户报告", "保证金监控中心", "提示", "警告", "确认"}) {
    if (const std::optional<ShownWindow> w = S().Window(title)) {
      S().Screen().CloseWindow(*w);
      S().WaitWindowGone(title, 3000);
    }
  }
}

}  // namespace walk
