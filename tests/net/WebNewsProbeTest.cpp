#include "net/WebNewsProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "LoopbackResponders.h"
#include "NetTestSupport.h"
#include "platform/profile/Profile.h"

namespace {

const std::string kHostList =
    "[Group1]\r\ns1=http://A.example/news/\r\ns2=b.example\r\ns3=HTTP://c.example/x\r\n\r\n"
    "[Group2]\r\ns1=d.example\r\ns2=e.example\r\n";

std::string NewsUrl() {
  char value[256] = {};
  // The default ? tells a missing key from one written empty.
  GetPrivateProfileString("News", "URL", "?", value, sizeof value, "..\\cfg\\Setting.ini");
  return value;
}

class WebNewsProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.Write("cfg/Setting.ini", "[News]\r\nURL=stale.example\r\n");
    tree.Write("cfg/webnews.ini", kHostList);
  }
  // Records the hosts tried; those in `answering` answer.
  net::WebNewsProbeHooks Hooks(std::set<std::string> answering, std::vector<int> starts) {
    net::WebNewsProbeHooks hooks;
    hooks.fetch = [this, answering](const std::string& host) {
      tried.push_back(host);
      return answering.count(host) ? 1 : 0;
    };
    hooks.pickStart = [this, starts](int count) {
      counts.push_back(count);
      // The n-th call takes the n-th start, so a test gives one start for each group it expects to
      // be probed.
      return starts[counts.size() - 1];
    };
    return hooks;
  }

  NetTestTree tree;
  std::vector<std::string> tried;
  std::vector<int> counts;
};

TEST_F(WebNewsProbeTest, TriesFromTheRandomStartRoundTheGroup) {
  tree.Write("bin/server.ini", "[RIGHT]\r\nlastindex=0\r\n");  // network type 1 by default
  // Start 1 of 3 gives the indexes 1, 2, 0.
  net::ProbeWebNews(Hooks({"a.example"}, {1}));
  EXPECT_EQ(tried, (std::vector<std::string>{"b.example", "c.example", "a.example"}));
  EXPECT_EQ(counts, std::vector<int>{3});
  EXPECT_EQ(NewsUrl(), "a.example");
}

TEST_F(WebNewsProbeTest, FallsBackToTheOtherGroup) {
  tree.Write("bin/server.ini", "[RIGHT]\r\nlastindex=2\r\nNetwork2=2\r\n");
  // Network2=2 puts Group2 first: start 1 of 2 tries e then d, and Group1 then starts at index 2,
  // which is c.
  net::ProbeWebNews(Hooks({"c.example"}, {1, 2}));
  EXPECT_EQ(tried, (std::vector<std::string>{"e.example", "d.example", "c.example"}));
  EXPECT_EQ(counts, (std::vector<int>{2, 3}));
  EXPECT_EQ(NewsUrl(), "c.example");
}

TEST_F(WebNewsProbeTest, NobodyAnswersLeavesTheUrlEmpty) {
  net::ProbeWebNews(Hooks({}, {0, 0}));
  EXPECT_EQ(tried.size(), 5u);
  EXPECT_EQ(NewsUrl(), "");
}

TEST_F(WebNewsProbeTest, AGroupWithoutHostsEndsTheProbe) {
  // The list has no Group3. Although a.example would answer, Group1 is not tried instead.
  tree.Write("bin/server.ini", "[RIGHT]\r\nlastindex=0\r\nNetwork0=3\r\n");
  net::ProbeWebNews(Hooks({"a.example"}, {0}));
  EXPECT_TRUE(tried.empty());
  EXPECT_EQ(NewsUrl(), "");
}

TEST(WebNewsHostList, Recognised) {
  EXPECT_TRUE(net::IsWebNewsHostList(kHostList));
  EXPECT_TRUE(net::IsWebNewsHostList("; list\n[group7]\ns1=x\n"));
  EXPECT_FALSE(net::IsWebNewsHostList("<html><body>Sign in to the hotel network</body></html>"));
  EXPECT_FALSE(net::IsWebNewsHostList("[Group1]\r\ns1=\r\n"));
  EXPECT_FALSE(net::IsWebNewsHostList("[Other]\r\ns1=x\r\n"));
  // The length 15 keeps the trailing zero byte in the string; without it this would be a valid
  // list.
  EXPECT_FALSE(net::IsWebNewsHostList(std::string("[Group1]\ns1=x\n\0", 15)));
  EXPECT_FALSE(net::IsWebNewsHostList(""));
}

// The real download against a loopback server: a host list replaces the
// file, anything else leaves it as it was though the host still answered.
TEST_F(WebNewsProbeTest, DownloadReplacesTheListOnlyWithAList) {
  unsetenv("http_proxy");
  const std::string fresh = "[Group1]\r\ns1=f.example\r\n";
  for (const std::string& body : {std::string("<html>portal</html>"), fresh}) {
    SCOPED_TRACE(body);
    loopback::HttpResponder server(
        {"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body});
    tree.Write("cfg/webnews.ini", "[Group1]\r\ns1=http://" + server.hostPort() + "/\r\n");
    tree.Write("bin/server.ini", "");
    const std::string before = tree.Read("cfg/webnews.ini");
    net::WebNewsProbeHooks hooks = net::DefaultWebNewsProbeHooks();
    net::ProbeWebNews(hooks);
    EXPECT_EQ(NewsUrl(), server.hostPort());
    ASSERT_EQ(server.requests().size(), 1u);
    // rfind from position 0 can match at the start only.
    EXPECT_EQ(server.requests()[0].rfind("GET /webnews.html HTTP/1.0\r\n", 0), 0u);
    EXPECT_EQ(tree.Read("cfg/webnews.ini"), body == fresh ? fresh : before);
  }
}

}  // namespace
