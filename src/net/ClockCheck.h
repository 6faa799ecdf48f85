// The clock and time-zone check run once at start-up on its own thread: the
// terminal works in Beijing time and trusts the PC's clock, so it offers to
// switch a wrong zone and to correct a clock that is off by 5 to 60 minutes,
// measured against a time server over SNTP. Talks to the user only through
// top-most message boxes without an owner.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windows/WinTypes.h"

namespace net {

// 1900-based seconds in the upper word, 2^-32 s fractions in the lower.
using NtpTime = std::uint64_t;

struct NtpResult {
  std::int32_t leap = 0;
  std::int32_t stratum = 0;
  NtpTime originate = 0;    // T1 as the server echoes it
  NtpTime receive = 0;      // T2
  NtpTime transmit = 0;     // T3
  NtpTime destination = 0;  // T4, our clock when the reply was readable
  double offset = 0;        // seconds our clock is behind the server
};

NtpTime NtpFromSystemTime(const SYSTEMTIME& utc);
// The clock service's UTC time.
NtpTime NtpNow();
// a - b in seconds.
double NtpDiffSeconds(NtpTime a, NtpTime b);
NtpTime NtpAddSeconds(NtpTime t, double seconds);
// A fraction that rounds to 1000 ms carries into the next second.
SYSTEMTIME SystemTimeFromNtp(NtpTime t);

inline constexpr std::uint16_t kNtpPort = 123;
inline constexpr DWORD kNtpTimeoutMs = 5000;
// The most a reply may put us off; anything beyond is a broken server.
inline constexpr double kNtpMaxOffsetSeconds = 86400;

// Asks host:port once. False (the socket's error, or WSAETIMEDOUT when no
// reply came in time, left as WSAGetLastError) on any failure, and for a
// reply that is short, not the answer to our request, carries zero
// timestamps or an offset beyond a day.
bool QueryNtpServer(DWORD timeoutMs, const std::string& host, NtpResult* result, std::uint16_t port = kNtpPort);

// What the check does to the machine and the user, so that tests never touch
// the real clock or zone.
class ClockCheckHost {
 public:
  virtual ~ClockCheckHost() = default;
  // Minutes to add to local time for UTC (-480 for UTC+8).
  virtual int ZoneBiasMinutes() = 0;
  virtual bool SetChinaTimeZone() = 0;
  virtual bool SetSystemClock(const SYSTEMTIME& utc) = 0;
  // A top-most message box without owner; returns IDYES, IDNO, IDOK.
  virtual int Ask(const std::string& textUtf8, const std::string& captionUtf8, UINT type) = 0;
};

// The machine's own: zone and clock are changed only with the privilege to.
ClockCheckHost& SystemClockCheckHost();

// The check's body; returns 0.
int CheckClockAndTimeZone(ClockCheckHost& host, const std::string& timeServer, std::uint16_t port = kNtpPort);

// The time server: the install Setting.ini [Clock] TimeServer, by default a
// public pool.
std::string TimeServerSetting();

// Starts the check on a thread of its own that nobody waits for.
void StartClockAndTimeZoneCheck();

}  // namespace net
