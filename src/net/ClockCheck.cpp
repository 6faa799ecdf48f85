/*
 * Checks the machine's zone and clock against Beijing time and a time server, and offers to
 * correct them. StartClockAndTimeZoneCheck reads the server name and runs CheckClockAndTimeZone on
 * a detached thread; that asks the host for the zone, queries the server and, after a Yes, has the
 * host change the machine. Times are carried as 64-bit NTP values and turned into calendar fields
 * through Julian day numbers. The measured offset is added to a fresh clock reading, so the time
 * the user takes to answer doesn't spoil the correction.
 */
#include "net/ClockCheck.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "net/NetUtil.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/profile/Profile.h"
#include "platform/shell/DialogHost.h"
#include "platform/sockets/WinSock.h"
#include "platform/windows/WinMessages.h"

namespace net {

namespace {

constexpr std::int64_t kJdn1900 = 2415021;  // Julian Day Number of 1900-01-01
// One over 2^32 - 1, so a fraction of 0xFFFFFFFF counts as a full second. SystemTimeFromNtp uses
// the same factor times 1000.
constexpr double kFractionToSeconds = 2.3283064370807974e-10;
constexpr std::size_t kRequestBytes = 48;
constexpr std::size_t kReplyBytes = 68;  // the header and room for an authenticator
constexpr int kChinaBiasMinutes = -480;
constexpr double kAskFromSeconds = 300;
constexpr double kAskBelowSeconds = 3600;
constexpr char kDefaultTimeServer[] = "pool.ntp.org";

constexpr char kTextClockOff[] = "系统时间误差大于5分钟，卡洛星盘可能无法正常运行。是否自动调整？  ";
constexpr char kTextClockSet[] = "调整系统时间成功，请退出并重新运行卡洛星盘。  ";
constexpr char kTextZoneWrong[] = "时区设置为东8区（北京）时，卡洛星盘才能正常运行。是否调整时区？  ";
constexpr char kTextZoneFailed[] = "调整时区失败，卡洛星盘可能无法正常运行。  ";
constexpr char kTextZoneSet[] = "调整时区成功，请退出并重新运行卡洛星盘。  ";
constexpr char kCaptionHint[] = "提示";
constexpr char kCaptionWarning[] = "警告";
// The questions whose Yes changes the machine for everyone: Enter answers No.
constexpr UINT kMachineQuestion = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;

// Years are counted from March, which puts the leap day last; a is 1 for January and February,
// which belong to the year before. 1900-01-01 gives a = 1, y = 6699, m = 10 and the result
// 2415021.
std::int64_t JulianDay(int year, int month, int day) {
  const int a = (14 - month) / 12;
  const std::int64_t y = year + 4800 - a;
  const int m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// Inverse of JulianDay: b counts centuries, d the years within the century, e the days since 1
// March and m the months since March. 2415021 gives b = 66, d = 99, e = 306, m = 10, which is 1
// January 1900.
void GregorianFromJulianDay(std::int64_t jdn, int* year, int* month, int* day) {
  const std::int64_t a = jdn + 32044;
  const std::int64_t b = (4 * a + 3) / 146097;
  const std::int64_t c = a - 146097 * b / 4;
  const std::int64_t d = (4 * c + 3) / 1461;
  const std::int64_t e = c - 1461 * d / 4;
  const std::int64_t m = (5 * e + 2) / 153;
  *day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  *month = static_cast<int>(m + 3 - 12 * (m / 10));
  *year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

// Writes the most significant byte first, the order NTP uses on the wire, whatever the machine's
// own byte order.
void PutTimestamp(unsigned char* p, NtpTime t) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(t >> (56 - 8 * i));
}

NtpTime GetTimestamp(const unsigned char* p) {
  NtpTime t = 0;
  for (int i = 0; i < 8; ++i) t = t << 8 | p[i];
  return t;
}

// Leaves the error for the caller's WSAGetLastError; returning false lets a failed check be a
// single return statement.
bool Fail(int error) {
  winsock::WSASetLastError(error);
  return false;
}

// Closes the socket on every return path of QueryNtpServer. Copying is barred because two copies
// would close the same handle twice.
class SocketCloser {
 public:
  explicit SocketCloser(SOCKET s) : s_(s) {}
  ~SocketCloser() {
    if (s_ != INVALID_SOCKET) winsock::closesocket(s_);
  }
  SocketCloser(const SocketCloser&) = delete;
  SocketCloser& operator=(const SocketCloser&) = delete;

 private:
  SOCKET s_;
};

// Moves the clock by the server's offset.
bool CorrectClock(ClockCheckHost& host, double offset) {
  return host.SetSystemClock(SystemTimeFromNtp(NtpAddSeconds(NtpNow(), offset)));
}

class MachineHost final : public ClockCheckHost {
 public:
  int ZoneBiasMinutes() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is seconds east of UTC and the bias has the opposite sign: 28800 gives -480.
    return static_cast<int>(-local.tm_gmtoff / 60);
  }
  // Only the administrator may change the machine's zone; for anyone else
  // this fails and the user is told so.
  bool SetChinaTimeZone() override {
    static constexpr char kZoneFile[] = "/usr/share/zoneinfo/Asia/Shanghai";
    if (::geteuid() != 0 || ::access(kZoneFile, R_OK) != 0) return false;
    static constexpr char kTemp[] = "/etc/localtime.kalo-new";
    ::unlink(kTemp);
    // The link is made under a temporary name and renamed over the old one, so /etc/localtime is
    // never missing in between. A leftover temporary would make symlink fail, hence the unlink
    // before it.
    if (::symlink(kZoneFile, kTemp) != 0) return false;
    if (std::rename(kTemp, "/etc/localtime") != 0) {
      ::unlink(kTemp);
      return false;
    }
    tzset();
    return true;
  }
  // The system refuses without the privilege to set the clock.
  bool SetSystemClock(const SYSTEMTIME& utc) override {
    const std::int64_t ms = platform::UtcMsFromSystemTime(utc);
    // Splits milliseconds into seconds and nanoseconds: a remainder of 500 becomes 500,000,000.
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
    return ::clock_settime(CLOCK_REALTIME, &ts) == 0;
  }
  int Ask(const std::string& textUtf8, const std::string& captionUtf8, UINT type) override {
    return ::MessageBox(0, textUtf8, captionUtf8, type | MB_TOPMOST);
  }
};

}  // namespace

NtpTime NtpFromSystemTime(const SYSTEMTIME& utc) {
  // Whole days since 1900-01-01; 1970-01-01 is day 25567, or 2208988800 seconds.
  const std::int64_t days = JulianDay(utc.wYear, utc.wMonth, utc.wDay) - kJdn1900;
  const auto seconds = static_cast<std::uint32_t>(((days * 24 + utc.wHour) * 60 + utc.wMinute) * 60 + utc.wSecond);
  const auto fraction = static_cast<std::uint32_t>(std::llround(utc.wMilliseconds * 4294967296.0 / 1000.0));
  return static_cast<NtpTime>(seconds) << 32 | fraction;
}

NtpTime NtpNow() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  return NtpFromSystemTime(now);
}

