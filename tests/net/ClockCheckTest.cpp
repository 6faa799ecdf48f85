/*
 * Checks the NTP time arithmetic, the query of one SNTP server, and the dialogue that offers to
 * correct the time zone and the clock. ServerAhead() builds replies from the request's own
 * transmit time, so under a frozen clock the measured offset is the one a test asks for. The query
 * turns the reply into an offset, CheckClockAndTimeZone() judges it, and FakeMachine supplies the
 * zone and the answers while recording the boxes shown and the clock settings tried. Where a test
 * compares settings with kNow, the fake clock must be in place before the check runs.
 */
#include "net/ClockCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "LoopbackResponders.h"
#include "NetTestSupport.h"
#include "platform/clock/Clock.h"
#include "platform/shell/DialogHost.h"
#include "platform/sockets/WinSock.h"
#include "platform/windows/WinMessages.h"

namespace {

using net::NtpTime;

// NTP counts from 1900, with whole seconds in the upper 32 bits and the fraction in the lower 32.
// The 70 years to 1970 hold 17 leap days: 25567 days of 86400 s make 2208988800.
constexpr NtpTime kUnixEpochNtp = 2208988800ull << 32;

// wDayOfWeek stays 0, so a weekday found after a round trip was computed by the conversion and not
// carried along.
SYSTEMTIME Utc(int y, int mo, int d, int h, int mi, int s, int ms) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(mo);
  st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(h);
  st.wMinute = static_cast<WORD>(mi);
  st.wSecond = static_cast<WORD>(s);
  st.wMilliseconds = static_cast<WORD>(ms);
  return st;
}

// Puts the most significant byte first, as the protocol sends it: i = 0 shifts by 56, i = 7 by 0,
// and the cast keeps the low eight bits.
std::string Timestamp(NtpTime t) {
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(t >> (56 - 8 * i));
  return out;
}

NtpTime TimestampAt(const std::string& bytes, std::size_t at) {
  NtpTime t = 0;
  // Without the unsigned cast a byte of 0x80 or more could be sign-extended, and its ones would
  // overwrite the bytes already gathered above it.
  for (std::size_t i = 0; i < 8; ++i) t = t << 8 | static_cast<unsigned char>(bytes[at + i]);
  return t;
}

// A server whose clock is `offset` seconds ahead of the request's sender;
// shape() may spoil the reply.
loopback::SntpResponder::Build ServerAhead(
    double offset, std::function<void(std::string&)> shape = [](std::string&) {}) {
  // Both values are captured by copy, because the responder calls this after ServerAhead() has
  // returned.
  return [offset, shape](const std::string& request) {
    std::string reply(48, '\0');
    reply[0] = 0x1C;  // version 3, server
    reply[1] = 2;
    // The request carries its transmit time at byte 40. The reply must echo it at byte 24, which
    // is how the client knows the answer belongs to its request.
    const NtpTime t1 = TimestampAt(request, 40);
    const NtpTime server = net::NtpAddSeconds(t1, offset);
    reply.replace(24, 8, Timestamp(t1));
    // Receive and transmit times are equal, so the server appears to spend no time. With sending
    // and arrival also at one frozen instant, the usual mean ((t2 - t1) + (t3 - t4)) / 2 gives
    // (-12.5 + -12.5) / 2 = -12.5.
    reply.replace(32, 8, Timestamp(server));
    reply.replace(40, 8, Timestamp(server));
    // Runs last, so that it can overwrite or shorten a finished reply.
    shape(reply);
    return reply;
  };
}

