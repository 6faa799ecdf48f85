/*
 * Answers a client's requests for files, code tables, market data, news and texts once a login has
 * succeeded. onPacket() takes each packet: heartbeats are swallowed, other packets go to login()
 * until it succeeds and to reply() afterwards, which picks a handler by type. The handlers read
 * the fields in wire order, look up what is asked for, build a body or fixed-size records and let
 * the framer make packets of them. needs() reads the same requests to name their instruments, so
 * its offsets must match the handlers'. loggedIn_ and user_ carry the login over to later calls.
 */
#include "quoteserver/InfoHandler.h"

#include <algorithm>
#include <map>

#include "quoteserver/ByteReader.h"
#include "quoteserver/ByteWriter.h"
#include "quoteserver/GbkText.h"
#include "quoteserver/LoginInfo.h"
#include "quoteserver/PackedDate.h"
#include "quoteserver/WireRecords.h"

namespace quoteserver {
namespace {

// The size of the result counts GBK bytes, not characters, which is what the packet bodies need.
std::vector<std::uint8_t> gbkBytes(const std::string& utf8) {
  const std::string g = toGbk(utf8);
  return {g.begin(), g.end()};
}

// Head of the bar, tick and trend replies: byte, market, code, u32.
std::vector<std::uint8_t> head14(std::uint32_t first, std::uint32_t market, const std::string& code,
                                 std::uint32_t word) {
  ByteWriter w;
  w.u8(first).u8(market);
  WireRecords::code(w, code);
  w.u32(word);
  return w.take();
}

// The information-mine items of an instrument: for each item kind three
// entries whose texts follow one another in the kind's text file.
struct MineItem {
  std::string title;  // UTF-8
  std::string name;
  std::string text;  // GBK
};

// The kind goes into the item names only: kind 2 gives K2I1, K2I2 and K2I3. infoMineIndex() hands
// these names out and infoMineText() finds an item by them, so both must build the list from the
// same kind.
std::vector<MineItem> mineItems(const Instrument& inst, std::uint32_t kind) {
  static const char* const kTitles[] = {"公司概况", "财务分析", "股东研究"};
  std::vector<MineItem> items;
  for (int i = 0; i < 3; ++i) {
    MineItem m;
    m.title = std::string(kTitles[i]) + "（" + inst.name + "）";
    m.name = "K" + std::to_string(kind) + "I" + std::to_string(i + 1);
    // Converted here so that text.size() is the length in GBK bytes, from which infoMineIndex()
    // works out lengths and offsets.
    m.text = toGbk("【" + std::string(kTitles[i]) + "】\r\n" + inst.code + " " + inst.name +
                   "：本栏目资料仅供参考，不构成投资建议。\r\n");
    items.push_back(std::move(m));
  }
  return items;
}

}  // namespace

// False means the connection is to end, either because send() said so or because the login failed.
// A heartbeat is accepted before the login as well and gets no answer.
bool InfoHandler::onPacket(const Packet& request, Connection& conn) {
  if (request.header.type == 1) return true;  // heartbeat
  if (!loggedIn_) {
    bool ok = false;
    std::vector<Packet> answer = login(request, ok);
    // The fault overrides the result after login() has run, so a correct account is turned away
    // like a wrong one.
    if (conn.has(FaultKind::RefuseLogin)) {
      ok = false;
      answer = LoginDesk::refusal(LoginDesk::kRefused, LoginDesk::reason(LoginDesk::kRefused));
    }
    // The answer is queued before the failure is reported, so a refused client still gets the
    // reason. loggedIn_ changes only when send() has accepted the answer.
    if (!conn.send(answer)) return false;
    loggedIn_ = ok;
    return ok;
  }
  return conn.send(reply(request));
}

// Handles both logins, which share the name and password at the front. Type 207 must also bring a
// session issued earlier to that name, while type 3 checks the account alone and is issued a new
// session. ok stays false on each refusal path.
std::vector<Packet> InfoHandler::login(const Packet& request, bool& ok) {
  ok = false;
  ByteReader r(request.body);
  const std::string name = r.text(16);
  const std::string password = r.text(12);
  // Any other type before the login is refused without looking at the account.
  if (request.header.type != 3 && request.header.type != 207)
    return LoginDesk::refusal(LoginDesk::kRefused, "请先登录。");
  std::uint8_t code = 0;
  std::optional<Account> account = desk_.check(name, password, code);
  if (!account) return LoginDesk::refusal(code, LoginDesk::reason(code));
  if (request.header.type == 207) {
    r.skip(2 + 96 + 16);
    const std::uint32_t session = r.u32();
    // The session is checked together with the name, so a number issued to one user does not admit
    // another.
    if (!ctx_.sessions.check(session, name)) {
      ctx_.log("data login refused: user " + name + " (unknown session)");
      return LoginDesk::refusal(LoginDesk::kBadSession, LoginDesk::reason(LoginDesk::kBadSession));
    }
    ok = true;
    user_ = name;
    ctx_.log("data login: user " + name);
    ByteWriter w;
    w.bytes(ctx_.ipv4, 4);
    return MessageFramer().single(207, w.take());
  }
  // Single-server mode: this port is the address server too.
  const std::uint32_t session = ctx_.sessions.issue(name);
  ok = true;
  user_ = name;
  // The last two values are derived from the session: 0x12345678 gives 0x1234 from its upper half
  // and 0xEDCBA987 as its complement.
  ctx_.log("single-server login: user " + name);
  return MessageFramer().single(
      3, LoginInfo::build(*account, ctx_.ipv4, session, static_cast<std::uint16_t>(session >> 16), ~session));
}

// Where a request names its instrument: byte market and the code, after `skip` bytes;
// the finance table reads a whole stock market and a ranking its members.
std::vector<const Instrument*> InfoHandler::needs(const Packet& request) const {
  // Before the login no request is answered with data, so none needs an instrument.
  if (!loggedIn_) return {};
  // The skip is the number of bytes in front of the market byte: 1 where a variant or file type
  // leads the request, 0 where the market comes first. An unknown instrument gives an empty list,
  // not an error.
  auto named = [&](std::size_t skip) -> std::vector<const Instrument*> {
    ByteReader r(request.body, skip);
    const int market = static_cast<int>(r.u8());
    const std::string code = r.text(8);
    const Instrument* inst = ctx_.market.listing(market, code);
    return inst ? std::vector<const Instrument*>{inst} : std::vector<const Instrument*>{};
  };
  switch (request.header.type) {
    case 12:  // bars
    case 20:  // ticks
    case 10:  // trend
    case 31:  // trend of a day
      return named(1);
    case 11:  // recent ticks
      return named(0);
    case 18: {  // ex-rights: market, u32, code
      ByteReader r(request.body);
      const int market = static_cast<int>(r.u8());
      r.u32();
      const Instrument* inst = ctx_.market.listing(market, r.text(8));
      return inst ? std::vector<const Instrument*>{inst} : std::vector<const Instrument*>{};
    }
    case 14: {
      const int market = static_cast<int>(ByteReader(request.body, 1).u16());
      // The range is tested first, because the market number comes from the request and is used as
      // an index right after.
      if (market >= static_cast<int>(ctx_.market.markets().size()) || ctx_.market.markets()[market].type != 1)
        return {};
      std::vector<const Instrument*> out;
      for (const Instrument* inst : ctx_.market.instrumentsOf(market))
        if (!ctx_.market.isIndex(*inst)) out.push_back(inst);
      return out;
    }
    case 101:
      return rankingMembers(request);
    default:
      return {};
  }
}

// A request that cannot be served still gets an answer: a refusal with code 0 and the reason as
// its text.
std::vector<Packet> InfoHandler::nothing(const std::string& why) const { return LoginDesk::refusal(0, why); }

// Runs before the handler, so requests that end in nothing() are logged too. It reads the body
// with readers of its own and leaves the request as it was for the handler.
void InfoHandler::logRequest(const Packet& request) const {
  const auto named = [&](const std::string& kind, std::size_t skip) {
    ByteReader r(request.body, skip);
    r.u8();  // the market
    ctx_.log("request: " + kind + " " + r.text(8));
  };
  switch (request.header.type) {
    case 10:
      return named("trend", 1);
    case 31:
      return named("trend-day", 1);
    case 12:
      // The file type is the byte in front of the market, so the log tells the bar periods apart,
      // as in "bars-4".
      return named("bars-" + std::to_string(ByteReader(request.body).u8()), 1);
    case 20:
      return named("ticks", 1);
    case 11:
      return named("recent-ticks", 0);
    case 15: {  // an article: which one the reader opened; or a page of headlines
      ByteReader r(request.body);
      const std::uint32_t variant = r.u8();
      r.u8();  // the type
      if (variant == 2) {
        ctx_.log("request: news-text " + std::to_string(r.u32()));
      } else if (variant == 0) {
        // The direction flag is read in its own statement because it comes before the id on the
        // wire, and the id is read while the line is put together.
        const std::uint32_t older = r.u32();
        ctx_.log(std::string("request: headlines ") + (older != 0 ? "older" : "newer") + " " +
                 std::to_string(r.u32()));
      }
      return;
    }
    case 16: {  // a notice's text
      ByteReader r(request.body);
      // Only variant 1 asks for a text; the list of notices is logged by notices() when it is
      // sent.
      if (r.u8() != 1) return;
      const std::uint32_t exchange = r.u8();
      ctx_.log("request: notice-text " + std::to_string(exchange) + " " + r.text(16));
      return;
    }
    default:
      return;
  }
}

// Each request type maps to one handler. Those with a type of their own here must also appear in
// needs() if they read an instrument that has to be named beforehand.
std::vector<Packet> InfoHandler::reply(const Packet& request) {
  if (ctx_.options.logRequests) logRequest(request);
  switch (request.header.type) {
    case 202: {  // version query
      ByteWriter w;
      w.u32(ctx_.options.serverVersion);
      return ctx_.framer().single(202, w.take());
    }
    case 53: {  // client version report: acknowledged
      ByteWriter w;
      w.u32(0);
      return ctx_.framer().single(53, w.take());
    }
    case 206:
      return fileCheck(request);
    case 110:
      return blockIndex(request);
    case 111:
      return blockFiles(request);
    case 51:
      return codeTable(request);
    case 34:
      return shortCodes(request);
    case 14:
      return finance(request);
    case 12:
      return bars(request);
    case 20:
      return ticks(request);
    case 11:
      return recentTicks(request);
    case 10:
      return trend(request);
    case 31:
      return trendDay(request);
    case 18:
      return weights(request);
    case 15:
      return news(request);
    case 16:
      return notices(request);
    case 203:
    case 204:
      return messages(request.header.type, request);
    case 102:
      return brokerQueue(request);
    case 30:
      return passwordChange(request);
    case 101:
      return ranking(request);
    case 40:
      return infoMineIndex(request);
    case 41:
      return infoMineText(request);
    case 21:
      return f10Text(request);
    case 33:
      return advice(request);
    // An unknown type is answered with a text, and the connection stays open.
    default:
      return nothing("不支持的请求。");
  }
}

// Sends one piece of a file per request, starting at the offset asked for. The head repeats the
// name and gives the size and date of the served file, so the client can tell how much is still to
// come.
std::vector<Packet> InfoHandler::fileCheck(const Packet& request) {
  ByteReader r(request.body);
  const std::string name = r.text(32);
  const std::uint32_t localSize = r.u32();
  const std::uint32_t localDate = r.u32();
  const std::uint32_t offset = r.u32();
  const ServedFile* file = ctx_.files.find(name);
  if (!file) return nothing("文件不存在。");
  ByteWriter w;
  w.fixedGbk(name, 32).u32(static_cast<std::uint32_t>(file->data.size())).u32(file->date).u32(0);
  // Already current: the head alone, which leaves the client's file as it is.
  const bool current = offset == 0 && localSize == file->data.size() && localDate == file->date;
  if (!current && offset < file->data.size()) {
    // The 44 bytes are the head: a 32-byte name and three 4-byte words. With a body limit of 270 a
    // piece holds 226 bytes, so a 500-byte file takes offsets 0, 226 and 452, the last with 48
    // bytes. An offset at or past the end gets the head alone.
    const std::size_t n = std::min<std::size_t>(ctx_.framer().maxBody() - 44, file->data.size() - offset);
    w.bytes(file->data.data() + offset, n);
  }
  return ctx_.framer().single(206, w.take());
}

std::vector<Packet> InfoHandler::blockIndex(const Packet& request) {
  ByteReader r(request.body);
  const std::uint32_t stamp = r.u32();
  // A client whose stamp matches gets the four stamp bytes back and no index.
  if (stamp == ctx_.files.blockStamp()) {
    ByteWriter w;
    w.u32(stamp);
    return ctx_.framer().single(110, w.take());
  }
  return ctx_.framer().single(110, ctx_.files.blockIndex());
}

std::vector<Packet> InfoHandler::blockFiles(const Packet& request) {
  std::vector<std::uint8_t> all;
  // An entry is 7 bytes, of which one byte is skipped, the next four are the block's id and the
  // last two are not read. A cut entry at the end is ignored: a 20-byte body has two entries.
  for (std::size_t at = 0; at + 7 <= request.body.size(); at += 7) {
    ByteReader r(request.body, at);
    r.u8();
    const ServedBlock* b = ctx_.files.findBlock(r.u32());
    // Unknown ids are passed over, so the reply may hold fewer files than were asked for; only
    // when none is found does the request fail.
    if (b) all.insert(all.end(), b->file.begin(), b->file.end());
  }
  ctx_.log("block files asked: " + std::to_string(request.body.size() / 7));
  if (all.empty()) return nothing("板块文件不存在。");
  std::vector<Packet> packets = ctx_.framer().stream(111, all);
  return packets;
}

// Sends one page of a market's code table from the given start. The head holds the market, the
// start as asked, the number of records in this page and the size of the whole table.
std::vector<Packet> InfoHandler::codeTable(const Packet& request) {
  ByteReader r(request.body);
  const int market = static_cast<int>(r.u8());
  const std::size_t start = r.u16();
  const auto list = ctx_.market.instrumentsOf(market);
  if (list.empty()) return nothing("市场不存在。");
  // A page must fit one packet: 7 bytes of head, then 32 bytes a record. With a body limit of 270
  // that is 263 / 32 = 8 records, or fewer if the option sets a smaller page.
  const std::size_t chunk = std::min(ctx_.options.codeTableChunk, (ctx_.framer().maxBody() - 7) / 32);
  // A start past the end is pulled back to the end, which makes n 0, and the reply is a head
  // without records. Without this the subtraction below would wrap around.
  const std::size_t first = std::min(start, list.size());
  const std::size_t n = std::min(chunk, list.size() - first);
  ByteWriter w;
  w.u8(static_cast<std::uint32_t>(market)).u16(static_cast<std::uint32_t>(start)).u16(static_cast<std::uint32_t>(n));
  w.u16(static_cast<std::uint32_t>(list.size()));
  for (std::size_t i = first; i < first + n; ++i) WireRecords::name(w, *list[i]);
  return ctx_.framer().single(51, w.take());
}

std::vector<Packet> InfoHandler::shortCodes(const Packet& request) {
  ByteReader r(request.body);
  const int market = static_cast<int>(r.u8());
  const auto list = ctx_.market.instrumentsOf(market);
  ByteWriter recs;
  for (const Instrument* inst : list) {
    // Instruments without a short code have no record, so the position of a record says nothing
    // about the instrument's index.
    if (inst->shortCode.empty()) continue;
    recs.fixedGbk(inst->shortCode, 7).fixedGbk(inst->code, 7);
  }
  if (recs.size() == 0) return nothing("该市场没有合约代码。");
  // The numbers are the request type, the record size, the head size of the first packet and that
  // of later ones. The lambda must return just as many bytes as announced, here one in each
  // packet.
  return ctx_.framer().records(34, recs.data(), 14, 1, 1, [market](std::size_t, std::size_t, std::size_t) {
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>(market)};
  });
}