// The values are unsigned, so the smaller is taken from the larger and the sign put back
// afterwards; otherwise a slightly negative difference would wrap to about 136 years.
double NtpDiffSeconds(NtpTime a, NtpTime b) {
  const auto magnitude = [](NtpTime d) {
    return static_cast<double>(d >> 32) + (d & 0xFFFFFFFFu) * kFractionToSeconds;
  };
  return a >= b ? magnitude(a - b) : -magnitude(b - a);
}

NtpTime NtpAddSeconds(NtpTime t, double seconds) {
  const double size = std::fabs(seconds);
  const double whole = std::floor(size);
  const auto fraction = static_cast<std::uint32_t>((size - whole) * 4294967295.0);
  const NtpTime delta = static_cast<NtpTime>(static_cast<std::uint32_t>(whole)) << 32 | fraction;
  return seconds >= 0 ? t + delta : t - delta;
}

SYSTEMTIME SystemTimeFromNtp(NtpTime t) {
  std::uint64_t s = t >> 32;
  auto ms = static_cast<std::uint64_t>(std::llround((t & 0xFFFFFFFFu) * 2.3283064370807974e-07));
  if (ms >= 1000) {  // the clock cannot take 1000 ms: it is the next second
    ms -= 1000;
    ++s;
  }
  const std::int64_t dayCount = static_cast<std::int64_t>(s / 86400);
  int year, month, day;
  GregorianFromJulianDay(dayCount + kJdn1900, &year, &month, &day);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  // Gives 0 for Sunday: for 1900-01-01, 2415022 % 7 is 1, a Monday.
  st.wDayOfWeek = static_cast<WORD>((dayCount + kJdn1900 + 1) % 7);
  st.wHour = static_cast<WORD>(s / 3600 % 24);
  st.wMinute = static_cast<WORD>(s / 60 % 60);
  st.wSecond = static_cast<WORD>(s % 60);
  st.wMilliseconds = static_cast<WORD>(ms);
  return st;
}