TEST(NtpTime, DateConversions) {
  EXPECT_EQ(net::NtpFromSystemTime(Utc(1900, 1, 1, 0, 0, 0, 0)), 0u);
  EXPECT_EQ(net::NtpFromSystemTime(Utc(1970, 1, 1, 0, 0, 0, 0)), kUnixEpochNtp);
  // Half a second is half of 2^32, which is 0x80000000 in the fraction word.
  EXPECT_EQ(net::NtpFromSystemTime(Utc(1970, 1, 1, 0, 0, 1, 500)), kUnixEpochNtp + (1ull << 32) + 0x80000000u);

  struct Case {
    SYSTEMTIME st;
    int dayOfWeek;
  };
  const Case cases[] = {{Utc(2026, 12, 14, 18, 30, 5, 250), 1},
                        {Utc(2024, 2, 29, 23, 59, 59, 999), 4},
                        {Utc(2000, 1, 1, 0, 0, 0, 0), 6},
                        {Utc(1900, 1, 1, 12, 0, 0, 1), 1}};
  for (const Case& c : cases) {
    // One millisecond is about 4294967.3 fraction units and has no exact form, so the way back
    // must still land on the same millisecond, even for 999 next to midnight on a leap day.
    const SYSTEMTIME back = net::SystemTimeFromNtp(net::NtpFromSystemTime(c.st));
    EXPECT_EQ(back.wYear, c.st.wYear);
    EXPECT_EQ(back.wMonth, c.st.wMonth);
    EXPECT_EQ(back.wDay, c.st.wDay);
    EXPECT_EQ(back.wHour, c.st.wHour);
    EXPECT_EQ(back.wMinute, c.st.wMinute);
    EXPECT_EQ(back.wSecond, c.st.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
    EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek);
  }
  // 0.9999 s rounds to 1000 ms: it carries into the next second, across midnight.
  const SYSTEMTIME carried =
      net::SystemTimeFromNtp(net::NtpFromSystemTime(Utc(2026, 12, 31, 23, 59, 59, 0)) + 0xFFFF0000u);
  // 0xFFFF0000 is 65535/65536 s, or 999.98 ms. Without the carry wMilliseconds would become 1000,
  // outside the 0 to 999 that SYSTEMTIME allows.
  EXPECT_EQ(carried.wYear, 2027);
  EXPECT_EQ(carried.wMonth, 1);
  EXPECT_EQ(carried.wDay, 1);
  EXPECT_EQ(carried.wHour, 0);
  EXPECT_EQ(carried.wSecond, 0);
  EXPECT_EQ(carried.wMilliseconds, 0);
}

TEST(NtpTime, OffsetsAndDifferences) {
  const NtpTime t = kUnixEpochNtp + 0x40000000u;  // .25 s
  EXPECT_DOUBLE_EQ(net::NtpDiffSeconds(t + (5ull << 32), t), 5.0);
  // The earlier time comes first here. A plain unsigned subtraction would wrap to a huge number,
  // while the result must be negative.
  EXPECT_NEAR(net::NtpDiffSeconds(t, t + (5ull << 32) + 0x80000000u), -5.5, 1e-9);
  EXPECT_EQ(net::NtpAddSeconds(t, 2.0), t + (2ull << 32));
  // From .25 s, adding 1.8 makes the fractions .25 + .80 = 1.05, so one second moves to the upper
  // word. Taking .5 away on the next line needs a second from it.
  EXPECT_NEAR(net::NtpDiffSeconds(net::NtpAddSeconds(t, 1.8), t), 1.8, 1e-9);    // carry across the words
  EXPECT_NEAR(net::NtpDiffSeconds(net::NtpAddSeconds(t, -0.5), t), -0.5, 1e-9);  // borrow across the words
  EXPECT_NEAR(net::NtpDiffSeconds(net::NtpAddSeconds(t, -400.0), t), -400.0, 1e-9);
}

TEST(QueryNtpServer, MeasuresTheServersOffset) {
  // The clock stands still, so the request leaves and the reply arrives at the same instant. That
  // is why both times can be compared with NtpNow() for equality below.
  platform::ScopedFakeClock clock(1'800'000'000'123);
  loopback::SntpResponder server(ServerAhead(-12.5));
  net::NtpResult r;
  ASSERT_TRUE(net::QueryNtpServer(2000, "127.0.0.1", &r, server.port()));
  EXPECT_NEAR(r.offset, -12.5, 1e-6);
  EXPECT_EQ(r.stratum, 2);
  EXPECT_EQ(r.leap, 0);
  EXPECT_EQ(r.originate, net::NtpNow());
  EXPECT_EQ(r.destination, net::NtpNow());
}