// Builds one 34-byte record for each instrument of a stock market that is not an index: a 2-byte
// index and eight floats.
std::vector<Packet> InfoHandler::finance(const Packet& request) {
  ByteReader r(request.body);
  r.u8();
  const int market = static_cast<int>(r.u16());
  const MarketDef* def =
      market < static_cast<int>(ctx_.market.markets().size()) ? &ctx_.market.markets()[market] : nullptr;
  if (!def || def->type != 1) return nothing("该市场没有财务数据。");
  ByteWriter recs;
  for (const Instrument* listed : ctx_.market.instrumentsOf(market)) {
    if (ctx_.market.isIndex(*listed)) continue;
    const Instrument* inst = &ctx_.market.prepare(*listed);
    // Prices are stored as whole numbers in units of 1/divisor, so 1234 with a divisor of 100 is
    // 12.34.
    const float price = static_cast<float>(inst->prevClose) / static_cast<float>(inst->divisor);
    recs.u16(inst->index);
    // The figures are made up from the price and the index, so they differ between instruments but
    // repeat from one request to the next while the previous close is the same. Index 3 gets 12000
    // + 900 = 12900 in the fourth float.
    recs.f32(price * 0.4f).f32(price / 15.0f).f32(price / 14.0f).f32(12000.0f + inst->index * 300.0f);
    recs.f32(500000.0f + inst->index * 1000.0f).f32(400000.0f + inst->index * 800.0f);
    recs.f32(900000.0f + inst->index * 5000.0f).f32(300000.0f + inst->index * 2000.0f);
  }
  const std::uint32_t packed = ctx_.clock.marketPacked(8);
  return ctx_.framer().records(14, recs.data(), 34, 9, 0,
                               [market, packed](std::size_t packet, std::size_t, std::size_t) {
                                 ByteWriter h;
                                 // Only the first packet has a head, of 1 + 2 + 4 + 2 = 9 bytes;
                                 // later packets go on with records at once, matching the sizes 9
                                 // and 0 passed above.
                                 if (packet == 0) h.u8(1).u16(static_cast<std::uint32_t>(market)).u32(packed).u16(0);
                                 return h.take();
                               });
}

