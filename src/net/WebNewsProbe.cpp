/*
 * Searches for a web-news host by asking the hosts of a network group in turn from a random start,
 * and stores the first that answers. The host list is both input and output: a fetch writes to the
 * same INI file the hosts are read from, so a group is read completely before its first fetch.
 * Fetching and the choice of start are hooks, which lets the search run without a network.
 */
#include "net/WebNewsProbe.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <random>
#include <vector>

#include "net/NetUtil.h"
#include "platform/clock/Clock.h"
#include "platform/profile/Profile.h"

namespace net {

namespace {

// The leading dots matter in these paths: the profile functions look for a bare file name in the
// Windows directory.
constexpr char kSettingFile[] = "..\\cfg\\Setting.ini";
constexpr char kServerFile[] = ".\\server.ini";
constexpr char kHostListFile[] = "..\\CFG\\webnews.ini";
constexpr char kHostListPage[] = "webnews.html";

// Keys run s1, s2 and so on up to the first missing or empty one; a list with s1, s2 and s4 gives
// two hosts.
std::vector<std::string> GroupHosts(int network) {
  const std::string section = "Group" + std::to_string(network);
  std::vector<std::string> values;
  for (int i = 1;; ++i) {
    char value[256] = {};
    GetPrivateProfileString(section.c_str(), ("s" + std::to_string(i)).c_str(), "", value, sizeof value, kHostListFile);
    if (value[0] == 0) break;
    values.emplace_back(value);
  }
  return values;
}

// "http://News.Example/x/" -> "news.example".
std::string HostOf(std::string value) {
  std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
  if (value.rfind("http://", 0) == 0) value.erase(0, 7);
  return value.substr(0, value.find('/'));
}

enum class GroupOutcome { kEmpty, kNoAnswer, kAnswered };

// Tries the group's hosts from a random start round.
GroupOutcome ProbeGroup(const WebNewsProbeHooks& hooks, int network) {
  const std::vector<std::string> values = GroupHosts(network);
  const int count = static_cast<int>(values.size());
  if (count == 0) return GroupOutcome::kEmpty;
  // Keeps the start in range even for a negative pick: with 5 hosts, -2 stays -2, becomes 3 after
  // adding 5, and remains 3.
  const int start = ((hooks.pickStart(count) % count) + count) % count;
  for (int i = 0; i < count; ++i) {
    const std::string host = HostOf(values[static_cast<std::size_t>((start + i) % count)]);
    if (host.empty() || hooks.fetch(host) != 1) continue;
    WritePrivateProfileString("News", "URL", host.c_str(), kSettingFile);
    return GroupOutcome::kAnswered;
  }
  return GroupOutcome::kNoAnswer;
}

}  // namespace

bool IsWebNewsHostList(const std::string& text) {
  // A NUL byte marks the download as something other than text.
  if (text.find('\0') != std::string::npos) return false;
  // At least one [GroupN] section whose first key s1 names a host.
  bool inGroup = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // For "[Group2]" the bracket is at 7, so six characters from 1 give "Group2".
      std::string name = line.substr(1, line.find(']') - 1);
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      // The length test demands at least one digit, as all_of is true for an empty range.
      inGroup = name.size() > 5 && name.rfind("group", 0) == 0 &&
                std::all_of(name.begin() + 5, name.end(), [](unsigned char c) { return std::isdigit(c); });
      continue;
    }
    if (inGroup && (line.rfind("s1=", 0) == 0 || line.rfind("S1=", 0) == 0) && line.size() > 3) return true;
  }
  return false;
}

WebNewsProbeHooks DefaultWebNewsProbeHooks() {
  WebNewsProbeHooks hooks;
  hooks.fetch = [](const std::string& host) {
    return HttpGetToFile(host, kHostListPage, kHostListFile, IsWebNewsHostList);
  };
  // Copies of the hook share one generator and so continue one sequence. The count must not be
  // zero; ProbeGroup returns before this for an empty group.
  hooks.pickStart = [generator = std::make_shared<std::minstd_rand>(GetTickCount())](int count) {
    return static_cast<int>((*generator)() % static_cast<unsigned>(count));
  };
  return hooks;
}

int ProbeWebNews(const WebNewsProbeHooks& hooks) {
  // Cleared first, so a search that finds nothing leaves no old address behind.
  WritePrivateProfileString("News", "URL", "", kSettingFile);
  const int index = static_cast<int>(GetPrivateProfileInt("RIGHT", "lastindex", 0, kServerFile));
  // Missing keys select entry 0 and network 1.
  const int network =
      static_cast<int>(GetPrivateProfileInt("RIGHT", ("Network" + std::to_string(index)).c_str(), 1, kServerFile));
  // A group without hosts means the list offers nothing for this network: stop there.
  if (ProbeGroup(hooks, network) != GroupOutcome::kNoAnswer) return 0;
  // Network 1 falls back to 2, every other network to 1. The outcome changes nothing in the return
  // value.
  ProbeGroup(hooks, network == 1 ? 2 : 1);
  return 0;
}

int ProbeWebNewsThread() { return ProbeWebNews(DefaultWebNewsProbeHooks()); }

}  // namespace net
