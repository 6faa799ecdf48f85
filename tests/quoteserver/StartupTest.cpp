#include "ServerFixture.h"

namespace quoteserver::test {
namespace {

// Kind 30: name[32], local size, local date, resume offset.
Bytes fileCheck(const std::string& name, std::uint32_t size, std::uint32_t date, std::uint32_t offset) {
  Bytes b;
  putText(b, name, 32);
  put32(b, size);
  put32(b, date);
  put32(b, offset);
  return b;
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerOptions o = testOptions();
    o.maxBody = 1024;  // small packets: files and blocks need several
    o.codeTableChunk = 4;
    server_ = startServer(o);
    info_ = std::make_unique<WireClient>(server_->infoPort());
    ASSERT_FALSE(loginBoth(*server_, *info_).empty());
  }
  std::unique_ptr<QuoteServer> server_;
  std::unique_ptr<WireClient> info_;
};

TEST_F(StartupTest, VersionAndClientVersionReport) {
  info_->send(202, Bytes(4, 0));
  auto v = info_->read();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->type, 202);
  EXPECT_EQ(v->body, (Bytes{1, 0, 0, 0}));
  Bytes report(72, 0);
  report[0] = '1';
  info_->send(53, report);
  auto r = info_->read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->type, 53);
}

TEST_F(StartupTest, FileCheckResumesUntilTheWholeFileThenReportsItCurrent) {
  const ServedFile* mk = server_->files().find("mkinfo.cfg");
  ASSERT_TRUE(mk);
  ASSERT_EQ(mk->data.size(), 8u * 1590);  // eight market records
  Bytes got;
  int requests = 0;
  while (got.size() < mk->data.size() && requests < 100) {
    info_->send(206, fileCheck("mkinfo.cfg", 0, 0, static_cast<std::uint32_t>(got.size())));
    ++requests;
    auto p = info_->read();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->type, 206);
    ASSERT_GT(p->length, 44);
    EXPECT_EQ(std::string(p->body.begin(), p->body.begin() + 10), "mkinfo.cfg");
    EXPECT_EQ(le32(p->body, 32), mk->data.size());
    EXPECT_EQ(le32(p->body, 36), mk->date);
    got.insert(got.end(), p->body.begin() + 44, p->body.end());
  }
  EXPECT_EQ(requests, 13);  // 980 bytes a packet
  EXPECT_EQ(got, mk->data);
  // The first record: market 0, type 1, name "上海证券", folder "SH", offset 8, two classes.
  EXPECT_EQ((Bytes{got.begin(), got.begin() + 10}), (Bytes{0, 1, 0xC9, 0xCF, 0xBA, 0xA3, 0xD6, 0xA4, 0xC8, 0xAF}));
  EXPECT_EQ(got[17], 'S');
  EXPECT_EQ(le16(got, 37), 8);
  EXPECT_EQ(le16(got, 41), 2);
  // The index class: flag 1, two sessions 570-690 and 780-900.
  EXPECT_EQ(got[43], 1);
  EXPECT_EQ(got[43 + 10], 2);
  EXPECT_EQ(le16(got, 43 + 11), 570);
  EXPECT_EQ(le16(got, 43 + 13), 780);
  EXPECT_EQ(le16(got, 43 + 19), 690);
  EXPECT_EQ(le16(got, 43 + 21), 900);

  info_->send(206, fileCheck("MKINFO.CFG", static_cast<std::uint32_t>(mk->data.size()), mk->date, 0));
  auto current = info_->read();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->type, 206);
  EXPECT_EQ(current->length, 44);

  info_->send(206, fileCheck("nosuch.ini", 0, 0, 0));
  auto missing = info_->read();
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->type, 2);
}

TEST_F(StartupTest, EveryReferenceFileIsServed) {
  for (const char* name :
       {"mkinfo.cfg", "systime.dat", "hldy.ini", "hldyex.ini", "forfur.ini", "forex.ini", "hs300w.ini"}) {
    info_->send(206, fileCheck(name, 0, 0, 0));
    auto p = info_->read();
    ASSERT_TRUE(p) << name;
    EXPECT_EQ(p->type, 206) << name;
    EXPECT_GT(p->length, 44) << name;
  }
  EXPECT_EQ(server_->files().find("systime.dat")->data.size(), 24872u);
}