TEST(QueryNtpServer, RefusesRepliesThatCannotBeTrusted) {
  platform::ScopedFakeClock clock(1'800'000'000'000);
  struct Case {
    const char* name;
    double offset;
    std::function<void(std::string&)> shape;
  };
  // The cases sit close to the limits: one byte short of the 48-byte packet, half a second over a
  // day, and a single flipped bit in the last byte of the echoed request time (bytes 24 to 31).
  const Case cases[] = {
      {"47 bytes", 30, [](std::string& r) { r.resize(47); }},
      {"zero receive time", 30, [](std::string& r) { r.replace(32, 8, Zeros(8)); }},
      {"zero transmit time", 30, [](std::string& r) { r.replace(40, 8, Zeros(8)); }},
      {"all zero", 30, [](std::string& r) { r.assign(48, '\0'); }},
      {"not our request", 30, [](std::string& r) { r[31] ^= 1; }},
      {"beyond a day ahead", 86400.5, [](std::string&) {}},
      {"beyond a day behind", -90000, [](std::string&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loopback::SntpResponder server(ServerAhead(c.offset, c.shape));
    net::NtpResult r;
    EXPECT_FALSE(net::QueryNtpServer(2000, "127.0.0.1", &r, server.port()));
  }
}

TEST(QueryNtpServer, NoReplyTimesOut) {
  loopback::SntpResponder server([](const std::string&) { return std::string(); });
  net::NtpResult r;
  EXPECT_FALSE(net::QueryNtpServer(200, "127.0.0.1", &r, server.port()));
  // Read straight after the query, since a later socket call may replace the thread's last error.
  EXPECT_EQ(winsock::WSAGetLastError(), WSAETIMEDOUT);
}

// The machine, as the check sees it: a zone, a clock it may set, a user who answers.
class FakeMachine final : public net::ClockCheckHost {
 public:
  int ZoneBiasMinutes() override { return bias; }
  // Counts the attempt but leaves bias as it was, so a test sees the switch through zoneSwitches
  // and not through the zone.
  bool SetChinaTimeZone() override {
    ++zoneSwitches;
    return zoneSwitchWorks;
  }
  bool SetSystemClock(const SYSTEMTIME& utc) override {
    // The attempt is recorded even when clockSetWorks makes it fail. Milliseconds let a test
    // subtract kNow directly.
    clockSet.push_back(platform::UtcMsFromSystemTime(utc));
    return clockSetWorks;
  }
  int Ask(const std::string& text, const std::string& caption, UINT type) override {
    boxes.push_back(caption + "|" + text);
    types.push_back(type);
    // The low four bits of the type select the buttons; icon and default button lie above them. A
    // plain notice returns here and uses up no scripted answer.
    if ((type & 0xF) != MB_YESNO) return IDOK;
    // Without a scripted answer the user presses Enter: the default button.
    const int a = answers.empty() ? platform::MessageBoxDefaultAnswer(type) : answers.front();
    if (!answers.empty()) answers.pop_front();
    return a;
  }

  // Windows counts the bias as UTC minus local time, so UTC+8 is -480 and UTC+9 is -540. The
  // default is the zone that raises no question.
  int bias = -480;
  bool zoneSwitchWorks = true;
  bool clockSetWorks = true;
  int zoneSwitches = 0;
  std::deque<int> answers;
  std::vector<std::int64_t> clockSet;
  std::vector<std::string> boxes;
  std::vector<UINT> types;
};

// Compared byte for byte with caption and text as Ask() joins them, so the trailing spaces count.
const std::string kAskClock = "提示|系统时间误差大于5分钟，卡洛星盘可能无法正常运行。是否自动调整？  ";
const std::string kClockDone = "提示|调整系统时间成功，请退出并重新运行卡洛星盘。  ";
const std::string kAskZone = "提示|时区设置为东8区（北京）时，卡洛星盘才能正常运行。是否调整时区？  ";
const std::string kZoneFailed = "警告|调整时区失败，卡洛星盘可能无法正常运行。  ";
const std::string kZoneDone = "提示|调整时区成功，请退出并重新运行卡洛星盘。  ";

TEST(CheckClockAndTimeZone, AsksOnlyBetweenFiveMinutesAndAnHour) {
  constexpr std::int64_t kNow = 1'800'000'000'000;
  struct Case {
    double offset;
    bool asks;
  };
  // The size of the offset decides, whatever its sign: 300 s is inside the range and 3600 s is
  // outside. From an hour on, the check neither asks nor sets anything.
  const Case cases[] = {{299.9, false}, {300, true},     {3599.9, true}, {3600, false},
                        {7200, false},  {-299.9, false}, {-400, true},   {-3600, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    platform::ScopedFakeClock clock(kNow);
    loopback::SntpResponder server(ServerAhead(c.offset));
    FakeMachine machine;
    // Yes is ready even in the rows that expect no question, so an unwanted question would also
    // show up as a clock setting.
    machine.answers = {IDYES};
    EXPECT_EQ(net::CheckClockAndTimeZone(machine, "127.0.0.1", server.port()), 0);
    if (!c.asks) {
      EXPECT_TRUE(machine.boxes.empty());
      EXPECT_TRUE(machine.clockSet.empty());
      continue;
    }
    ASSERT_EQ(machine.boxes.size(), 2u);
    EXPECT_EQ(machine.boxes[0], kAskClock);
    EXPECT_EQ(machine.types[0], MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(machine.boxes[1], kClockDone);
    ASSERT_EQ(machine.clockSet.size(), 1u);
    EXPECT_NEAR(static_cast<double>(machine.clockSet[0] - kNow), c.offset * 1000, 1.0);
  }
}

TEST(CheckClockAndTimeZone, ClockAnswersNoOrCannotBeSet) {
  platform::ScopedFakeClock clock;
  {
    loopback::SntpResponder server(ServerAhead(600));
    FakeMachine machine;
    machine.answers = {IDNO};
    net::CheckClockAndTimeZone(machine, "127.0.0.1", server.port());
    EXPECT_EQ(machine.boxes, std::vector<std::string>{kAskClock});
    EXPECT_TRUE(machine.clockSet.empty());
  }
  {
    loopback::SntpResponder server(ServerAhead(600));
    FakeMachine machine;
    machine.answers = {IDYES};
    machine.clockSetWorks = false;
    net::CheckClockAndTimeZone(machine, "127.0.0.1", server.port());
    EXPECT_EQ(machine.boxes, std::vector<std::string>{kAskClock});  // no success notice
    EXPECT_EQ(machine.clockSet.size(), 1u);
  }
}

TEST(CheckClockAndTimeZone, WrongZone) {
  constexpr std::int64_t kNow = 1'800'000'000'000;
  platform::ScopedFakeClock clock(kNow);
  // Binding a UDP port and closing it at once yields a port number with no listener of this test
  // behind it, so the time query gets no answer.
  std::uint16_t silentPort = 0;
  ::close(loopback::BindLoopback(SOCK_DGRAM, &silentPort));
  {
    SCOPED_TRACE("UTC+9 with a right clock still asks; No ends it");
    FakeMachine machine;
    machine.bias = -540;
    machine.answers = {IDNO};
    net::CheckClockAndTimeZone(machine, "127.0.0.1", silentPort);
    EXPECT_EQ(machine.boxes, std::vector<std::string>{kAskZone});
    EXPECT_EQ(machine.zoneSwitches, 0);
  }
  {
    SCOPED_TRACE("switch fails");
    FakeMachine machine;
    machine.bias = 0;
    machine.answers = {IDYES};
    machine.zoneSwitchWorks = false;
    net::CheckClockAndTimeZone(machine, "127.0.0.1", silentPort);
    EXPECT_EQ(machine.boxes, (std::vector<std::string>{kAskZone, kZoneFailed}));
    EXPECT_EQ(machine.types[1], MB_OK | MB_ICONWARNING);
  }
  {
    SCOPED_TRACE("switched, server unreachable: still the notice");
    FakeMachine machine;
    machine.bias = 0;
    machine.answers = {IDYES};
    net::CheckClockAndTimeZone(machine, "127.0.0.1", silentPort);
    EXPECT_EQ(machine.boxes, (std::vector<std::string>{kAskZone, kZoneDone}));
    EXPECT_TRUE(machine.clockSet.empty());
  }
  {
    SCOPED_TRACE("switched: any offset within a day is applied without asking");
    // 40 s is far below the five minutes that raise a question in the right zone, yet after a zone
    // switch it is applied.
    loopback::SntpResponder server(ServerAhead(-40));
    FakeMachine machine;
    machine.bias = 0;
    machine.answers = {IDYES};
    net::CheckClockAndTimeZone(machine, "127.0.0.1", server.port());
    EXPECT_EQ(machine.boxes, (std::vector<std::string>{kAskZone, kZoneDone}));
    ASSERT_EQ(machine.clockSet.size(), 1u);
    EXPECT_NEAR(static_cast<double>(machine.clockSet[0] - kNow), -40000, 1.0);
  }
  {
    SCOPED_TRACE("switched: a broken server never moves the clock");
    // A reply of 40 bytes ends just before the transmit time, so the query refuses it. The zone
    // notice still appears.
    loopback::SntpResponder server(ServerAhead(30, [](std::string& r) { r.resize(40); }));
    FakeMachine machine;
    machine.bias = 0;
    machine.answers = {IDYES};
    net::CheckClockAndTimeZone(machine, "127.0.0.1", server.port());
    EXPECT_EQ(machine.boxes, (std::vector<std::string>{kAskZone, kZoneDone}));
    EXPECT_TRUE(machine.clockSet.empty());
  }
}

// Enter on either question takes its default button, No: neither the zone
// nor the clock is touched.
TEST(CheckClockAndTimeZone, EnterOnTheQuestionsChangesNothing) {
  platform::ScopedFakeClock clock;
  loopback::SntpResponder server(ServerAhead(600));
  // At -480 the zone is right and the 600 s offset raises the clock question. At 300 (UTC-5) the
  // zone question comes instead, and its No ends the check, hence one box in both rounds.
  for (int bias : {-480, 300}) {
    SCOPED_TRACE(bias);
    FakeMachine machine;
    machine.bias = bias;
    net::CheckClockAndTimeZone(machine, "127.0.0.1", server.port());
    ASSERT_EQ(machine.boxes.size(), 1u);
    EXPECT_EQ(machine.boxes[0], bias == -480 ? kAskClock : kAskZone);
    EXPECT_EQ(platform::MessageBoxDefaultAnswer(machine.types[0]), IDNO);
    EXPECT_EQ(machine.zoneSwitches, 0);
    EXPECT_TRUE(machine.clockSet.empty());
  }
}

}  // namespace