std::vector<Packet> InfoHandler::bars(const Packet& request) {
  ByteReader r(request.body);
  const std::uint32_t fileType = r.u8();
  const std::uint32_t market = r.u8();
  const std::string code = r.text(8);
  r.u32();
  const std::uint32_t from = r.u32();
  const std::uint32_t before = r.u32();
  const Instrument* inst = ctx_.market.find(static_cast<int>(market), code);
  // Four file types are served; any other gets the same answer as an unknown instrument.
  if (!inst || (fileType != 1 && fileType != 4 && fileType != 7 && fileType != 8)) return nothing("没有数据。");
  ByteWriter recs;
  for (const Bar& b : ctx_.market.bars(*inst, static_cast<int>(fileType), ctx_.moment())) {
    // The two limits work differently: the lower one compares dates, so the whole first day is
    // sent whatever time the request gives, while the upper one compares the full time and
    // includes it. A limit of 0 is no limit.
    if (from != 0 && PackedDate::dateOf(b.time) < PackedDate::dateOf(from)) continue;
    if (before != 0 && b.time > before) continue;
    WireRecords::bar(recs, b);
  }
  if (recs.size() == 0) return nothing("没有数据。");
  return ctx_.framer().records(12, recs.data(), 40, 14, 14, [&](std::size_t, std::size_t, std::size_t) {
    return head14(fileType, market, code, 0);
  });
}

