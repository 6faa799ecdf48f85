// The faults a client must survive, each seen on the wire.
#include <string>

#include "ServerFixture.h"

namespace quoteserver::test {
namespace {

// Decodes the service's LZW bodies ("WMC15", codes most significant bit
// first, 256 end, 257 one bit wider, 258 a fresh dictionary), written from the
// format rather than from the encoder.
std::optional<Bytes> lzwDecode(const Bytes& in) {
  // The size test has to come first, or begin() + 5 could run past the end of a short body.
  if (in.size() < 5 || std::string(in.begin(), in.begin() + 5) != "WMC15") return std::nullopt;
  std::size_t bit = 5 * 8;
  auto read = [&](int width) -> std::optional<std::uint32_t> {
    // Checked before a bit is taken, so a code cut off by the end of the body is a failure and not
    // a short value.
    if (bit + static_cast<std::size_t>(width) > in.size() * 8) return std::nullopt;
    std::uint32_t v = 0;
    // The top bit of each byte comes first: at width 9 the bytes 80 00 give 1 0000 0000, which is
    // 256, the end code.
    for (int i = 0; i < width; ++i, ++bit) v = v << 1 | ((in[bit / 8] >> (7 - bit % 8)) & 1);
    return v;
  };
  std::vector<Bytes> dict;
  auto reset = [&] {
    // Slots 256 to 258 stay empty for the control codes, so the first learned string lands at 259
    // and dict.size() is the next free code.
    dict.assign(259, {});
    for (int c = 0; c < 256; ++c) dict[c] = {static_cast<std::uint8_t>(c)};
  };
  reset();
  int width = 9;
  Bytes out, prev;
  for (;;) {
    auto code = read(width);
    // Running out of bits before code 256 counts as a broken body, even if all codes so far were
    // good.
    if (!code) return std::nullopt;
    if (*code == 256) return out;
    // The width grows just when the stream says so; it is not worked out from the size of the
    // dictionary.
    if (*code == 257) {
      ++width;
      continue;
    }
    if (*code == 258) {
      reset();
      width = 9;
      // With no previous string, the first code after a reset adds nothing to the dictionary, the
      // same as at the start of the body.
      prev.clear();
      continue;
    }
    Bytes entry;
    if (*code < dict.size() && (*code < 256 || *code >= 259)) {
      entry = dict[*code];
    } else if (*code == dict.size() && !prev.empty()) {
      // The code may name the string that is about to be added, which must be the previous one
      // plus its own first byte. For "aaa" the codes are 97 and 259: 259 is not in the dictionary
      // yet, prev is "a", so the entry is "aa".
      entry = prev;
      entry.push_back(prev[0]);
    } else {
      return std::nullopt;
    }
    // Learned after the lookup and before prev changes: the previous string plus the first byte of
    // this one takes the next free code.
    if (!prev.empty()) {
      Bytes added = prev;
      added.push_back(entry[0]);
      dict.push_back(added);
    }
    out.insert(out.end(), entry.begin(), entry.end());
    prev = entry;
  }
}

std::unique_ptr<QuoteServer> withFaults(const std::string& script, std::int64_t startMs = kAfterCloseMs) {
  ServerOptions o = testOptions(startMs);
  std::string error;
  auto parsed = FaultScript::parse(script, &error);
  EXPECT_TRUE(parsed) << error;
  // The faults have to be in the options before startServer takes them.
  if (parsed) o.faults = *parsed;
  return startServer(o);
}

// Single-server login (packet 1), then a version query (202) and a client
// version report (53): the two replies are packets 2 and 3.
std::vector<WirePacket> twoReplies(QuoteServer& server, std::size_t expected) {
  WireClient info(server.infoPort());
  info.send(3, loginRequest64("demo", "demo"));
  auto login = info.read();
  EXPECT_TRUE(login && login->type == 3);
  // Both requests are sent before either reply is read. Waiting for the version reply first would
  // get nowhere when the script drops it or swaps it with the next one.
  info.send(202, Bytes(4, 0));
  Bytes version(72, 0);
  version[0] = '1';
  info.send(53, version);
  std::vector<WirePacket> out;
  while (out.size() < expected) {
    auto p = info.read();
    // A short result is handed back as it is, and the callers compare its size with what they
    // expected.
    if (!p) break;
    out.push_back(*p);
  }
  return out;
}

TEST(FaultWireTest, InformationRepliesDroppedMistypedSwappedOrEmpty) {
  // The number of types is also the number of packets to wait for, so drop-reply lists just the
  // one that still comes.
  struct Case {
    const char* script;
    std::vector<std::uint8_t> types;  // in arrival order
    std::vector<std::uint16_t> lengths;
  };
  const Case cases[] = {
      {"drop-reply at=2 port=info", {53}, {4}},            // the version reply never comes; the next one does
      {"wrong-type 18 at=2 port=info", {18, 53}, {4, 4}},  // a known type the request did not ask for
      {"wrong-type at=2 port=info", {250, 53}, {4, 4}},    // a type no dispatcher knows
      {"swap-replies at=2 port=info", {53, 202}, {4, 4}},  // out of order
      {"empty-reply at=2 port=info", {202, 53}, {0, 4}},   // a zero-length body
  };
  for (const Case& c : cases) {
    auto server = withFaults(c.script);
    const auto got = twoReplies(*server, c.types.size());
    ASSERT_EQ(got.size(), c.types.size()) << c.script;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].type, c.types[i]) << c.script;
      EXPECT_EQ(got[i].length, c.lengths[i]) << c.script;
      EXPECT_EQ(got[i].magic, '@');
    }
  }
}