bool QueryNtpServer(DWORD timeoutMs, const std::string& host, NtpResult* result, std::uint16_t port) {
  std::uint32_t address = 0;
  if (!ResolveHost(host, &address)) return Fail(WSAHOST_NOT_FOUND);  // also starts the socket library
  const SOCKET s = winsock::socket(AF_INET_WS, SOCK_DGRAM_WS, IPPROTO_UDP_WS);
  if (s == INVALID_SOCKET) return false;
  SocketCloser closer(s);
  SOCKADDR_IN_WS to{};
  to.sin_family = AF_INET_WS;
  to.sin_port = winsock::htons(port);
  to.sin_addr = address;
  // Connecting a datagram socket sends nothing; it fixes the peer, so recv takes datagrams from
  // that address and port only.
  if (winsock::connect(s, &to, sizeof to) != 0) return false;

  unsigned char request[kRequestBytes] = {0x1B};  // version 3, client
  const NtpTime sent = NtpNow();
  // The server copies this transmit time into the reply's originate field, which is how the reply
  // is matched to the request below.
  PutTimestamp(request + 40, sent);
  if (winsock::send(s, reinterpret_cast<const char*>(request), sizeof request, 0) != sizeof request) return false;

  // The receive time-out is the wait for the reply.
  if (winsock::setsockopt(s, SOL_SOCKET_WS, SO_RCVTIMEO_WS, reinterpret_cast<const char*>(&timeoutMs),
                          sizeof timeoutMs) != 0)
    return false;
  unsigned char reply[kReplyBytes] = {};
  const int n = winsock::recv(s, reinterpret_cast<char*>(reply), sizeof reply, 0);
  // Taken before the reply is examined, since any delay here would count as travel time and shift
  // the offset by half of it.
  const NtpTime arrived = NtpNow();
  if (n < 0) return winsock::WSAGetLastError() == WSAETIMEDOUT ? Fail(WSAETIMEDOUT) : false;
  // A short reply would leave timestamps zero and put the clock off by a
  // century; one that does not echo our request is not our answer.
  if (static_cast<std::size_t>(n) < kRequestBytes) return Fail(WSAEMSGSIZE);
  // Filled locally, so the caller's result stays untouched unless every check passes.
  NtpResult r;
  r.leap = reply[0] >> 6;
  r.stratum = reply[1];
  r.originate = GetTimestamp(reply + 24);
  r.receive = GetTimestamp(reply + 32);
  r.transmit = GetTimestamp(reply + 40);
  r.destination = arrived;
  if (r.originate != sent || r.receive == 0 || r.transmit == 0) return Fail(WSAEINVAL);
  // Averaging the two legs cancels equal travel times: 10 s behind with 0.1 s each way gives (10.1
  // + 9.9) / 2 = 10. Positive means our clock is behind.
  r.offset = (NtpDiffSeconds(r.receive, r.originate) + NtpDiffSeconds(r.transmit, r.destination)) / 2;
  if (!(std::fabs(r.offset) <= kNtpMaxOffsetSeconds)) return Fail(WSAEINVAL);
  *result = r;
  return true;
}

int CheckClockAndTimeZone(ClockCheckHost& host, const std::string& timeServer, std::uint16_t port) {
  NtpResult result;
  if (host.ZoneBiasMinutes() == kChinaBiasMinutes) {
    // No answer from the server ends the check without bothering the user.
    if (!QueryNtpServer(kNtpTimeoutMs, timeServer, &result, port)) return 0;
    const double size = std::fabs(result.offset);
    // The range is half open: an error of exactly 300 s is asked about, one of 3600 s is not.
    if (size < kAskFromSeconds || size >= kAskBelowSeconds) return 0;
    if (host.Ask(kTextClockOff, kCaptionHint, kMachineQuestion) != IDYES) return 0;
    if (CorrectClock(host, result.offset)) host.Ask(kTextClockSet, kCaptionHint, MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  if (host.Ask(kTextZoneWrong, kCaptionHint, kMachineQuestion) != IDYES) return 0;
  if (!host.SetChinaTimeZone()) {
    host.Ask(kTextZoneFailed, kCaptionWarning, MB_OK | MB_ICONWARNING);
    return 0;
  }
  // The Yes to the zone question covers the clock as well, with no lower limit on the offset. The
  // outcome isn't tested: the zone has changed, so the restart message is due either way.
  if (QueryNtpServer(kNtpTimeoutMs, timeServer, &result, port)) CorrectClock(host, result.offset);
  host.Ask(kTextZoneSet, kCaptionHint, MB_OK | MB_ICONINFORMATION);
  return 0;
}

ClockCheckHost& SystemClockCheckHost() {
  static MachineHost host;
  return host;
}

std::string TimeServerSetting() {
  char value[256] = {};
  GetPrivateProfileString("Clock", "TimeServer", kDefaultTimeServer, value, sizeof value, "..\\cfg\\Setting.ini");
  // The default passed above serves a missing key; this one serves a key that is present but
  // empty.
  return value[0] != 0 ? value : kDefaultTimeServer;
}

void StartClockAndTimeZoneCheck() {
  // The setting is read on the caller's thread and moved into the closure, so the detached thread
  // holds no reference to the caller's locals.
  std::thread([server = TimeServerSetting()] { CheckClockAndTimeZone(SystemClockCheckHost(), server); }).detach();
}

}  // namespace net