// Sends the ticks of today that the client lacks. The field first is the number it already holds,
// and it is repeated in the head so the client can place the records.
std::vector<Packet> InfoHandler::ticks(const Packet& request) {
  ByteReader r(request.body);
  r.u8();
  const std::uint32_t market = r.u8();
  const std::string code = r.text(8);
  const std::uint32_t first = r.u32();
  const Instrument* inst = ctx_.market.find(static_cast<int>(market), code);
  if (!inst) return nothing("没有数据。");
  const auto [begin, end] = ctx_.market.todayTicks(*inst, ctx_.moment());
  ByteWriter recs;
  // With 100 ticks today and first at 95, the last 5 are sent. If first reaches or passes the
  // count, the loop does not run and the reply says there is nothing new.
  for (std::size_t i = begin + first; i < end; ++i) WireRecords::tick(recs, inst->ticks[i]);
  if (recs.size() == 0) return nothing("没有新的成交。");
  return ctx_.framer().records(20, recs.data(), 20, 14, 14,
                               [&](std::size_t, std::size_t, std::size_t) { return head14(0, market, code, first); });
}

std::vector<Packet> InfoHandler::recentTicks(const Packet& request) {
  ByteReader r(request.body);
  const std::uint32_t market = r.u8();
  const std::string code = r.text(8);
  const std::uint32_t count = r.u32();
  const Instrument* inst = ctx_.market.find(static_cast<int>(market), code);
  if (!inst) return nothing("没有数据。");
  const auto [begin, end] = ctx_.market.todayTicks(*inst, ctx_.moment());
  // The count is capped at what today has: 50 asked with 12 ticks there sends all 12. Without the
  // cap the start would fall before today's first tick. The head still repeats the count as asked.
  const std::size_t from = end - std::min<std::size_t>(count, end - begin);
  ByteWriter recs;
  for (std::size_t i = from; i < end; ++i) WireRecords::tick(recs, inst->ticks[i]);
  if (recs.size() == 0) return nothing("没有新的成交。");
  return ctx_.framer().records(11, recs.data(), 20, 13, 13, [&](std::size_t, std::size_t, std::size_t) {
    ByteWriter h;
    h.u8(market);
    WireRecords::code(h, code);
    h.u32(count);
    return h.take();
  });
}

// Folds today's ticks into minute records and sends those from the client's last minute on. The
// loop has to run through the whole day even when few minutes are sent, because turnover and the
// outer and inner totals build up from the first tick.
std::vector<Packet> InfoHandler::trend(const Packet& request) {
  ByteReader r(request.body);
  const std::uint32_t variant = r.u8();
  const std::uint32_t market = r.u8();
  const std::string code = r.text(8);
  const std::uint32_t first = r.u32();
  const Instrument* inst = ctx_.market.find(static_cast<int>(market), code);
  if (!inst) return nothing("没有数据。");
  const bool index = ctx_.market.isIndexClass(*inst);
  // Both layouts begin with 12 bytes of price, volume and amount. An index adds three prices, two
  // counts and the lead, 20 bytes; the others add an 8-byte turnover, three prices and 8 zero
  // bytes, 28 bytes.
  const std::size_t size = index ? 32 : 40;
  // The client holds `first` minutes and writes the reply's first minute over
  // its last one (still growing when it was stored), so the reply starts there.
  const std::size_t from = first == 0 ? 0 : first - 1;
  const auto [begin, end] = ctx_.market.todayTicks(*inst, ctx_.moment());
  ByteWriter recs;
  std::size_t minuteNo = 0;
  double turnover = 0;
  float outer = 0, inner = 0;
  float lastVolume = 0;
  std::uint32_t open = 0, high = 0, low = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const Tick& t = inst->ticks[i];
    // The tick's volume is the day's running total, so the trade is the difference from the tick
    // before; a total that falls counts as no trade.
    const float traded = std::max(0.0f, t.volume - lastVolume);
    lastVolume = t.volume;
    turnover += static_cast<double>(t.price) * static_cast<double>(traded);
    if (t.direction == 0)
      outer += traded;
    else if (t.direction == 1)
      inner += traded;
    else {
      // A tick with neither direction is split evenly, so outer and inner together still add up to
      // the volume traded.
      outer += traded / 2;
      inner += traded / 2;
    }
    // Ticks of one minute share the same time word; a new word restarts open, high and low at that
    // tick's price.
    const bool startsMinute = i == begin || inst->ticks[i - 1].time != t.time;
    if (startsMinute) open = high = low = t.price;
    high = std::max(high, t.price);
    low = std::min(low, t.price);
    // Only the last tick of a minute writes a record, when the minute's high, low and totals are
    // complete.
    if (i + 1 < end && inst->ticks[i + 1].time == t.time) continue;
    // The minute is counted even when it is skipped, so minuteNo is its place in the day. The skip
    // comes after the sums above, so they include the minutes not sent.
    if (minuteNo++ < from) continue;
    recs.u32(t.price).f32(t.volume).f32(t.amount);
    if (index) {
      // Breadth and the unweighted leading index follow the minute's change.
      const auto change = static_cast<std::int64_t>(t.price) - static_cast<std::int64_t>(inst->prevClose);
      const std::int32_t lead =
          inst->prevClose == 0 ? 0
                               : static_cast<std::int32_t>(change * 11000 / static_cast<std::int64_t>(inst->prevClose));
      // With a previous close of 1000 and a price of 1010 the lead is 10 * 11000 / 1000 = 110,
      // which gives 511 rising and 489 falling. The clamp keeps both counts within 0-1000 on large
      // moves.
      const std::uint32_t rising = static_cast<std::uint32_t>(std::clamp<std::int64_t>(500 + lead / 10, 0, 1000));
      recs.u32(open).u32(high).u32(low).u16(rising).u16(1000 - rising).i32(lead);
    } else {
      recs.f64(turnover).u32(open).u32(high).u32(low).zeros(8);
    }
  }
  if (recs.size() == 0) return nothing("没有新的分时数据。");
  // The file head: outer and inner volume totals, then the open the client
  // falls back on before the live quote has one.
  const std::uint32_t dayOpen = begin < end ? inst->ticks[begin].price : 0;
  return ctx_.framer().records(10, recs.data(), size, 30, 14, [&](std::size_t packet, std::size_t, std::size_t) {
    std::vector<std::uint8_t> h = head14(variant, market, code, first);
    // The first head is 14 + 16 = 30 bytes and later ones 14, as passed above.
    if (packet == 0) {
      ByteWriter extra;
      extra.f32(outer).f32(inner).u32(dayOpen).u32(0);
      h.insert(h.end(), extra.data().begin(), extra.data().end());
    }
    return h;
  });
}

