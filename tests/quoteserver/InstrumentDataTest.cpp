// Instrument data is made by builder threads while the event loop serves other
// requests, and kept within a budget without changing a byte of any reply.
#include <future>
#include <mutex>

#include "ServerFixture.h"

namespace quoteserver::test {
namespace {

Bytes barRequest(std::uint8_t fileType, std::uint8_t market, const std::string& code) {
  Bytes b = {fileType, market};
  putText(b, code, 8);
  b.resize(22, 0);
  return b;
}

Bytes bodies(const std::vector<WirePacket>& message) {
  Bytes out;
  for (const WirePacket& p : message) {
    out.push_back(p.type);
    out.insert(out.end(), p.body.begin(), p.body.end());
  }
  return out;
}

// Builders block in the hook until the test lets them go; the first to arrive says so.
struct BuildGate {
  std::promise<void> arrived;
  std::once_flag once;
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();

  std::function<void(const Instrument&)> hook() {
    return [this](const Instrument&) {
      std::call_once(once, [this] { arrived.set_value(); });
      opened.wait();
    };
  }
};

TEST(InstrumentDataTest, RequestsWaitingForDataDoNotHoldUpOthersAndKeepTheirOrder) {
  BuildGate gate;
  ServerOptions o = testOptions(kMorningMs);
  o.beforeInstrumentData = gate.hook();
  auto server = startServer(std::move(o));
  // Lets the builders go on every path out, before the server joins them.
  struct Opener {
    BuildGate& gate;
    ~Opener() {
      try {
        gate.open.set_value();
      } catch (const std::future_error&) {
      }
    }
  } opener{gate};
  WireClient slow(server->infoPort()), other(server->infoPort());
  ASSERT_EQ(loginBoth(*server, slow).size(), 528u);
  ASSERT_EQ(loginBoth(*server, other).size(), 528u);

  // Day bars and then the version on one connection; its bars wait for their data.
  slow.send(12, barRequest(8, 2, "CU2309"));
  slow.send(202, {});
  gate.arrived.get_future().wait();

  // A builder is held inside the making of that data: the loop answers the other connection.
  other.send(202, {});
  auto version = other.read();
  ASSERT_TRUE(version);
  EXPECT_EQ(version->type, 202);

  gate.open.set_value();
  // The waiting connection's replies come in the order asked.
  auto bars = slow.readMessage();
  ASSERT_FALSE(bars.empty());
  EXPECT_EQ(bars.front().type, 12);
  auto after = slow.read();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->type, 202);
}

TEST(InstrumentDataTest, DataDroppedForTheBudgetIsMadeAgainTheSame) {
  // One server keeps everything; the other may keep almost nothing, so each
  // instrument's data is dropped as soon as another's is made.
  ServerOptions roomy = testOptions(kMorningMs);
  ServerOptions tight = testOptions(kMorningMs);
  tight.instrumentDataBytes = 1;
  auto keeps = startServer(std::move(roomy));
  auto drops = startServer(std::move(tight));
  WireClient a(keeps->infoPort()), b(drops->infoPort());
  ASSERT_EQ(loginBoth(*keeps, a).size(), 528u);
  ASSERT_EQ(loginBoth(*drops, b).size(), 528u);

  const struct {
    std::uint8_t type, fileType, market;
    const char* code;
  } asks[] = {{12, 8, 2, "CU2309"}, {12, 1, 3, "SR2309"}, {12, 1, 2, "CU2309"}, {20, 0, 2, "CU2309"},
              {12, 8, 3, "SR2309"}, {12, 4, 1, "000001"}, {12, 8, 2, "CU2309"}};
  for (const auto& ask : asks) {
    const Bytes request = barRequest(ask.fileType, ask.market, ask.code);
    a.send(ask.type, request);
    b.send(ask.type, request);
    const Bytes kept = bodies(a.readMessage());
    ASSERT_FALSE(kept.empty()) << ask.code;
    EXPECT_EQ(bodies(b.readMessage()), kept) << ask.code << " type " << int{ask.type};
  }
  // What the tight one still holds is at most the last request's instrument.
  EXPECT_LT(drops->market().dataBytes(), keeps->market().dataBytes());
}

}  // namespace
}  // namespace quoteserver::test
