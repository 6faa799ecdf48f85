// Finds a reachable web-news host for the web news view and refreshes the
// list of such hosts, started at each connect click of the login dialog on a
// thread of its own. Writes only INI values and the host list.
#pragma once

#include <functional>
#include <string>

namespace net {

struct WebNewsProbeHooks {
  // Fetches the host list from host into the list file; 1 when the host answered.
  std::function<int(const std::string& host)> fetch;
  // The first key to try among count (0-based).
  std::function<int(int count)> pickStart;
};

// The host list's download: kept only when it reads as a list of groups of hosts.
bool IsWebNewsHostList(const std::string& text);

// The production hooks: HttpGetToFile into "..\cfg\webnews.ini" with the list
// check, and a start drawn from a generator seeded with the tick count.
WebNewsProbeHooks DefaultWebNewsProbeHooks();

// Tries the hosts of the selected server's network group from a random start,
// then those of the other group; the first that answers becomes
// "..\cfg\Setting.ini" [News] URL. Returns 0.
int ProbeWebNews(const WebNewsProbeHooks& hooks);
int ProbeWebNewsThread();

}  // namespace net