// Sends the minutes of one day, named by its date. Unlike trend() it sends the whole day, and its
// records hold what was traded within the minute, not running totals.
std::vector<Packet> InfoHandler::trendDay(const Packet& request) {
  ByteReader r(request.body);
  r.u8();
  const std::uint32_t market = r.u8();
  const std::string code = r.text(8);
  const std::uint32_t date = PackedDate::dateOf(r.u32());
  const Instrument* inst = ctx_.market.find(static_cast<int>(market), code);
  if (!inst) return nothing("没有数据。");
  const bool index = ctx_.market.isIndexClass(*inst);
  const std::size_t end = ctx_.market.visibleTicks(*inst, ctx_.moment());
  // The search ends at the ticks visible at the current moment, so asking for today shows no
  // minute from later on.
  const auto [dayBegin, dayEnd] = ctx_.market.dayTicks(*inst, date, end);
  // A past day's records hold what each minute traded (the client's trend
  // cache keeps them so); the ticks carry the day's running totals. Stock
  // markets difference their amount too; elsewhere that field is the open
  // interest, a level.
  const std::uint8_t type = ctx_.market.markets()[inst->market].type;
  const bool amountPerMinute = type == 1 || type == 6;
  float lastVolume = 0, lastAmount = 0;
  ByteWriter recs;
  for (std::size_t i = dayBegin; i < dayEnd; ++i) {
    const Tick& t = inst->ticks[i];
    // Earlier ticks of the minute are skipped before the last totals are touched, so the
    // differences below span from one minute's end to the next.
    if (i + 1 < dayEnd && inst->ticks[i + 1].time == t.time) continue;
    const float amount = amountPerMinute ? std::max(0.0f, t.amount - lastAmount) : t.amount;
    const float traded = std::max(0.0f, t.volume - lastVolume);
    // A minute without a trade goes as one: price 0, nothing traded.
    if (traded > 0) {
      recs.u32(t.price).f32(traded).f32(amount);
    } else {
      recs.u32(0).f32(0).f32(0);
    }
    lastVolume = t.volume;
    lastAmount = t.amount;
    if (index) {
      // Rising and falling counts, then the leading index change (its low 16 bits are kept).
      const auto change = static_cast<std::int64_t>(t.price) - static_cast<std::int64_t>(inst->prevClose);
      const std::int32_t lead =
          inst->prevClose == 0 ? 0
                               : static_cast<std::int32_t>(change * 11000 / static_cast<std::int64_t>(inst->prevClose));
      const std::uint32_t rising = static_cast<std::uint32_t>(std::clamp<std::int64_t>(500 + lead / 10, 0, 1000));
      // An index adds these 8 bytes even in a minute without a trade, since each record of the
      // reply must be 20 bytes long.
      recs.u16(rising).u16(1000 - rising).i32(lead);
    }
  }
  if (recs.size() == 0) return nothing("没有该日的分时数据。");
  return ctx_.framer().records(31, recs.data(), index ? 20 : 12, index ? 18 : 14, 14,
                               [&](std::size_t packet, std::size_t, std::size_t) {
                                 std::vector<std::uint8_t> h = head14(1, market, code, date);
                                 // The first packet of an index reply has four more zero bytes,
                                 // which makes the 18 passed above; other instruments have 14 in
                                 // all packets.
                                 if (packet == 0 && index) h.insert(h.end(), 4, 0);
                                 return h;
                               });
}

// Builds one 36-byte record for each ex-rights date of the instrument. An instrument without such
// dates gets the same answer as an unknown one.
std::vector<Packet> InfoHandler::weights(const Packet& request) {
  ByteReader r(request.body);
  const std::uint32_t market = r.u8();
  r.u32();
  const std::string code = r.text(8);
  const Instrument* inst = ctx_.market.find(static_cast<int>(market), code);
  if (!inst || inst->weightDates.empty()) return nothing("没有除权数据。");
  ByteWriter recs;
  for (std::size_t i = 0; i < inst->weightDates.size(); ++i) {
    // Date; bonus, rights and converted shares per 10 shares x 10000; rights
    // price and cash per 10 shares in price units; share capital in 10000s.
    const bool bonus = i == 0;
    recs.u32(inst->weightDates[i])
        .u32(bonus ? 20000 : 0)
        .u32(0)
        .u32(0)
        .u32(bonus ? 0 : 15 * inst->divisor / 10)
        .u32(bonus ? 10000 : 0)
        .u32(static_cast<std::uint32_t>(500000 + inst->index * 1000 + i * 20000))
        .u32(static_cast<std::uint32_t>(400000 + inst->index * 800 + i * 16000))
        .zeros(4);
  }
  return ctx_.framer().records(18, recs.data(), 36, 13, 13, [&](std::size_t, std::size_t, std::size_t) {
    // This head has the u32 before the code, unlike head14(), and follows the order of the
    // request.
    ByteWriter h;
    h.u8(market).u32(0);
    WireRecords::code(h, code);
    return h.take();
  });
}