TEST_F(StartupTest, BlockIndexThenBlockFilesSpanningPackets) {
  info_->send(110, Bytes(4, 0));
  auto index = info_->read();
  ASSERT_TRUE(index);
  ASSERT_EQ(index->type, 110);
  ASSERT_EQ((index->length - 4) % 26, 0);
  const std::size_t m = (index->length - 4u) / 26;
  ASSERT_EQ(m, 6u);
  // First record: kind 1, id 101, "上海板块".
  EXPECT_EQ(index->body[4], 1);
  EXPECT_EQ(le32(index->body, 5), 101u);
  EXPECT_EQ((Bytes{index->body.begin() + 9, index->body.begin() + 18}),
            (Bytes{0xC9, 0xCF, 0xBA, 0xA3, 0xB0, 0xE5, 0xBF, 0xE9, 0}));

  // The same stamp again: nothing to fetch.
  Bytes stamp(index->body.begin(), index->body.begin() + 4);
  info_->send(110, stamp);
  auto same = info_->read();
  ASSERT_TRUE(same);
  EXPECT_LE(same->length, 10);

  // Ask for every block; the reply is the files one after another.
  Bytes request;
  for (std::size_t i = 0; i < m; ++i) {
    request.push_back(index->body[4 + i * 26]);
    put32(request, le32(index->body, 5 + i * 26));
    put16(request, 0);
  }
  ServerOptions o = testOptions();
  o.maxBody = 64;  // the block files cannot fit one packet
  auto small = startServer(o);
  WireClient info(small->infoPort());
  ASSERT_FALSE(loginBoth(*small, info).empty());
  info.send(111, request);
  auto packets = info.readMessage();
  ASSERT_GT(packets.size(), 1u);
  Bytes all;
  for (const auto& p : packets) {
    EXPECT_EQ(p.type, 111);
    EXPECT_GT(p.length, 10);
    all.insert(all.end(), p.body.begin(), p.body.end());
  }
  // Walk the files: 7-byte head (kind, id, count), count members of 9 bytes.
  std::size_t at = 0;
  std::vector<std::uint32_t> ids;
  while (at + 7 <= all.size()) {
    ids.push_back(le32(all, at + 1));
    const std::size_t n = le16(all, at + 5);
    ASSERT_LE(at + 7 + n * 9, all.size());
    if (ids.back() == 101) {
      EXPECT_EQ(le16(all, at + 7), 1000);  // market 0 + 1000
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&all[at + 9])), "600000");
    }
    if (ids.back() == 401) {
      // A member the market no longer lists is left out of the count as well as the file.
      ASSERT_EQ(n, 2u);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&all[at + 9])), "IF2309");
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&all[at + 18])), "IC2309");
    }
    at += 7 + n * 9;
  }
  EXPECT_EQ(at, all.size());
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{101, 102, 201, 202, 301, 401}));
}

TEST_F(StartupTest, CodeTableInSeveralRequestsThenShortCodes) {
  // Market 0 has six instruments; four a reply.
  std::vector<Bytes> records;
  std::uint16_t start = 0;
  for (int round = 0; round < 5; ++round) {
    Bytes body = {0};
    put16(body, start);
    body.insert(body.end(), 4, 0);
    info_->send(51, body);
    auto p = info_->read();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->type, 51);
    EXPECT_EQ(p->body[0], 0);
    EXPECT_EQ(le16(p->body, 1), start);
    const std::uint16_t n = le16(p->body, 3);
    EXPECT_EQ(le16(p->body, 5), 6);
    ASSERT_EQ(p->length, 7 + 32 * n);
    for (std::uint16_t i = 0; i < n; ++i)
      records.emplace_back(p->body.begin() + 7 + 32 * i, p->body.begin() + 7 + 32 * (i + 1));
    start = static_cast<std::uint16_t>(start + n);
    if (start >= 6) break;
  }
  ASSERT_EQ(records.size(), 6u);
  // 浦发银行: market 0, class 1, "600000", GBK name, divisor 100, unit 100, 2 decimals, index 2.
  const Bytes want = {0,    1, '6', '0', '0', '0', '0', '0', 0, 0xC6, 0xD6, 0xB7, 0xA2, 0xD2, 0xF8, 0xD0,
                      0xD0, 0, 100, 0,   0,   0,   100, 0,   0, 0,    2,    0,    2,    0,    0,    0};
  EXPECT_EQ(records[2], want);

  // Short codes of the Zhengzhou market: "SR309" for "SR2309".
  info_->send(34, Bytes{3});
  auto shorts = info_->readMessage();
  ASSERT_EQ(shorts.size(), 1u);
  EXPECT_EQ(shorts[0].type, 34);
  EXPECT_EQ(shorts[0].body[0], 3);
  EXPECT_EQ((Bytes{shorts[0].body.begin() + 1, shorts[0].body.begin() + 15}),
            (Bytes{'S', 'R', '3', '0', '9', 0, 0, 'S', 'R', '2', '3', '0', '9', 0}));
  // A stock market has none.
  info_->send(34, Bytes{0});
  auto none = info_->read();
  ASSERT_TRUE(none);
  EXPECT_EQ(none->type, 2);
}

TEST_F(StartupTest, FinanceRecordsBehindANineByteHead) {
  Bytes body = {1};
  put16(body, 1);
  put32(body, 0);
  body.resize(98, 0);
  info_->send(14, body);
  auto packets = info_->readMessage();
  ASSERT_FALSE(packets.empty());
  EXPECT_EQ(packets[0].type, 14);
  EXPECT_EQ(le16(packets[0].body, 1), 1);
  ASSERT_EQ((packets[0].length - 9) % 34, 0);
  EXPECT_EQ((packets[0].length - 9) / 34, 4);  // four stocks, the index left out
  EXPECT_EQ(le16(packets[0].body, 9), 1);      // code index of the first stock
}

}  // namespace
}  // namespace quoteserver::test