TEST(FaultWireTest, ABodyThatDecompressesPastTheLimit) {
  auto server = withFaults("oversize-body at=2 port=info");
  const auto got = twoReplies(*server, 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, 202);
  EXPECT_EQ(got[0].compressed, 1);
  // The length in the header stays within 8192 although the body unpacks to more than 16384 bytes,
  // so a client that checks the header alone would not notice.
  EXPECT_LE(got[0].length, 8192);
  const auto plain = lzwDecode(got[0].body);
  ASSERT_TRUE(plain);
  EXPECT_GT(plain->size(), 16384u);
  // The next reply is plain and in its place, so the fault stays within one packet.
  EXPECT_EQ(got[1].type, 53);
  EXPECT_EQ(got[1].compressed, 0);
}

class PushFaultTest : public ::testing::Test {
 protected:
  // Logs in at the real-time port and subscribes one futures contract: packet 1
  // is the greeting, packet 2 the contract's full quote.
  void start(const std::string& script) {
    server_ = withFaults(script, kMorningMs);
    info_ = std::make_unique<WireClient>(server_->infoPort());
    login_ = loginBoth(*server_, *info_);
    ASSERT_EQ(login_.size(), 528u);
    live_ = std::make_unique<WireClient>(server_->realtimePort());
    Bytes g;
    put16(g, 8);
    put32(g, le32(login_, 518));
    putText(g, "demo", 16);
    g.resize(86, 0);
    live_->send(0x67, g);
    // Taken here so that a test's first read gets packet 2, the one the scripts aim at.
    ASSERT_TRUE(live_->read());  // the greeting
    // Market 2, code index 0, padded to the full 768 bytes of entries; the three counts follow.
    Bytes sub = {2, 0, 0};
    sub.resize(768, 0);
    put16(sub, 1);
    put16(sub, 1);
    put16(sub, 1);
    live_->send(100, sub);
  }
  // Members are destroyed in reverse order, so both clients go before the server they are
  // connected to.
  std::unique_ptr<QuoteServer> server_;
  std::unique_ptr<WireClient> info_, live_;
  Bytes login_;
};

TEST_F(PushFaultTest, APushBodyEndingInsideARecord) {
  start("ragged-push at=2 port=realtime");
  auto p = live_->read();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->type, 8);
  EXPECT_NE(p->length % 120, 0);
  // Records are 120 bytes long, so the last one is 7 bytes short; a single quote would arrive as
  // 113 bytes.
  EXPECT_EQ(p->length % 120, 113);
  // Later pushes are whole again.
  server_->clock().advance(60000);
  auto next = live_->read();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->length % 120, 0);
}

TEST_F(PushFaultTest, AKickNamingAnotherSessionLeavesTheConnectionUp) {
  start("kick 12345 at=2 port=realtime");
  auto kick = live_->read();
  ASSERT_TRUE(kick);
  ASSERT_EQ(kick->type, 52);
  ASSERT_EQ(kick->length, 148);
  EXPECT_EQ(le32(kick->body, 0), 12345u);
  // Makes sure the script's number is not by chance this client's own session, which would make it
  // an ordinary kick.
  EXPECT_NE(le32(login_, 518), 12345u);
  // The kick is put in front of packet 2 and does not replace it, so the quote still arrives.
  auto quote = live_->read();
  ASSERT_TRUE(quote);
  EXPECT_EQ(quote->type, 8);
  server_->clock().advance(60000);
  auto more = live_->read();
  ASSERT_TRUE(more);
  EXPECT_EQ(more->type, 8);
}

TEST_F(PushFaultTest, LzwAndZlibMixedOnOneConnection) {
  start("mixed-compression at=2 port=realtime");
  std::vector<std::string> kinds;
  while (kinds.size() < 3) {
    auto p = live_->read();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->compressed, 1);
    // 0x78 is the usual first byte of a zlib stream; an LZW body names itself in its first five
    // bytes.
    kinds.push_back(p->body[0] == 0x78 ? "zlib" : std::string(p->body.begin(), p->body.begin() + 5));
    if (p->body[0] != 0x78) {
      const auto plain = lzwDecode(p->body);
      ASSERT_TRUE(plain);
      EXPECT_EQ(plain->size() % 120, 0u);
    }
    // The first body is the full quote from the subscription; moving the clock on a minute brings
    // the next push for the loop to read.
    server_->clock().advance(60000);
  }
  // The fault starts with LZW at packet 2 and changes method with each push.
  EXPECT_EQ(kinds, (std::vector<std::string>{"WMC15", "zlib", "WMC15"}));
}

}  // namespace
}  // namespace quoteserver::test