// Serves two requests: variant 2 is the text of one article, any other is read as a page of
// headlines of a type.
std::vector<Packet> InfoHandler::news(const Packet& request) {
  ByteReader r(request.body);
  const std::uint32_t variant = r.u8();
  const std::uint32_t type = r.u8();
  if (variant == 2) {
    const NewsItem* item = ctx_.news.find(r.u32());
    if (!item) return nothing("新闻不存在。");
    // The first packet carries only the id (or nothing at all); the text
    // follows from the second.
    ByteWriter first;
    first.u8(2).u8(type);
    if (ctx_.options.bareNewsTextHead) {
      first.fixedText(item->title, 40);  // something else than the id
    } else {
      first.u32(item->id);
    }
    std::vector<std::vector<std::uint8_t>> bodies;
    bodies.push_back(first.take());
    const std::vector<std::uint8_t> text = gbkBytes(item->text);
    // Two bytes of each body repeat the variant and type. With a limit of 270 a piece holds 268
    // bytes, so a 600-byte text makes pieces of 268, 268 and 64 behind the first packet.
    const std::size_t room = ctx_.framer().maxBody() - 2;
    for (std::size_t at = 0; at < text.size(); at += room) {
      std::vector<std::uint8_t> body = {2, static_cast<std::uint8_t>(type)};
      // The cut is by bytes and may fall inside a two-byte character, so the text can be decoded
      // only after the pieces are joined.
      body.insert(body.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                  text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), at + room)));
      bodies.push_back(std::move(body));
    }
    return ctx_.framer().message(15, std::move(bodies));
  }
  const std::uint32_t older = r.u32();
  const std::uint32_t id = r.u32();
  const auto list = ctx_.news.headlines(static_cast<int>(type), id, older != 0, 20);
  // The option decides how the end of the list looks to the client: a refusal with a text, or a
  // headline reply without records.
  if (list.empty() && !ctx_.options.emptyHeadlineList) return nothing("没有更多的新闻。");
  ByteWriter recs;
  // A record is 1 + 1 + 4 + 4 + 80 = 90 bytes, the size given to the framer below.
  for (const NewsItem* n : list) recs.u8(0).u8(n->type).u32(n->id).u32(n->dateTimeWord).fixedText(n->title, 80);
  // The ids sent are logged beside the request, so a log shows which page answered it.
  if (ctx_.options.logRequests) {
    std::string ids;
    for (const NewsItem* n : list) ids += " " + std::to_string(n->id);
    ctx_.log("sent: headlines" + ids);
  }
  return ctx_.framer().records(15, recs.data(), 90, 2, 2, [type](std::size_t, std::size_t, std::size_t) {
    return std::vector<std::uint8_t>{0, static_cast<std::uint8_t>(type)};
  });
}

// Variant 1 sends the text of one notice, found by exchange and name; any other sends the
// exchange's list. Both replies start with the same two bytes, which repeat the request.
std::vector<Packet> InfoHandler::notices(const Packet& request) {
  ByteReader r(request.body);
  const std::uint32_t variant = r.u8();
  const std::uint32_t exchange = r.u8();
  auto head = [variant, exchange](std::size_t, std::size_t, std::size_t) {
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>(variant), static_cast<std::uint8_t>(exchange)};
  };
  if (variant == 1) {
    const ExchangeNotice* n = ctx_.news.notice(static_cast<int>(exchange), r.text(16));
    if (!n) return nothing("公告不存在。");
    // A record size of 1 lets the framer cut the text at any byte.
    return ctx_.framer().records(16, gbkBytes(n->text), 1, 2, 2, head);
  }
  const auto list = ctx_.news.notices(static_cast<int>(exchange));
  if (list.empty()) return nothing("没有公告。");
  ByteWriter recs;
  std::string names;
  for (const ExchangeNotice* n : list) {
    // The fields add up to 1 + 1 + 2 + 2 + 80 + 4 + 16 + 2 = 108 bytes. The name is what the
    // client must send back to get the text.
    recs.u8(0x01).u8(0).u16(0).u16(0).fixedText(n->title, 80).u32(n->dateTimeWord).fixedGbk(n->name, 16).zeros(2);
    names += " " + n->name;
  }
  if (ctx_.options.logRequests) ctx_.log("sent: notices " + std::to_string(exchange) + names);
  return ctx_.framer().records(16, recs.data(), 108, 2, 2, head);
}

// Serves types 203 and 204, which differ only in the text they send. The request's word is not
// used to choose anything; it is repeated at the head of each packet.
std::vector<Packet> InfoHandler::messages(std::uint8_t type, const Packet& request) {
  ByteReader r(request.body);
  const std::uint32_t value = r.u32();
  const std::string& text = type == 203 ? ctx_.news.systemMessages() : ctx_.news.instantMessages();
  return ctx_.framer().records(type, gbkBytes(text), 1, 4, 4, [value](std::size_t, std::size_t, std::size_t) {
    ByteWriter h;
    h.u32(value);
    return h.take();
  });
}

