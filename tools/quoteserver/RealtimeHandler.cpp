#include "quoteserver/RealtimeHandler.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "quoteserver/ByteReader.h"
#include "quoteserver/ByteWriter.h"
#include "quoteserver/LzwEncoder.h"
#include "quoteserver/WireRecords.h"

namespace quoteserver {

RealtimeHandler::RealtimeHandler(const ServerContext& ctx) : ctx_(ctx) {}

// What a client watches stays made: it is read at every push.
RealtimeHandler::~RealtimeHandler() { ctx_.market.pin(idleNeeds(), -1); }

std::vector<std::uint8_t> RealtimeHandler::kickRecord() const {
  ByteWriter w;
  w.u32(session_).zeros(16).fixedText("您的账号已在其他地方登录，本连接被断开。", 128);
  return w.take();
}

bool RealtimeHandler::onPacket(const Packet& request, Connection& conn) {
  switch (request.header.type) {
    case 1:  // heartbeat
      return true;
    case 0x67: {  // 'g': live login
      ByteReader r(request.body);
      r.u16();
      const std::uint32_t session = r.u32();
      const std::string name = r.text(16);
      if (!ctx_.sessions.known(session)) {
        ctx_.log("real-time login refused: user " + name + " (unknown session)");
        return false;
      }
      loggedIn_ = true;
      user_ = name;
      session_ = session;
      conn.setKickBody([this] { return kickRecord(); });
      ctx_.log("real-time login: user " + name);
      return true;
    }
    case 100: {  // subscription
      if (!loggedIn_) return false;
      std::size_t fresh = 0;
      const std::vector<const Instrument*> listed = subscribed(request, fresh);
      if (ctx_.options.logRequests) {
        logSubscription(listed);
        logSubscriptionKeys(request);
      }
      std::vector<Entry> next;
      for (std::size_t i = 0; i < listed.size(); ++i) {
        Entry e;
        e.inst = listed[i] ? &ctx_.market.prepare(*listed[i]) : nullptr;
        if (!e.inst) continue;
        // Entries kept from the last list keep what they were sent; new ones get a full quote now.
        if (i >= fresh) {
          for (const Entry& old : entries_)
            if (old.inst == e.inst) e.sentTicks = old.sentTicks;
        }
        next.push_back(e);
      }
      ctx_.market.pin(idleNeeds(), -1);
      entries_ = std::move(next);
      ctx_.market.pin(idleNeeds(), 1);
      const std::uint64_t moment = ctx_.moment();
      ByteWriter recs;
      const int markets = static_cast<int>(ctx_.market.markets().size());
      for (Entry& e : entries_) {
        if (e.sentTicks != static_cast<std::size_t>(-1)) continue;
        // A new entry gets the day's static block, its full quote and, for stocks, the day's advice.
        const Quote q = ctx_.market.quoteAt(*e.inst, moment);
        WireRecords::quotePatch(recs, markets, *e.inst, q);
        WireRecords::fullQuote(recs, *e.inst, q);
        // Not in market 0: an advice there with an empty +108 would read as a server clock.
        if (e.inst->market != 0 && ctx_.market.markets()[e.inst->market].type == 1 && !ctx_.market.isIndex(*e.inst))
          WireRecords::advice(recs, *e.inst, ctx_.market.today(), "持股观望，注意控制仓位。");
        e.sentTicks = q.tickCount;
      }
      return pushRecords(conn, recs.data());
    }
    default:
      return true;
  }
}

// The list's entries in order, unknown keys as null, and how many lead as new.
std::vector<const Instrument*> RealtimeHandler::subscribed(const Packet& request, std::size_t& fresh) const {
  ByteReader r(request.body);
  std::vector<std::pair<int, int>> keys;
  for (int i = 0; i < 256; ++i) {
    const int market = static_cast<int>(r.u8());
    const int index = static_cast<int>(r.u16());
    keys.emplace_back(market, index);
  }
  const std::size_t count = std::min<std::size_t>(r.u16(), 256);
  fresh = std::min<std::size_t>(r.u16(), count);
  std::vector<const Instrument*> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(ctx_.market.listingAt(keys[i].first, keys[i].second));
  return out;
}

std::vector<const Instrument*> RealtimeHandler::needs(const Packet& request) const {
  if (request.header.type != 100 || !loggedIn_) return {};
  std::size_t fresh = 0;
  std::vector<const Instrument*> out = subscribed(request, fresh);
  out.erase(std::remove(out.begin(), out.end(), nullptr), out.end());
  return out;
}

std::vector<const Instrument*> RealtimeHandler::idleNeeds() const {
  std::vector<const Instrument*> out;
  out.reserve(entries_.size());
  for (const Entry& e : entries_) out.push_back(e.inst);
  return out;
}

bool RealtimeHandler::onIdle(Connection& conn) {
  if (!loggedIn_) return true;
  ByteWriter recs;
  // One reading of the clock for the whole turn: the clock record and the
  // quotes after it must tell the same time.
  const std::int64_t now = ctx_.clock.nowMs();
  const int minute = ServerClock::utcMinuteOfDayAt(now);
  if (minute != lastClockMinute_) {
    lastClockMinute_ = minute;
    WireRecords::serverClock(recs, minute);
  }
  if (!greeted_) {
    // After the login: the newest headline as a flash and the notice that messages wait.
    greeted_ = true;
    const int markets = static_cast<int>(ctx_.market.markets().size());
    if (!ctx_.news.news().empty()) {
      const NewsItem& n = ctx_.news.news().back();
      WireRecords::newsFlash(recs, markets, n.type, n.id, ServerClock::marketPackedAt(now, 8), n.title);
    }
    WireRecords::messageNotice(recs, markets);
  }
  if (ctx_.clock.simulated() || now - lastPushMs_ >= ctx_.options.pushIntervalMs) {
    lastPushMs_ = now;
    const std::uint64_t moment = ServerContext::momentAt(now);
    QuoteControl* control = ctx_.options.quoteControl.get();
    if (control != nullptr)
      for (const std::string& bad : control->poll()) ctx_.log("quote control: bad line: " + bad);
    for (Entry& e : entries_) {
      Quote q = ctx_.market.quoteAt(*e.inst, moment);
      if (q.tickCount == e.sentTicks) continue;
      if (control != nullptr) control->shape(*e.inst, q);
      if (ctx_.options.partialUpdates) {
        WireRecords::partialUpdate(recs, static_cast<int>(ctx_.market.markets().size()), *e.inst, q);
      } else {
        WireRecords::fullQuote(recs, *e.inst, q);
      }
      e.sentTicks = q.tickCount;
      logQuote(*e.inst, q);
    }
  }
  return pushRecords(conn, recs.data());
}

void RealtimeHandler::logSubscription(const std::vector<const Instrument*>& listed) const {
  std::string line = "subscription:";
  for (const Instrument* inst : listed)
    if (inst) line += " " + inst->code;
  ctx_.log(line);
}

// "subscription market:index ..." in the list's order, so a benchmark can
// watch what a terminal watches.
void RealtimeHandler::logSubscriptionKeys(const Packet& request) const {
  ByteReader r(request.body);
  std::vector<std::pair<int, int>> keys;
  for (int i = 0; i < 256; ++i) {
    const int market = static_cast<int>(r.u8());
    keys.emplace_back(market, static_cast<int>(r.u16()));
  }
  const std::size_t count = std::min<std::size_t>(r.u16(), 256);
  std::string line = "subscription";
  for (std::size_t i = 0; i < count; ++i)
    line += " " + std::to_string(keys[i].first) + ":" + std::to_string(keys[i].second);
  ctx_.log(line);
}

void RealtimeHandler::logQuote(const Instrument& inst, const Quote& q) const {
  const auto& logged = ctx_.options.loggedQuotes;
  if (std::find(logged.begin(), logged.end(), inst.code) == logged.end()) return;
  // The last price first (what the alarm walk reads), then the first bid and
  // ask: an order at a price word is checked against the quote it was priced on.
  char line[96];
  const double d = inst.divisor;
  std::snprintf(line, sizeof line, "%.*f bid %.*f ask %.*f", inst.decimals, q.last / d, inst.decimals, q.bid[0] / d,
                inst.decimals, q.ask[0] / d);
  ctx_.log("quote: " + inst.code + " " + line);
}

bool RealtimeHandler::pushRecords(Connection& conn, const std::vector<std::uint8_t>& records) {
  if (records.empty()) return true;
  return conn.send(frame(conn, records));
}

namespace {

std::vector<std::uint8_t> lzw(const std::vector<std::uint8_t>& body) { return LzwEncoder().encode(body); }

std::vector<std::uint8_t> deflate(const std::vector<std::uint8_t>& body) {
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  std::vector<std::uint8_t> packed(size);
  if (compress(packed.data(), &size, body.data(), static_cast<uLong>(body.size())) != Z_OK) return {};
  packed.resize(size);
  return packed;
}

}  // namespace

std::vector<Packet> RealtimeHandler::frame(const Connection& conn, const std::vector<std::uint8_t>& records) const {
  // Each packet of type 8 is a message of its own, whole records only, and at
  // least one a packet whatever the body limit.
  std::vector<Packet> out;
  const std::size_t per = std::max<std::size_t>(1, ctx_.options.maxBody / WireRecords::kPushSize);
  const Fault* mixed = conn.find(FaultKind::MixedCompression);
  for (std::size_t at = 0; at < records.size(); at += per * WireRecords::kPushSize) {
    const int number = conn.packetsSent() + 1 + static_cast<int>(out.size());
    const std::size_t n = std::min(per * WireRecords::kPushSize, records.size() - at);
    Packet p;
    p.header.type = 8;
    p.body.assign(records.begin() + static_cast<std::ptrdiff_t>(at),
                  records.begin() + static_cast<std::ptrdiff_t>(at + n));
    if (conn.due(FaultKind::RaggedPush, number)) p.body.resize(p.body.size() - 7);
    PushCompression how = ctx_.options.pushCompression;
    if (mixed && number >= mixed->atPacket)
      how = (number - mixed->atPacket) % 2 == 0 ? PushCompression::Lzw : PushCompression::Zlib;
    if (how != PushCompression::None) {
      std::vector<std::uint8_t> packed = how == PushCompression::Lzw ? lzw(p.body) : deflate(p.body);
      if (!packed.empty() && packed.size() <= PacketHeader::kMaxBody) {
        p.body = std::move(packed);
        p.header.compressed = 1;
      }
    }
    p.header.length = static_cast<std::uint16_t>(p.body.size());
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace quoteserver
