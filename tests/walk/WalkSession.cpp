#include "WalkSession.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace walk {

namespace fs = std::filesystem;

namespace {

constexpr char kLoginTitle[] = "连接至服务器";
constexpr char kMainTitle[] = "卡洛星盘";
constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
// Where the login dialog's 联机 picture lies inside the dialog.
const QPoint kConnectPicture(605, 325);

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

bool WaitFor(const std::function<bool()>& condition, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

std::unique_ptr<WalkSession> WalkSession::Open(const std::string& group, std::string* whyNot, bool* noDisplay) {
  *noDisplay = false;
  std::unique_ptr<WalkSession> s(new WalkSession());
  if (!s->Prepare(group, whyNot, noDisplay)) return nullptr;
  return s;
}

std::unique_ptr<WalkSession> WalkSession::OpenWithFaults(const std::string& group, const std::string& faults,
                                                         std::string* whyNot, bool* noDisplay) {
  *noDisplay = false;
  std::unique_ptr<WalkSession> s(new WalkSession());
  s->faults_ = faults;
  if (!s->Prepare(group, whyNot, noDisplay)) return nullptr;
  return s;
}

bool WalkSession::Prepare(const std::string& group, std::string* whyNot, bool* noDisplay) {
  root_ = Env("KALO_WALK_ROOT");
  build_ = Env("KALO_WALK_BUILD");
  if (root_.empty() || build_.empty()) {
    *whyNot = "KALO_WALK_ROOT and KALO_WALK_BUILD must name the source and build folders";
    return false;
  }
  fs::create_directories(build_ + "/walk-work");
  std::string pattern = build_ + "/walk-work/" + group + ".XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    *whyNot = "no work folder under " + build_;
    return false;
  }
  work_ = pattern;
  dist_ = work_ + "/dist";
  userDir_ = work_ + "/data/kalo";
  fs::create_directories(work_ + "/home");
  fs::create_directories(work_ + "/run");
  fs::permissions(work_ + "/run", fs::perms::owner_all);
  return StartDisplay(whyNot, noDisplay) && Install(whyNot) && StartServer(whyNot);
}

bool WalkSession::StartDisplay(std::string* whyNot, bool* notInstalled) {
  const std::string xvfb = "/usr/bin/Xvfb", openbox = "/usr/bin/openbox";
  if (access(xvfb.c_str(), X_OK) != 0 || access(openbox.c_str(), X_OK) != 0) {
    *whyNot = "Xvfb or openbox is not installed (scripts/install-deps.sh installs them)";
    *notInstalled = true;
    return false;
  }
  // Installed, a display server or window manager that does not come up is a
  // fault of the machine the walk must report, not a reason to skip.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  const std::string size = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
  const bool started =
      xvfb_.Start({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", size, "-nolisten", "tcp", "-noreset"},
                  {}, {}, work_ + "/xvfb.log", fds[1]);
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (started && poll(&p, 1, 15000) > 0) {
    char c = 0;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    *whyNot = "the X server did not start: " + ReadFile(work_ + "/xvfb.log");
    return false;
  }
  display_ = ":" + number;
  screen_ = std::make_unique<XScreen>(display_);
  if (!screen_->Connected()) {
    *whyNot = "no connection to the X server on " + display_;
    return false;
  }
  windowManager_.Start({openbox, "--sm-disable"}, {"DISPLAY=" + display_, "HOME=" + work_ + "/home"}, work_,
                       work_ + "/openbox.log");
  if (!WaitFor([&] { return screen_->WindowManagerReady(); }, 15000)) {
    *whyNot = "the window manager did not start: " + ReadFile(work_ + "/openbox.log");
    return false;
  }
  return true;
}

bool WalkSession::Install(std::string* whyNot) {
  if (RunToEnd({"/bin/bash", root_ + "/scripts/dist.sh", "install", build_, dist_}, work_ + "/install.log") != 0) {
    *whyNot = "scripts/dist.sh install failed: " + ReadFile(work_ + "/install.log");
    return false;
  }
  return true;
}

namespace {

long long SessionClockStart() {
  constexpr long long kDay = 86400, kTenMarket = 2 * 3600;
  const long long now = static_cast<long long>(::time(nullptr));
  long long day = now / kDay - 1;  // yesterday, so the start is in the past
  // 1970-01-01 was a Thursday: day % 7 == 2 is a Saturday, 3 a Sunday.
  while (day % 7 == 2 || day % 7 == 3) --day;
  return day * kDay + kTenMarket;
}

}  // namespace

bool WalkSession::StartServer(std::string* whyNot) {
  const std::string argsFile = work_ + "/quoteserver-args";
  RunToEnd({"/bin/bash", root_ + "/scripts/dist.sh", "quoteserver-args"}, argsFile);
  std::vector<std::string> argv{dist_ + "/bin/quoteserver"};
  std::istringstream words(ReadFile(argsFile));
  for (std::string w; words >> w;) argv.push_back(w);
  // Futures markets long enough to page through.
  argv.insert(argv.end(), {"--instruments", std::to_string(kFuturesInstruments)});
  // The market in session whatever the hour the suite runs: the service's
  // clock starts at 10:00 market time (02:00 UTC) of the last weekday before
  // now, so every market shows quotes and today's minutes.
  clockStart_ = SessionClockStart();
  argv.insert(argv.end(), {"--clock", std::to_string(clockStart_)});
  // The index's pushed prices in the log: alarms are set near the market.
  argv.insert(argv.end(), {"--log-quotes", "000001"});
  // The chart data the program asks for (kind and code): which chart of
  // which instrument a key or click opened.
  argv.push_back("--log-requests");
  // The demo account with the trading rights a trader of the terminal buys
  // (stops, condition orders, the fast-order panel), and the pushed prices of
  // the contract a stop is set on.
  std::ofstream(work_ + "/accounts") << "demo demo 20991231 all all 1C\n";
  argv.insert(argv.end(), {"--accounts", work_ + "/accounts", "--log-quotes", "CU2309"});
  // And of the contract a condition is armed on.
  argv.insert(argv.end(), {"--log-quotes", "RB2310"});
  if (!faults_.empty()) {
    std::ofstream(work_ + "/faults") << faults_;
    argv.insert(argv.end(), {"--faults", work_ + "/faults"});
  }
  for (const char* port : {"--address-port", "--info-port", "--realtime-port"}) {
    argv.push_back(port);
    argv.push_back("0");
  }
  argv.insert(argv.end(), serverOptions_.begin(), serverOptions_.end());
  server_.Start(argv, {}, dist_ + "/bin", work_ + "/quoteserver.log");
  const std::regex listening("listening: address ([0-9]+), information ([0-9]+), real-time ([0-9]+)");
  std::smatch m;
  std::string log;
  if (!WaitFor(
          [&] {
            log = ServerLog();
            return std::regex_search(log, m, listening);
          },
          15000)) {
    *whyNot = "the quote service did not start: " + log;
    return false;
  }
  addressPort_ = m[1];
  infoPort_ = m[2];
  realtimePort_ = m[3];
  if (RunToEnd({"/bin/bash", root_ + "/scripts/dist.sh", "configure", dist_, userDir_, addressPort_, infoPort_,
                realtimePort_},
               work_ + "/install.log") != 0) {
    *whyNot = "scripts/dist.sh configure failed";
    return false;
  }
  return true;
}

bool WalkSession::RestartServer(const std::vector<std::string>& options, std::string* why) {
  server_.Stop();
  serverOptions_ = options;
  // The new start's ports are read from a log of its own.
  fs::remove(work_ + "/quoteserver.log");
  return StartServer(why);
}

WalkSession::~WalkSession() {
  program_.Stop();
  server_.Stop();
  screen_.reset();
  windowManager_.Stop();
  xvfb_.Stop();
  if (!keep_ && Env("KEEP_WALK") != "1" && !work_.empty()) {
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }
}

std::string WalkSession::ServerLog() const { return ReadFile(work_ + "/quoteserver.log"); }

std::string WalkSession::ProgramErrors() const {
  return ReadFile(work_ + "/program" + std::to_string(starts_) + ".log");
}

bool WalkSession::SanitizerReport() const {
  const std::string errors = ProgramErrors();
  return errors.find("Sanitizer") != std::string::npos || errors.find("runtime error:") != std::string::npos;
}

bool WalkSession::StartProgram(std::string* why) {
  ++starts_;
  const std::vector<std::string> env{"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "HOME=" + work_ + "/home",
                                     "XDG_DATA_HOME=" + work_ + "/data", "XDG_RUNTIME_DIR=" + work_ + "/run",
                                     // As the tests run, without strict string checks: the X keyboard
                                     // library's strndup reads past the end of its own buffers.
                                     "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"};
  if (!program_.Start({dist_ + "/bin/kalo"}, env, dist_ + "/bin",
                      work_ + "/program" + std::to_string(starts_) + ".log")) {
    *why = "the program could not be started";
    return false;
  }
  programPid_ = program_.Pid();
  const bool login = WaitFor([&] { return Window(kLoginTitle).has_value() || !program_.Running(); }, 90000);
  // The zone question (the machine's zone is not UTC+8) comes over the login
  // dialog: keep the machine as it is.
  if (login && AnswerBox("提示", "alt+n", 5000)) WaitWindowGone("提示", 5000);
  if (!login) *why = "no login dialog; the program wrote:\n" + ProgramErrors();
  return login;
}

bool WalkSession::LogIn(std::string* why) {
  const std::optional<ShownWindow> dialog = Window(kLoginTitle);
  if (!dialog) {
    *why = "no login dialog";
    return false;
  }
  const int before = Count(ServerLog(), "real-time login: user demo");
  screen_->Click(dialog->frame.topLeft() + kConnectPicture);
  // Logged in once the main window shows its page (painted, not blank) and
  // the real-time channel is logged in.
  const bool main = WaitFor(
      [&] {
        const std::optional<ShownWindow> w = Main();
        if (!w || Window(kLoginTitle) || Count(ServerLog(), "real-time login: user demo") <= before) return false;
        const QImage top = screen_->Grab(QRect(w->frame.x(), w->frame.y(), w->frame.width(), 60));
        return CountColour(top, qRgb(0, 0, 0), 8) < top.width() * top.height() / 2;
      },
      60000);
  if (main) DismissNotes(6000);
  if (!main) {
    Keep(screen_->Grab(QRect(0, 0, kScreenWidth, kScreenHeight)), "login");
    *why = "not logged in; the quote service wrote:\n" + ServerLog() + "\nthe program wrote:\n" + ProgramErrors();
  }
  return main;
}

std::optional<ShownWindow> WalkSession::Window(const std::string& text) { return screen_->Find(programPid_, text); }

std::optional<ShownWindow> WalkSession::Main() {
  for (const ShownWindow& w : screen_->Windows())
    if (w.pid == programPid_ && w.title.rfind(kMainTitle, 0) == 0) return w;
  return std::nullopt;
}

std::vector<ShownWindow> WalkSession::OtherWindows() {
  std::vector<ShownWindow> out;
  for (const ShownWindow& w : screen_->Windows())
    if (w.pid == programPid_ && w.title.rfind(kMainTitle, 0) != 0) out.push_back(w);
  return out;
}

std::optional<ShownWindow> WalkSession::WaitWindow(const std::string& text, int ms) {
  std::optional<ShownWindow> found;
  WaitFor([&] { return (found = Window(text)).has_value(); }, ms);
  return found;
}

bool WalkSession::WaitWindowGone(const std::string& text, int ms) {
  return WaitFor([&] { return !Window(text).has_value(); }, ms);
}

bool WalkSession::AnswerBox(const std::string& caption, const std::string& keys, int ms) {
  const std::optional<ShownWindow> box = WaitWindow(caption, ms);
  if (!box) return false;
  screen_->Activate(*box);
  screen_->Keys(keys);
  return true;
}

void WalkSession::FocusMain() {
  if (const std::optional<ShownWindow> main = Main()) screen_->Activate(*main);
}

void WalkSession::DismissNotes(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    for (const ShownWindow& w : screen_->Windows()) {
      if (w.pid != programPid_) continue;
      if (w.title == "欢迎使用" || w.title == "软件更新提示" || w.title == "系统消息") {
        screen_->CloseWindow(w);
      } else if (w.title == "kalo") {
        // The server message window draws its own close button in its top-right corner.
        screen_->Click(QPoint(w.frame.right() - 10, w.frame.top() + 11));
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  FocusMain();
}

bool WalkSession::MenuItemFromBottom(int titleX, int fromBottom) {
  return MenuItemFromBottom(titleX, fromBottom, nullptr);
}

bool WalkSession::MenuItemFromBottom(int titleX, int fromBottom, std::string* why) {
  std::string ignored;
  if (why == nullptr) why = &ignored;
  const std::optional<ShownWindow> main = Main();
  if (!main) {
    *why = "the main window does not show";
    return false;
  }
  // The click on the title goes to the main window only once it has the
  // focus; a window that holds it (a box, a dialog) would take it.
  FocusMain();
  if (!WaitFor([&] { return screen_->Active() && screen_->Active()->id == main->id; }, 5000)) {
    const std::optional<ShownWindow> active = screen_->Active();
    *why =
        "the main window does not take the focus; " + (active ? "\"" + active->title + "\"" : "no window") + " has it";
    return false;
  }
  // A pop-up still open (a menu on its way out after its item was taken)
  // holds the pointer: a click on the title would only close it, and the
  // menu would not open. The click waits until it has gone; one that stays
  // (a hint) is not the menu the click opens: that is the new pop-up
  // hanging from the title.
  WaitFor([&] { return screen_->Popups().empty(); }, 5000);
  const std::vector<QRect> before = screen_->Popups();
  const auto list = [](const std::vector<QRect>& popups) {
    std::string text;
    for (const QRect& popup : popups)
      text += " (" + std::to_string(popup.x()) + "," + std::to_string(popup.y()) + " " + std::to_string(popup.width()) +
              "x" + std::to_string(popup.height()) + ")";
    return text.empty() ? std::string(" none") : text;
  };
  const QPoint title = main->frame.topLeft() + QPoint(titleX, 11);
  const auto opened = [&]() -> std::optional<QRect> {
    for (const QRect& popup : screen_->Popups()) {
      const bool old = std::find(before.begin(), before.end(), popup) != before.end();
      if (!old && popup.left() <= title.x() && popup.right() > title.x() &&
          std::abs(popup.top() - (title.y() + 11)) < 12)
        return popup;
    }
    return std::nullopt;
  };
  screen_->Click(title);
  constexpr int kItemHeight = 22;
  // Open once it holds its place and size and its item is drawn: ink in the
  // item's row on the menu's background.
  std::optional<QRect> menu, last;
  const bool shown = WaitFor(
      [&] {
        last = menu;
        menu = opened();
        if (!menu || menu != last) return false;
        const QImage item = screen_->Grab(
            QRect(menu->x() + 4, menu->bottom() - 20 - fromBottom * kItemHeight, menu->width() - 8, kItemHeight - 4));
        const QRgb background = item.pixel(item.width() - 1, 0);
        return item.width() * item.height() - CountColour(item, background, 40) > 20;
      },
      5000);
  if (!shown) {
    *why = "the click on the menu title at " + std::to_string(titleX) +
           " opened no menu under it; pop-ups before it:" + list(before) + ", after it:" + list(screen_->Popups());
    Keep(screen_->Grab(QRect(0, 0, kScreenWidth, kScreenHeight)), "menu-not-opened");
    return false;
  }
  screen_->Click(QPoint(menu->x() + 40, menu->bottom() - 12 - fromBottom * kItemHeight));
  return true;
}

int WalkSession::CloseFromMenu() {
  closeWhy_.clear();
  const std::optional<ShownWindow> main = Main();
  if (!main) {
    if (program_.Running()) closeWhy_ = "the program runs without its main window";
    return program_.Running() ? kNotEnded : program_.ExitCode();
  }
  // 退出系统 is the last item of 系统, the menu bar's first title.
  if (!MenuItemFromBottom(22, 0, &closeWhy_)) {
    closeWhy_ = "系统 > 退出系统 not clicked: " + closeWhy_;
    return kNotEnded;
  }
  // The walk's pages are never the default page: the one question is
  // whether to exit, and the program must ask it.
  if (!AnswerBox("确认", "alt+y")) {
    if (program_.WaitExit(5000)) return kNotAsked;
    const std::optional<ShownWindow> active = screen_->Active();
    closeWhy_ = "退出系统 was clicked on the open 系统 menu and nothing asked to exit; the menu is " +
                std::string(screen_->Popups().empty() ? "closed" : "still open") + ", " +
                (active ? "\"" + active->title + "\"" : "no window") + " has the focus";
    Keep(screen_->Grab(QRect(0, 0, kScreenWidth, kScreenHeight)), "exit-not-asked");
    return kNotEnded;
  }
  if (!program_.WaitExit(60000)) {
    closeWhy_ = "确认 answered 是 and the program did not end within a minute";
    return kNotEnded;
  }
  return program_.ExitCode();
}

std::string WalkSession::SanitizerReports() const {
  std::string reports;
  for (int start = 1; start <= starts_; ++start) {
    const std::string log = ReadFile(work_ + "/program" + std::to_string(start) + ".log");
    if (log.find("Sanitizer") != std::string::npos || log.find("runtime error:") != std::string::npos)
      reports += "start " + std::to_string(start) + " wrote:\n" + log;
  }
  return reports;
}

void WalkSession::Keep(const QImage& picture, const std::string& name) {
  keep_ = true;
  picture.save(QString::fromStdString(work_ + "/" + name + ".png"));
}

}  // namespace walk