std::vector<Packet> InfoHandler::brokerQueue(const Packet& request) {
  ByteReader r(request.body);
  const std::uint32_t market = r.u8();
  const std::string code = r.text(8);
  const Instrument* inst = ctx_.market.listing(static_cast<int>(market), code);
  // The instrument is looked up first, so the market number from the request is used as an index
  // only once it has led to a listed instrument.
  if (!inst || ctx_.market.markets()[market].type != 6) return nothing("没有经纪队列。");
  ByteWriter w;
  w.u8(market);
  WireRecords::code(w, code);
  // The two counts must match the used slots below: 3 from slot 0 and 2 from slot 40.
  w.u16(3).u16(2);
  // All 80 slots are written, unused ones as zeros, so the body has a fixed size of 13 + 80 * 3 =
  // 253 bytes. Slot 41 holds 1000 + 41 * 7 = 1287.
  for (int i = 0; i < 80; ++i) {
    const bool used = (i < 3) || (i >= 40 && i < 42);
    w.u8(used ? 1 : 0).u16(used ? static_cast<std::uint32_t>(1000 + i * 7) : 0);
  }
  return ctx_.framer().single(102, w.take());
}

namespace {

// Server column back to the list's column, which fixes the record's size and values.
const std::map<std::uint32_t, int>& reportColumns() {
  static const std::map<std::uint32_t, int> kReportColumn = {
      {0, 2},   {1, 3},   {2, 4},   {3, 5},   {4, 6},   {5, 7},   {6, 8},   {14, 10}, {15, 11},
      {13, 12}, {16, 13}, {17, 14}, {19, 15}, {20, 16}, {21, 17}, {22, 18}, {23, 19}, {18, 20},
      {24, 21}, {25, 22}, {26, 23}, {7, 24},  {8, 25},  {9, 26},  {12, 27}, {10, 28}, {11, 29}};
  return kReportColumn;
}

}  // namespace

// Reads which instruments a ranking covers, either a block or a list in the request. needs() and
// ranking() both call it, so they work on the same members.
std::vector<const Instrument*> InfoHandler::rankingMembers(const Packet& request) const {
  ByteReader r(request.body);
  if (!reportColumns().count(r.u8())) return {};
  const bool byBlock = r.u32() == 1;
  // The meaning depends on the flag before it: a block id, or the number of entries that follow.
  const std::uint32_t n = r.u16();
  std::vector<const Instrument*> members;
  if (byBlock) {
    // Block ids: one per market, then one per class, market by market.
    const auto& markets = ctx_.market.markets();
    // With three markets, ids 0-2 are whole markets. If the first has 4 classes and the second 2,
    // ids 3-6 are the first market's classes and 7-8 the second's.
    std::uint32_t id = static_cast<std::uint32_t>(markets.size());
    for (const MarketDef& m : markets) {
      for (std::size_t c = 0; c < m.classes.size(); ++c, ++id) {
        // The id has to advance over the classes that do not match as well, so the loop goes on
        // counting past them.
        if (id != n) continue;
        for (const Instrument* inst : ctx_.market.instrumentsOf(m.number))
          if (inst->cls == c) members.push_back(inst);
      }
    }
    // An id below the number of markets cannot match a class above, so this never replaces members
    // already found.
    if (n < markets.size()) members = ctx_.market.instrumentsOf(static_cast<int>(n));
  } else {
    for (std::uint32_t i = 0; i < n; ++i) {
      const int market = static_cast<int>(r.u8());
      const int index = static_cast<int>(r.u16());
      // Entries that name no listed instrument are left out; the others keep the order of the
      // request.
      if (const Instrument* inst = ctx_.market.listingAt(market, index)) members.push_back(inst);
    }
  }
  return members;
}

// Sends the values a ranking is made from, in the order of the members; nothing is sorted here.
// The column decides how many values a record has and so its length.
std::vector<Packet> InfoHandler::ranking(const Packet& request) {
  const auto column = reportColumns().find(ByteReader(request.body).u8());
  if (column == reportColumns().end()) return nothing("不支持的排名。");
  const std::vector<const Instrument*> members = rankingMembers(request);
  if (members.empty()) return nothing("没有排名数据。");
  const int col = column->second;
  const bool three = col == 12;
  const bool two = col == 10 || col == 11 || col == 13 || col == 14 || col == 20 || col == 21 || col == 23;
  // Taken once, so that all records show the market at the same moment.
  const std::uint64_t moment = ctx_.moment();
  ByteWriter recs;
  auto record = [&](const Instrument& listed) {
    const Instrument& inst = ctx_.market.prepare(listed);
    const Quote q = ctx_.market.quoteAt(inst, moment);
    const float d = static_cast<float>(inst.divisor);
    // Market and index take 3 bytes. With three prices a record is 15 bytes, with two 11, and with
    // a volume and a zero byte 8.
    recs.u8(inst.market).u16(inst.index);
    if (three) {
      recs.f32(static_cast<float>(q.high) / d)
          .f32(static_cast<float>(q.low) / d)
          .f32(static_cast<float>(q.prevClose) / d);
    } else if (two) {
      recs.f32(static_cast<float>(q.last) / d).f32(static_cast<float>(q.prevClose) / d);
    } else {
      recs.f32(q.volume).u8(0);
    }
  };
  for (std::size_t i = 0; i < members.size(); ++i) {
    record(*members[i]);
    // With 5 members this column sends 6 records, the first member twice.
    if (col == 14 && i == 0) record(*members[0]);  // the extra record this column carries in second place
  }
  // Every packet leads with one byte; the records run on across packets.
  return ctx_.framer().records(101, recs.data(), 1, 1, 1,
                               [](std::size_t, std::size_t, std::size_t) { return std::vector<std::uint8_t>{0}; });
}

// Lists the items of one kind for an instrument, leaving out the first ones the client already
// holds.
std::vector<Packet> InfoHandler::infoMineIndex(const Packet& request) {
  ByteReader r(request.body);
  const std::uint32_t market = r.u8();
  const std::string code = r.text(8);
  const std::uint32_t kind = r.u8();
  const std::uint32_t skip = r.u32();  // records the client already holds
  const Instrument* inst = ctx_.market.listing(static_cast<int>(market), code);
  if (!inst) return nothing("没有资料。");
  const std::uint32_t date = PackedDate::yyyymmdd(ctx_.market.today());
  ByteWriter recs;
  std::int32_t offset = 0;
  const auto items = mineItems(*inst, kind);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::int32_t length = static_cast<std::int32_t>(items[i].text.size());
    // The offset grows below for skipped items too, since it counts from the start of the kind's
    // text. With lengths 60, 70 and 80 and one item skipped, the two records carry offsets 60 and
    // 130.
    if (i >= skip) {
      // Date, time, title, item name, text offset and length; the rest is zero.
      recs.zeros(3).u32(date).u32(static_cast<std::uint32_t>(90000 + i * 100));
      // With the 11 bytes before, the fields come to 11 + 64 + 80 + 4 + 4 + 93 = 256 bytes, the
      // record size below.
      recs.fixedText(items[i].title, 64).fixedGbk(items[i].name, 80).i32(offset).i32(length).zeros(93);
    }
    offset += length;
  }
  if (recs.size() == 0) return nothing("没有新的资料。");
  return ctx_.framer().records(40, recs.data(), 256, 14, 14, [&](std::size_t, std::size_t, std::size_t) {
    ByteWriter h;
    h.u8(market);
    WireRecords::code(h, code);
    h.u8(kind).u32(skip);
    return h.take();
  });
}

// Sends the text of one item, found by the name the index gave. The offset does not select
// anything, as each item has its own text; it is only repeated in the head.
std::vector<Packet> InfoHandler::infoMineText(const Packet& request) {
  ByteReader r(request.body);
  const std::uint32_t market = r.u8();
  const std::string code = r.text(8);
  const std::uint32_t kind = r.u8();
  const std::string name = r.text(80);
  const std::uint32_t offset = r.u32();
  const std::uint32_t length = r.u32();
  const Instrument* inst = ctx_.market.listing(static_cast<int>(market), code);
  if (!inst) return nothing("没有资料。");
  std::vector<std::uint8_t> text;
  for (const MineItem& m : mineItems(*inst, kind))
    if (m.name == name) text.assign(m.text.begin(), m.text.end());
  if (text.empty()) return nothing("没有资料。");
  // A length of 0 asks for the whole text, and one beyond its end is no error: it too gets all
  // there is.
  if (length != 0 && length < text.size()) text.resize(length);
  // The head repeats the whole request, 1 + 8 + 1 + 80 + 4 + 4 = 98 bytes, in each packet.
  return ctx_.framer().records(41, text, 1, 98, 98, [&](std::size_t, std::size_t, std::size_t) {
    ByteWriter h;
    h.u8(market);
    WireRecords::code(h, code);
    h.u8(kind).fixedGbk(name, 80).u32(offset).u32(length);
    return h.take();
  });
}

std::vector<Packet> InfoHandler::passwordChange(const Packet& request) {
  ByteReader r(request.body);
  const std::string name = r.text(16);
  const std::string current = r.text(12);
  const std::string next = r.text(12);
  // The name must be the one that logged in on this connection. It is tested first, so for another
  // name changePassword() is not called at all.
  if (name != user_ || !ctx_.accounts.changePassword(desk_.accountName(name), current, next))
    return LoginDesk::refusal(LoginDesk::kBadPassword, "原密码错误，密码未修改。");
  ctx_.log("password changed: user " + name);
  // The reply has no fields, but a packet without a body is one the client
  // ignores whole: one zero byte carries the news.
  return ctx_.framer().single(30, {0});
}

// F10 text of an instrument, asked for with the head its reply carries:
// byte market, u32, code. The text runs on across packets.
std::vector<Packet> InfoHandler::f10Text(const Packet& request) {
  ByteReader r(request.body);
  const std::uint32_t market = r.u8();
  const std::uint32_t word = r.u32();
  const std::string code = r.text(8);
  const Instrument* inst = ctx_.market.listing(static_cast<int>(market), code);
  if (!inst) return nothing("没有资料。");
  // The text is put together in UTF-8 and converted once at the end; what is cut into packets is
  // the GBK form.
  std::string utf8 = "【" + inst->name + "】" + inst->code + "\r\n";
  for (const char* section : {"公司概况", "经营分析", "财务摘要", "股本结构", "分红融资"})
    utf8 += std::string("\r\n〖") + section + "〗\r\n" + inst->name + "的" + section +
            "资料由测试行情服务生成，仅供界面与解析测试使用。\r\n";
  return ctx_.framer().records(21, gbkBytes(utf8), 1, 13, 13, [&](std::size_t, std::size_t, std::size_t) {
    ByteWriter h;
    h.u8(market).u32(word);
    WireRecords::code(h, code);
    return h.take();
  });
}

// Trading advice of an instrument, asked for with the head its reply carries:
// byte market, code. 108-byte records in ascending key order (the key is the
// packed minute the advice was given).
std::vector<Packet> InfoHandler::advice(const Packet& request) {
  ByteReader r(request.body);
  const std::uint32_t market = r.u8();
  const std::string code = r.text(8);
  const Instrument* inst = ctx_.market.listing(static_cast<int>(market), code);
  if (!inst) return nothing("没有操作建议。");
  static const char* const kTexts[] = {"逢低吸纳，注意风险。", "区间震荡，高抛低吸。", "持股观望，注意控制仓位。"};
  ByteWriter recs;
  std::uint32_t day = ctx_.market.today(static_cast<int>(market));
  std::vector<std::uint32_t> days;
  // The walk goes back in time and puts each day in front, which leaves the oldest first, as the
  // ascending keys require.
  for (int i = 0; i < 3; ++i, day = ctx_.market.previousTradingDay(day)) days.insert(days.begin(), day);
  for (std::size_t i = 0; i < days.size(); ++i) {
    // The hour goes in from bit 6 and the minute below it: 9 * 64 + 15 = 591 is added to the day
    // word, whose low bits must be clear for this.
    const std::uint32_t key = days[i] | (9u << 6) | 15u;  // 09:15 of the day
    // There must be as many texts as days, since both are read with the same index. The key and
    // the 104-byte text make up the 108 bytes.
    recs.u32(key).fixedText(inst->name + "：" + kTexts[i], 104);
  }
  return ctx_.framer().records(33, recs.data(), 108, 9, 9, [&](std::size_t, std::size_t, std::size_t) {
    ByteWriter h;
    h.u8(market);
    WireRecords::code(h, code);
    return h.take();
  });
}

}  // namespace quoteserver
