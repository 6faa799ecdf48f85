// Writes the "real-" seeds of the fuzz targets (fuzz/README.md, Seeds): the
// terminal's own client code talks to the test quote service in-process
// through a recording relay and what the service sent is cut into each
// target's input form; the stand-in broker's events are caught as the main
// window receives them; the program's own writers write the files the file
// targets read. Run by fuzz/make_seeds.sh; the one argument is the folder the
// seeds go to, a folder per target.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "FuzzInstall.h"
#include "FuzzMarkets.h"
#include "FuzzPeer.h"
#include "MarketFixtures.h"
#include "SeedRelay.h"
#include "TradeBridgeTesting.h"
#include "TradeFuzzHarness.h"
#include "app/keys/HotKeyEntry.h"
#include "app/pagebar/PageTable.h"
#include "core/EArray.h"
#include "core/MemAlloc.h"
#include "formula/IndexFiles.h"
#include "formula/IndexParamValues.h"
#include "formula/IndexTextSource.h"
#include "formula/VxIndex.h"
#include "formula/VxIndexManager.h"
#include "kline/DrawLine.h"
#include "kline/LineRecords.h"
#include "kline/RefLineFile.h"
#include "market/PackedDate.h"
#include "market/TDataIO.h"
#include "market/TNewsIndex.h"
#include "market/UtilSettings.h"
#include "net/InfoLogin.h"
#include "net/InfoReplies.h"
#include "net/InfoRequestService.h"
#include "net/LoginState.h"
#include "net/NetUtil.h"
#include "net/RequestQueue.h"
#include "net/StartupSync.h"
#include "net/TNormalClnt.h"
#include "net/TRealDataClnt.h"
#include "pages/PagePaths.h"
#include "platform/files/Library.h"
#include "platform/files/SaveFile.h"
#include "platform/security/DataProtection.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/Window.h"
#include "quotes/AlarmFile.h"
#include "quoteserver/ProxyStandIn.h"
#include "quoteserver/QuoteServer.h"
#include "trade/ConditionOrderFile.h"
#include "trade/ConditionOrders.h"
#include "trade/OpeningOrders.h"
#include "trade/StopOrder.h"
#include "trade/TradeBridgeApi.h"
#include "trade/TradeContracts.h"
#include "trade/TradeFiles.h"
#include "trade/TradeRecords.h"
#include "trade/TraderDll.h"
#include "tradelinkpeer/TradeLinkPeer.h"
#include "tradeui/reports/SettleCache.h"

namespace {

using quoteserver::QuoteServer;
using quoteserver::ServerOptions;

std::string gCorpus;  // absolute: the client code runs in the install tree's bin/
int gWritten = 0;

void Put(const std::string& target, const std::string& name, const std::string& bytes) {
  const std::string folder = gCorpus + "/" + target;
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/" + name, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
  ++gWritten;
}

std::string U16(std::size_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string Part(const std::string& bytes) { return U16(bytes.size()) + bytes; }

// A packet in the fuzz targets' reply form: [type][count][index][length u16][body].
std::string Reply(const seeds::Packet& p) {
  return std::string{static_cast<char>(p.type), static_cast<char>(p.count), static_cast<char>(p.index)} +
         U16(p.body.size()) + p.body;
}
std::string Replies(const std::vector<seeds::Packet>& packets, std::size_t most = 256) {
  std::string out;
  for (std::size_t i = 0; i < packets.size() && i < most; ++i) out += Reply(packets[i]);
  return out;
}

void Write(const std::string& path, const std::string& text) { platform::SaveFileContents(path, text); }

// The service with two relays in front (address and information ports) and
// the install's settings pointing at them.
struct Service {
  std::unique_ptr<QuoteServer> server;
  std::unique_ptr<seeds::Relay> address, info, realtime;

  explicit Service(ServerOptions o) {
    o.simulatedStartMs = (1797206400LL + 2 * 3600 + 30) * 1000;  // a trading morning
    server = std::make_unique<QuoteServer>(std::move(o));
    std::string error;
    if (!server->start(&error)) {
      std::fprintf(stderr, "quote service: %s\n", error.c_str());
      std::exit(1);
    }
    address = std::make_unique<seeds::Relay>(server->addressPort());
    info = std::make_unique<seeds::Relay>(server->infoPort());
    realtime = std::make_unique<seeds::Relay>(server->realtimePort());
  }
  ~Service() {
    address.reset();
    info.reset();
    realtime.reset();
    server->stop();
  }
  void Settings(const fixtures::TempInstallTree& tree, const std::string& user, const std::string& password,
                const std::string& extra = "", const std::string& proxy = "") const {
    Write(tree.path("bin/server.ini"), "[Server]\r\nAddress=127.0.0.1\r\nPort=" + std::to_string(address->Port()) +
                                           "\r\nPort1=" + std::to_string(info->Port()) +
                                           "\r\nPort2=" + std::to_string(realtime->Port()) +
                                           "\r\ndsAddr=127.0.0.1\r\nNetTimeout=2000\r\n" + extra);
    Write(tree.path("user/SERVER.INI"), "[Server]\r\nUserName=" + user + "\r\nPassword=" + password + "\r\n" + proxy);
    std::filesystem::remove(tree.path("cfg/dsinfo.dat"));
  }
};

// The client's market tables from the service's own market record and instruments.
void TablesFromService(const QuoteServer& server, const fixtures::TempInstallTree& tree) {
  fuzzing::ResetMarkets(tree);
  TDataIO::DeleteMarkets();
  const auto* mkinfo = server.files().find("mkinfo.cfg");
  Write(tree.path("cfg/mkinfo.cfg"), std::string(mkinfo->data.begin(), mkinfo->data.end()));
  const auto& markets = server.market().markets();
  for (std::size_t m = 0; m < markets.size(); ++m) {
    std::vector<fixtures::NameDesc> names;
    for (const auto* inst : server.market().instrumentsOf(static_cast<int>(m)))
      names.push_back(
          {inst->market, inst->cls, inst->code, "N", inst->divisor, inst->volumeUnit, inst->decimals, inst->index});
    std::filesystem::create_directories(tree.path("data/" + markets[m].folder));
    fixtures::WriteNameTable(tree.path("data/" + markets[m].folder + "/nametbl." + markets[m].ext), names);
  }
  TDataIO::InitMarkets(true, 0);
}

struct Environment : fuzzing::InstallEnvironment {};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The block files the start-up downloads wrote from the service's replies,
// in the block target's parts: the install's and the user's blocks.ini, the
// block index, two block files and the index weights.
void HarvestBlockFiles(const fixtures::TempInstallTree& tree) {
  std::vector<std::string> blocks;
  for (const auto& e : std::filesystem::directory_iterator(tree.path("cfg/Block"))) {
    const std::string name = e.path().filename().string();
    if (name != "BlockIndex.idx") blocks.push_back(name);
  }
  std::sort(blocks.begin(), blocks.end());
  std::string input = Part(ReadFile(tree.path("cfg/blocks.ini"))) + Part(ReadFile(tree.path("user/blocks.ini"))) +
                      Part(ReadFile(tree.path("cfg/Block/BlockIndex.idx")));
  for (std::size_t i = 0; i < 2; ++i)
    input += Part(i < blocks.size() ? ReadFile(tree.path("cfg/Block/" + blocks[i])) : "");
  input += Part(ReadFile(tree.path("cfg/hs300w.ini")));
  std::fprintf(stderr, "block files: %zu, first %s\n", blocks.size(), blocks.empty() ? "-" : blocks[0].c_str());
  Put("blockfiles", "real-downloaded", input);
}

// ---- the start-up downloads: one seed per step, the login's packets left out.
void CaptureStartup(Environment& env) {
  for (const auto& [steps, name, version] :
       std::vector<std::tuple<int, std::string, std::uint32_t>>{{1, "real-version-check", 1},
                                                                {1, "real-version-newer", 200},
                                                                {2, "real-reference-files", 1},
                                                                {4, "real-code-tables", 1},
                                                                {8, "real-finance", 1}}) {
    ServerOptions o;
    o.serverVersion = version;
    Service service(std::move(o));
    fuzzing::ResetMarkets(env.tree);
    fixtures::WriteText(env.tree.path("bin/version.txt"), "100\r\n");
    TDataIO::InitMarkets(true, 0);
    service.Settings(env.tree, "demo", "demo", "NOJH=1\r\nDirectIP=127.0.0.1\r\n");
    TNormalClnt client(env.frame.Handle(), env.dispatch);
    client.SetBlockingTimeoutMs(2000);
    if (LoginInfoServer(client, 0, false) != kLoginOk) {
      std::fprintf(stderr, "startupsync: login failed: %s\n", client.MessageText());
      std::exit(1);
    }
    const std::size_t connection = service.info->Connections() - 1;
    service.info->WaitQuiet(connection, 100);
    const std::size_t loginBytes = service.info->Received(connection).size();
    StartupSync sync(client, env.frame.Handle());
    if ((steps & 1) != 0) sync.CheckClientVersion(env.frame.Handle());
    if ((steps & 2) != 0) sync.UpdateConfigFiles(env.frame.Handle());
    for (int market = 0; market < 2; ++market) {
      if ((steps & 4) != 0) sync.DownloadNameTableCount(market);
      if ((steps & 8) != 0) sync.DownloadFinanceRecords(market);
    }
    service.info->WaitQuiet(connection, 100);
    client.Close();
    if ((steps & 2) != 0) HarvestBlockFiles(env.tree);
    // The stock market's name table the download wrote from the service's code table.
    if ((steps & 4) != 0)
      Put("market", "real-name-table", std::string(1, 2) + ReadFile(env.tree.path("data/sh/nametbl.sh")));
    const auto packets = seeds::SplitPackets(service.info->Received(connection).substr(loginBytes));
    Put("startupsync", name, std::string(1, static_cast<char>(steps)) + Replies(packets));
    env.Settle();
  }
}

// ---- the information login: per connection [handshake][packet count][packets].
void CaptureLogins(Environment& env) {
  struct Case {
    std::string name;
    std::uint8_t mode;
    std::string user, password, extra;
    bool passwordChange;
  };
  for (const Case& c :
       std::vector<Case>{{"real-two-stage", 0x00, "demo", "demo", "", false},
                         {"real-refused", 0x00, "demo", "wrong", "", false},
                         {"real-unknown-user", 0x00, "nobody", "x", "", false},
                         {"real-single-server", 0x04, "demo", "demo", "NOJH=1\r\nDirectIP=127.0.0.1\r\n", false},
                         {"real-password-change", 0x08, "demo", "demo", "", true}}) {
    Service service{ServerOptions{}};
    fuzzing::ResetMarkets(env.tree);
    service.Settings(env.tree, c.user, c.password, c.extra);
    TNormalClnt client(env.frame.Handle(), env.dispatch);
    if (c.passwordChange) {
      ChangePasswordAtAddressServer(client, "newpass");
    } else {
      LoginInfoServer(client, 0, false);
    }
    client.Close();
    // The connections in the order the client made them: the address server, then the data server.
    std::vector<std::string> streams;
    if ((c.mode & 0x04) == 0) {
      service.address->WaitQuiet(0, 100);
      for (std::size_t i = 0; i < service.address->Connections(); ++i) streams.push_back(service.address->Received(i));
    }
    service.info->WaitQuiet(0, 100);
    for (std::size_t i = 0; i < service.info->Connections(); ++i) streams.push_back(service.info->Received(i));
    std::string input(1, static_cast<char>(c.mode));
    for (std::size_t i = 0; i < streams.size() && i < 2; ++i) {
      auto packets = seeds::SplitPackets(streams[i]);
      if (packets.size() > 7) packets.resize(7);
      input += Part("") + std::string(1, static_cast<char>(packets.size())) + Replies(packets);
    }
    Put("loginreplies", c.name, input);
    env.Settle();
  }
}

// Splits a stream through a proxy into the proxy's handshake reply and the
// service's packets behind it: the first '@' from which whole packets run to the end.
std::pair<std::string, std::vector<seeds::Packet>> SplitHandshake(const std::string& stream) {
  for (std::size_t k = 0; k < stream.size(); ++k) {
    if (stream[k] != '@') continue;
    auto packets = seeds::SplitPackets(stream.substr(k));
    std::size_t used = 0;
    for (const auto& p : packets) used += 10 + p.body.size();
    if (!packets.empty() && k + used == stream.size()) return {stream.substr(0, k), packets};
  }
  return {stream, {}};
}

// The proxies' and the relay's real handshake replies, kept for the verifier's seeds.
std::map<std::uint8_t, std::string> gHandshakes;

// ---- the login through the proxy and relay stand-ins, recorded in front of them.
void CaptureProxyLogins(Environment& env) {
  struct Case {
    std::string name;
    std::uint8_t mode;
    quoteserver::ProxyKind kind;
  };
  for (const Case& c : std::vector<Case>{{"real-socks5", 0x01, quoteserver::ProxyKind::Socks5Auth},
                                         {"real-socks4", 0x02, quoteserver::ProxyKind::Socks4},
                                         {"real-http-proxy", 0x03, quoteserver::ProxyKind::Http},
                                         {"real-relay", 0x10, quoteserver::ProxyKind::Relay}}) {
    Service service{ServerOptions{}};
    quoteserver::ProxyOptions po;
    po.kind = c.kind;
    po.user = "pu";
    po.password = "pp";
    po.relayAddress = service.server->addressPort();
    po.relayInfo = service.server->infoPort();
    po.relayRealtime = service.server->realtimePort();
    po.relayTarget = service.server->infoPort();
    quoteserver::ProxyStandIn proxy(po);
    if (!proxy.start()) std::exit(1);
    seeds::Relay front(proxy.port());
    const bool relay = (c.mode & 0x10) != 0;
    const std::string port = std::to_string(front.Port());
    fuzzing::ResetMarkets(env.tree);
    // Through a proxy the client asks for the service's own ports; through the relay, for port 80.
    Write(env.tree.path("bin/server.ini"),
          "[Server]\r\nAddress=127.0.0.1\r\nPort=" + std::to_string(service.server->addressPort()) +
              "\r\nPort1=" + std::to_string(service.server->infoPort()) + "\r\nNetTimeout=2000\r\n" +
              (relay ? "GC=127.0.0.1\r\nGCPort=" + port + "\r\n" : std::string()));
    Write(env.tree.path("user/SERVER.INI"),
          "[Server]\r\nUserName=demo\r\nPassword=demo\r\n" + fuzzing::ProxyLines(c.mode & 3, port, relay));
    std::filesystem::remove(env.tree.path("cfg/dsinfo.dat"));
    TNormalClnt client(env.frame.Handle(), env.dispatch);
    const int result = LoginInfoServer(client, 0, false);
    client.Close();
    std::string input(1, static_cast<char>(c.mode));
    for (std::size_t i = 0; i < front.Connections() && i < 2; ++i) {
      front.WaitQuiet(i, 100);
      auto [handshake, packets] = SplitHandshake(front.Received(i));
      if (i == 0) gHandshakes[c.mode] = handshake;
      if (packets.size() > 7) packets.resize(7);
      input += Part(handshake) + std::string(1, static_cast<char>(packets.size())) + Replies(packets);
    }
    if (result != kLoginOk) std::fprintf(stderr, "%s: login did not succeed (%d)\n", c.name.c_str(), result);
    Put("loginreplies", c.name, input);
    proxy.stop();
    env.Settle();
  }
}

// ---- the verifier's proxy handshakes: real, before a reply line of the login server's form.
void CaptureVerifierHandshakes() {
  for (const auto& [mode, handshake] : gHandshakes) {
    char name[32];
    std::snprintf(name, sizeof name, "real-handshake-%02x", mode);
    Put("accountverifier", name,
        std::string(1, static_cast<char>(mode)) + Part("V|demo|demo|8\n") + Part(handshake) + Part("x|0|ok|\n"));
  }
}

class ReplyViewsStub : public ReplyViews {
 public:
  void ShowNoteText(const char*) override {}
  HWND FindRankingView(std::uint32_t) override { return 0; }
  void RepaintQuickChange(std::uint32_t) override {}
};

// The market target's seeds, [kind] then the file: the service's market
// table and time zones, and the ticks, tick detail, trend and day bars the
// client wrote from the service's replies.
void HarvestMarketFiles(const QuoteServer& server, const fixtures::TempInstallTree& tree) {
  for (const auto& [kind, name] : std::vector<std::pair<char, std::string>>{{0, "mkinfo.cfg"}, {1, "systime.dat"}}) {
    const auto* file = server.files().find(name);
    if (file != nullptr)
      Put("market", "real-" + name, std::string(1, kind) + std::string(file->data.begin(), file->data.end()));
  }
  std::map<std::string, std::string> found;  // extension: the first file of it, by path
  for (const auto& e : std::filesystem::recursive_directory_iterator(tree.path("data"))) {
    if (!e.is_regular_file()) continue;
    const std::string path = e.path().string();
    const std::string ext = e.path().extension().string();
    if (!found.count(ext) || path < found[ext]) {
      found[ext] = path;
    }
  }
  for (const auto& [kind, ext, name] :
       std::vector<std::tuple<char, std::string, std::string>>{{3, ".tik", "real-ticks"},
                                                               {4, ".tr3", "real-tick-detail"},
                                                               {5, ".ot3", "real-trend"},
                                                               {6, ".da1", "real-day-bars"}}) {
    if (!found.count(ext)) {
      std::fprintf(stderr, "market: no %s file written\n", ext.c_str());
      continue;
    }
    Put("market", name, std::string(1, kind) + ReadFile(found[ext]));
  }
}

// What the reply handlers wrote for the other file targets: the weights and
// the information-mine index of 600000 (the K-line marks, and the mine
// dialog's index), the exchange notice list, the server's message file and
// the news headline index.
void HarvestInfoFiles(const fixtures::TempInstallTree& tree) {
  const std::string weights = ReadFile(tree.path("data/SH/weight/600000.wgt"));
  const std::string mines = ReadFile(tree.path("data/SH/base/6000000.idx"));
  const std::string notices = ReadFile(tree.path("data/notes/notes0.ls2"));
  const std::string messages = ReadFile(tree.path("user/sysmsg.txt"));
  if (weights.empty() || mines.empty() || notices.empty() || messages.empty()) {
    std::fprintf(stderr, "information files: one was not written\n");
    std::exit(1);
  }
  const std::uint32_t divisor = 100;
  Put("klinemarks", "real-weights-and-mines",
      std::string(1, 2) + std::string(reinterpret_cast<const char*>(&divisor), 4) + Part(weights) + Part(mines));
  Put("infofiles", "real-info-mine-index", std::string(1, 0) + mines);
  Put("infofiles", "real-notice-list", std::string(1, 1) + notices);
  Put("servertexts", "real-system-messages", std::string(1, 0) + messages);
  // The headline index the news list reply filled, as the program saves it.
  SaveNewsIndex();
  const std::string headlines = ReadFile(tree.path("data/info/news.ntl"));
  if (headlines.empty()) {
    std::fprintf(stderr, "news: no headline index written\n");
    std::exit(1);
  }
  Put("news", "real-headlines", headlines);
}

// ---- replies of the information connection to each kind of queued request.
void CaptureInfoReplies(Environment& env) {
  ServerOptions o;
  o.ticksPerMinute = 1;  // a day's ticks in one packet
  Service service(std::move(o));
  TablesFromService(*service.server, env.tree);
  NewsIndex().Load();  // as at start-up: the headlines the news list brings go into it
  const auto& news = service.server->news().news();
  const auto notices = service.server->news().notices(0);
  using Ask = std::function<void(InfoRequestService&)>;
  const std::vector<std::pair<std::string, Ask>> asks{
      {"real-day-bars", [](InfoRequestService& s) { s.RequestBars(0, 2, 8, 40, 0, 1); }},
      {"real-ticks", [](InfoRequestService& s) { s.RequestTicks(2, 0, 1); }},
      {"real-tick-detail", [](InfoRequestService& s) { s.RequestTickDetail(0, 2, 1); }},
      {"real-recent-ticks", [](InfoRequestService& s) { s.RequestRecentTicks(2, 1, 20, 1); }},
      {"real-weights", [](InfoRequestService& s) { s.RequestWeights(0, 2, 1); }},
      {"real-trend-day", [](InfoRequestService& s) { s.RequestTrendDay(2, 0, mkt::MakePacked(2026, 12, 11), 1); }},
      {"real-news-list", [](InfoRequestService& s) { s.RequestNewsList(false, 3); }},
      {"real-news-text",
       [&](InfoRequestService& s) { s.RequestNewsText(3 << 1, news.empty() ? 100 : news.front().id); }},
      {"real-notice-list", [](InfoRequestService& s) { s.RequestNotesList(0); }},
      {"real-notice-text",
       [&](InfoRequestService& s) {
         char name[16] = "n1.txt";
         if (!notices.empty()) std::snprintf(name, sizeof name, "%s", notices.front()->name.c_str());
         s.RequestNoteText(0, name, 1);
       }},
      {"real-ranking",
       [](InfoRequestService& s) {
         auto* keys = static_cast<STKMS*>(MemAlloc(2 * sizeof(STKMS)));
         keys[0] = STKMS{0, 0};
         keys[1] = STKMS{0, 1};
         s.RequestRanking(7, 3, 2, keys, 5, 0);
       }},
      {"real-system-messages", [](InfoRequestService& s) { s.RequestSystemMessages(); }},
      {"real-code-table", [](InfoRequestService& s) { s.RequestCodeTable(2, 0); }},
      {"real-short-codes", [](InfoRequestService& s) { s.RequestShortCodeTable(2); }},
      {"real-info-mine-index", [](InfoRequestService& s) { s.RequestInfoMineIndex(0, 2, 0, 1); }},
  };
  for (const auto& [name, ask] : asks) {
    service.Settings(env.tree, "demo", "demo", "NOJH=1\r\nDirectIP=127.0.0.1\r\n");
    TNormalClnt client(env.frame.Handle(), env.dispatch);
    client.SetBlockingTimeoutMs(2000);
    if (LoginInfoServer(client, 0, false) != kLoginOk) {
      std::fprintf(stderr, "inforeplies: login failed: %s\n", client.MessageText());
      std::exit(1);
    }
    const std::size_t connection = service.info->Connections() - 1;
    service.info->WaitQuiet(connection, 100);
    const std::size_t loginBytes = service.info->Received(connection).size();
    RequestQueue queue;
    queue.SetClient(&client);
    InfoRequestService requests(queue, &client);
    ask(requests);
    queue.SendQueuedRequests();
    service.info->WaitQuiet(connection);
    client.Close();
    auto packets = seeds::SplitPackets(service.info->Received(connection).substr(loginBytes));
    Put("inforeplies", name, Replies(packets, 24));
    if (name == "real-ranking") {
      // The answer file the ranking reply handler writes for its view: each packet's body after its first byte.
      std::string answer;
      for (const auto& p : packets)
        if (p.type == 101 && !p.body.empty()) answer += p.body.substr(1);
      for (const auto& [suffix, sort, type] : std::vector<std::tuple<std::string, char, char>>{
               {"", 10, 1}, {"-descending-type3", static_cast<char>(0x40 | 3), 3}})
        Put("rankinganswer", "real-answer" + suffix, Part(answer) + Part("") + Part("") + std::string{sort, type, 20});
    }
    // The replies through the client's own handlers, which write the cache files the market target reads.
    ReplyViewsStub views;
    InfoReplies replies(env.frame.Handle(), queue, &requests, &views);
    for (const auto& p : packets) {
      PKTHEAD head{};
      head.magic = '@';
      head.type = p.type;
      head.count = p.count;
      head.index = p.index;
      head.length = static_cast<WORD>(p.body.size());
      replies.Dispatch(nullptr, head, reinterpret_cast<const BYTE*>(p.body.data()), static_cast<int>(p.body.size()));
      env.driver.ProcessPending();
    }
    env.Settle();
  }
  HarvestMarketFiles(*service.server, env.tree);
  HarvestInfoFiles(env.tree);
}

// ---- the information connection with compressed replies: its stream for the
// framing target, and the compressed bodies for the decoder's target.
void CaptureCompressed(Environment& env) {
  ServerOptions o;
  o.compressInfo = true;
  o.ticksPerMinute = 1;
  Service service(std::move(o));
  TablesFromService(*service.server, env.tree);
  service.Settings(env.tree, "demo", "demo", "NOJH=1\r\nDirectIP=127.0.0.1\r\n");
  TNormalClnt client(env.frame.Handle(), env.dispatch);
  client.SetBlockingTimeoutMs(2000);
  if (LoginInfoServer(client, 0, false) != kLoginOk) {
    std::fprintf(stderr, "compressed: login failed: %s\n", client.MessageText());
    std::exit(1);
  }
  const std::size_t connection = service.info->Connections() - 1;
  RequestQueue queue;
  queue.SetClient(&client);
  InfoRequestService requests(queue, &client);
  requests.RequestBars(0, 2, 8, 40, 0, 1);
  requests.RequestNewsList(false, 3);
  requests.RequestRecentTicks(2, 1, 20, 1);
  queue.SendQueuedRequests();
  service.info->WaitQuiet(connection);
  client.Close();
  const std::string stream = service.info->Received(connection);
  Put("packet", "real-compressed-info-stream", std::string{0, 64} + stream);
  int n = 0;
  for (const auto& p : seeds::SplitPackets(stream)) {
    if (p.compressed == 0 || n >= 3) continue;
    Put("lzw", "real-reply-body-" + std::to_string(n++), std::string{0x40, 0x00} + p.body);  // the client's room
  }
  if (n == 0) {
    std::fprintf(stderr, "compressed: no compressed reply\n");
    std::exit(1);
  }
  env.Settle();
}

// ---- push records: the real-time port's packets after a subscription, as the market moves.
void CapturePushes(Environment& env) {
  ServerOptions o;
  o.pushIntervalMs = 50;
  Service service(std::move(o));
  TablesFromService(*service.server, env.tree);
  service.Settings(env.tree, "demo", "demo");
  CurrentLogin() = LoginState{};
  CurrentLogin().loginInstance = service.server->sessions().issue("demo");
  std::map<std::uint8_t, int> kept;
  {
    TRealDataClnt client(env.frame.Handle());
    const char user[16] = "demo";
    if (!client.ConnectAndLogin(user)) {
      std::fprintf(stderr, "realpush: login failed: %s\n", client.ErrorText());
      std::exit(1);
    }
    for (int market : {0, 2}) {
      auto list = std::make_unique<EArray<STKMS>>(4);
      for (std::uint16_t i = 0; i < 3; ++i) list->Add(STKMS{static_cast<std::uint8_t>(market), i});
      client.SubscribeQuotes(list, 3, 1);
    }
    for (int step = 0; step < 6; ++step) {
      service.realtime->WaitQuiet(0, 150);
      service.server->clock().advance(5 * 60'000);
    }
    service.realtime->WaitQuiet(0, 200);
  }
  // The push connection's stream as it came, for the framing: whole packets up to about 8 KB, in pieces of 16.
  const std::string stream = service.realtime->Received(0);
  std::size_t cut = 0;
  for (const auto& p : seeds::SplitPackets(stream)) {
    if (cut + 10 + p.body.size() > 8192) break;
    cut += 10 + p.body.size();
  }
  Put("packet", "real-push-stream", std::string{1, 16} + stream.substr(0, cut));
  int n = 0;
  for (const auto& p : seeds::SplitPackets(stream)) {
    if (p.compressed != 0 || kept[p.type]++ >= 3) continue;  // a few of each kind
    char name[48];
    std::snprintf(name, sizeof name, "real-type%u-%d", p.type, n++);
    Put("realpush", name, std::string(1, static_cast<char>(p.type)) + p.body);
  }
  env.Settle();
}

// ---- the stand-in broker's events, in the trade event target's input form.

// The event codes in the order of the target's table: an input names an event by its place here.
constexpr int kEventOrder[] = {teConnectState,
                               teServerIndex,
                               teSettlementInfo,
                               teSettlementConfirm,
                               teOrderInsertError,
                               teOrderActionError,
                               teContract,
                               teLoginInfo,
                               teTradingAccount,
                               teInvestorPosition,
                               teTrade,
                               teOrder,
                               teChangePassword,
                               teMaxOrderVolume,
                               teSinglePosition,
                               teOrderReturn,
                               teTradeReturn,
                               teBank,
                               teBankBalance,
                               teBankTransferDetail,
                               teBankToFuture,
                               teFutureToBank,
                               teBrokerNotice,
                               teSystemMessage,
                               teExchangeStatus,
                               teCfmmc,
                               teFutureToBankLimit,
                               teBankAccount,
                               teBankAccountUpdate};

void* BridgeEntry(const char* name) {
  HMODULE module = LoadLibraryA("TradeBridge.dll");
  void* entry = GetProcAddress(module, name);
  FreeLibrary(module);
  return entry;
}

std::string gStatement;                       // the last settlement statement the library named
std::vector<CKaloOrderField> gOrders;         // the order returns the library posted
std::vector<ContractReplyRecord> gContracts;  // and its contract list

std::string FileText(const char* name) {
  std::string text = ReadFile(name);
  std::remove(name);
  return text;
}

// Receives the library's events as the main window does, writes each as
// [event][flags][length u16][bytes] and gives its buffer back.
class EventRecorder : public platform::Window {
 public:
  EventRecorder() { CreateHandle({}); }
  ~EventRecorder() override { DestroyHandle(); }

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg != kUmTradeEvent) return platform::Window::WndProc(msg, wParam, lParam);
    const int code = LOWORD(wParam);
    const bool error = HIWORD(wParam) != 0;
    int place = -1;
    for (std::size_t i = 0; i < std::size(kEventOrder); ++i)
      if (kEventOrder[i] == code) place = static_cast<int>(i);
    if (place < 0) return 0;
    const bool number = code == teConnectState || code == teServerIndex || code == teExchangeStatus ||
                        (code == teChangePassword && !error);
    std::string bytes;
    std::uint8_t flags = error ? 1 : 0;
    const char* p = reinterpret_cast<const char*>(lParam);
    if (number) {
      const auto n = static_cast<std::int32_t>(lParam);
      bytes.assign(reinterpret_cast<const char*>(&n), sizeof n);
    } else if (p == nullptr) {
      flags |= 2;
    } else {
      bytes = Payload(code, error, p);
      TraderDll().TraderDllFree(reinterpret_cast<void*>(lParam));
    }
    out += std::string{static_cast<char>(place), static_cast<char>(flags)} + Part(bytes);
    return 0;
  }
  void Settle() {
    for (int i = 0; i < 100; ++i) {
      reinterpret_cast<PFN_TradeBridgeWaitIdle>(BridgeEntry("TradeBridgeWaitIdle"))();
      if (platform::ProcessPending() == 0) return;
    }
  }
  std::string out;

 private:
  // The buffer's bytes in the target's form: records whole, texts without
  // their end, the files named read in their place.
  static std::string Payload(int code, bool error, const char* p) {
    if (error) {
      if (code == teOrderInsertError || code == teOrderActionError) {
        const std::size_t at = code == teOrderInsertError ? kOrderRefusalTextOffset : kCancelErrorTextOffset;
        return std::string(p, at + std::strlen(p + at));
      }
      return std::string(p);
    }
    switch (code) {
      case teOrderReturn: {
        CKaloOrderField o{};
        std::memcpy(&o, p, sizeof o);
        gOrders.push_back(o);
        return std::string(p, sizeof(CKaloOrderField));
      }
      case teOrder:
        return std::string(p, sizeof(CKaloOrderField));
      case teTrade:
      case teTradeReturn:
        return std::string(p, sizeof(TradeReplyRecord));
      case teInvestorPosition:
      case teSinglePosition:
        return std::string(p, sizeof(PositionReplyRecord));
      case teContract: {
        ContractReplyRecord r{};
        std::memcpy(&r, p, sizeof r);
        gContracts.push_back(r);
        return std::string(p, sizeof(ContractReplyRecord));
      }
      case teBank:
      case teBankAccount:
      case teBankAccountUpdate:
        return std::string(p, sizeof(CKaloTransferBankField));
      case teBankBalance:
        return std::string(p, sizeof(BankBalanceRecord));
      case teMaxOrderVolume:
        return std::string(p, sizeof(MaxOrderVolumeRecord));
      case teCfmmc:
        return std::string(p, sizeof(CfmmcLoginInfo));
      case teFutureToBankLimit:
        return std::string(p, 4);
      case teLoginInfo: {  // the two flag digits, then the notice file's text
        TradeLoginRecord r{};
        std::memcpy(&r, p, sizeof r);
        return std::string(r.Flags, 2) + FileText(r.NoticeFile);
      }
      case teTradingAccount:  // the two amounts behind the report file's name, then the report
        return std::string(p + std::strlen(p) + 1, 2 * sizeof(double)) + FileText(p);
      case teSettlementInfo:
        gStatement = FileText(p);
        return gStatement;
      case teBankTransferDetail:
        return FileText(p);
      default:
        return std::string(p);
    }
  }
};

void CaptureTradeEvents(const fixtures::TempInstallTree& tree) {
  const std::string script = tree.path("user/bridge.ini");
  Write(script, "trading_date=20230901\n");
  setenv("KALO_TRADEBRIDGE_SCRIPT", script.c_str(), 1);
  if (LoadTraderDll() != 1) {
    std::fprintf(stderr, "tradeevents: the stand-in broker library did not load\n");
    std::exit(1);
  }
  EventRecorder recorder;
  auto take = [&recorder] {
    recorder.Settle();
    std::string events;
    events.swap(recorder.out);
    return events;
  };
  auto place = [](const char* contract, double price, int volume, char direction, char offset) {
    char ref[kOrderRefSize] = {};
    char text[kOrderTextSize] = "order";
    TraderDll().OrderInsert(contract, "", price, volume, direction, offset, '1', ref, sizeof ref, text, sizeof text);
  };
  TraderDll().TradeInitialize(recorder.Handle(), kUmTradeEvent, 1, "80001", "111111", "", "Consign.ini");
  std::string login = take();
  TraderDll().QuerySettlementInfo("", 1, 1);
  TraderDll().SettlementInfoConfirm();
  TraderDll().QueryContract();
  login += take();
  Put("tradeevents", "real-login-statement-contracts", std::string(1, '\0') + login);

  TraderDll().QueryOrder(1);
  TraderDll().QueryTrade(nullptr, nullptr, 1);
  TraderDll().QueryInvestorPosition(1);
  TraderDll().QueryTradingAccount("", 1);
  Put("tradeevents", "real-day-queries", std::string(1, '\x0c') + take());

  reinterpret_cast<PFN_TradeBridgeCommand>(BridgeEntry("TradeBridgeCommand"))("fill_parts=2");
  place("cu2309", 68520, 3, '0', '0');  // filled in two parts
  place("rb2310", 3700, 1, '0', '0');   // resting
  place("SR309", 6840, 1, '1', '1');    // nothing to close: refused
  std::string orders = take();
  TraderDll().QueryInvestorPosition(1);
  TraderDll().QueryTradingAccount("", 1);
  orders += take();
  Put("tradeevents", "real-orders-fills-refusal", std::string(1, '\x0c') + orders);

  // The day's statement in each layout the library writes, behind the back-end kind that reads it;
  // the first also as the settle cache keeps it.
  for (const auto& [layout, kind] :
       std::vector<std::pair<std::string, char>>{{"pipe", 0}, {"column", 1}, {"bill", 2}, {"futures", 3}}) {
    reinterpret_cast<PFN_TradeBridgeCommand>(BridgeEntry("TradeBridgeCommand"))(("statement_layout=" + layout).c_str());
    gStatement.clear();
    TraderDll().QuerySettlementInfo("", 1, 0);
    take();
    if (gStatement.empty()) {
      std::fprintf(stderr, "statements: no %s statement\n", layout.c_str());
      std::exit(1);
    }
    Put("statements", "real-" + layout, std::string(1, kind) + gStatement);
    if (kind == 0)
      Put("statements", "real-pipe-cache-entry", std::string(1, 4) + tradeui::CompressSettlement(gStatement));
  }

  TraderDll().QueryBank();
  recorder.Settle();
  std::string bank = recorder.out;
  recorder.out.clear();
  CKaloTransferBankField first{};
  // The first bank of the list, as the bank page asks for its account.
  if (bank.size() >= 4 + sizeof first) std::memcpy(&first, bank.data() + 4, sizeof first);
  TraderDll().QueryBankAccount(&first);
  bank += take();
  TraderDll().ChangePassword(0, "111111", "333333");
  TraderDll().ChangePassword(1, "wrong", "444444");
  bank += take();
  Put("tradeevents", "real-bank-password", std::string(1, '\x0c') + bank);

  TraderDll().TradeFinalize();
  recorder.Settle();
  UnloadTraderDll();
  unsetenv("KALO_TRADEBRIDGE_SCRIPT");
}

// ---- files the program's own writers write: the position stop file of a
// long position's stop, trailing stop and take-profit, and a day stop.
void WriteFiles(const fixtures::TempInstallTree& tree) {
  StopOrderPointer list;
  StopOrder stop{};
  stop.created = 1693530000;
  stop.volume = 2;
  stop.stopPrice = 3650;
  stop.trailStep = 5;
  stop.takeProfit = 3800;
  stop.trailReference = 3700;
  list.Append(stop);
  stop.volume = 1;
  stop.stopPrice = 3600;
  stop.trailStep = 0;
  stop.takeProfit = 0;
  stop.trailReference = 0;
  stop.validDay = 20230901;
  list.Append(stop);
  const std::string path = tree.path("user/written.sto");
  if (!WriteStopFile(path, &list)) std::exit(1);
  Put("stopfile", "real-written.sto", ReadFile(path));

  // The alarm file: a stock's price band with a volume limit, and a future's band with a sound.
  quotes::AlarmFileRecord stock;
  stock.folder = "sh";
  stock.code = "600000";
  stock.limits[quotes::kLimitUpper] = 8.5f;
  stock.limits[quotes::kLimitLower] = 7.2f;
  stock.limits[quotes::kLimitLastVolume] = quotes::AlarmLimitOff();
  stock.limits[quotes::kLimitVolume] = 100000.0f;
  stock.limits[quotes::kLimitAmount] = quotes::AlarmLimitOff();
  quotes::AlarmFileRecord future = stock;
  future.folder = "fu";
  future.code = "IF2603";
  future.limits[quotes::kLimitUpper] = 3900.0f;
  future.limits[quotes::kLimitLower] = 3500.0f;
  future.limits[quotes::kLimitLastVolume] = 50.0f;
  future.limits[quotes::kLimitVolume] = quotes::AlarmLimitOff();
  future.sound = "alarm.wav";
  Put("alarmfile", "real-encoded",
      quotes::EncodeAlarmFile(quotes::kAlarmSoundOption | quotes::kAlarmPopupOption, {stock, future}));

  // The option shortcuts of the trade account, in the trade settings' third part.
  const std::string shortcuts = tree.path("user/OptionShortcut.dat");
  if (!SaveOptionShortcuts(shortcuts, {OptionShortcut{1, 'a', 0, 5}, OptionShortcut{2, 'b', 0, 10}})) std::exit(1);
  Put("tradeconfig", "real-option-shortcuts", Part("") + Part("") + Part(ReadFile(shortcuts)));

  // The system indicators compiled as the install's build step does, as a plain store read fresh and merged.
  std::string source = ReadFile(std::string(KALO_SOURCE_DIR) + "/tools/indexstore/SystemIndicators.txt");
  CVxIndexManager manager;
  std::string error;
  if (!ParseIndexTextSource(source, manager, true, &error)) {
    std::fprintf(stderr, "indexstore: %s\n", error.c_str());
    std::exit(1);
  }
  const std::string plain = WritePlainIndexStore(manager, true);
  Put("indexstore", "real-system-store", std::string(1, 0) + plain);
  Put("indexstore", "real-system-store-merged", std::string(1, 1) + plain);

  // The user's parameter values of an indicator in two period slots, as the parameter dialog saves them.
  Settings().userFolder = tree.path("user") + "/";
  std::filesystem::remove(tree.path("user/iparam.dat"));
  CVxIndex indicator;
  for (const auto& [name, low, high, value] :
       std::vector<std::tuple<const char*, double, double, double>>{{"N", 1, 99, 12}, {"M", -10, 10, -3}}) {
    CVxIndexParam p{};
    std::snprintf(p.name, sizeof p.name, "%s", name);
    p.minimum = low;
    p.maximum = high;
    p.defaultValue = low;
    p.reserved = 1.0;
    p.current = value;
    indicator.AddParam(p);
  }
  std::snprintf(indicator.name, sizeof indicator.name, "%s", "MA2");
  SaveIndexParamValues(&indicator, 0);
  indicator.params[0].current = 30;
  SaveIndexParamValues(&indicator, 5);
  Put("paramvalues", "real-saved", std::string(1, 5) + ReadFile(tree.path("user/iparam.dat")));
}

// ---- the trade automation's own files, written by its savers: kept opening
// orders made from the broker's real order records, and condition orders of
// each trigger.
void AutomationFiles() {
  tradefuzz::Session s;
  std::vector<std::string> seen;
  for (CKaloOrderField o : gOrders) {
    const std::string ref(o.OrderRef, strnlen(o.OrderRef, sizeof o.OrderRef));
    if (std::find(seen.begin(), seen.end(), ref) != seen.end()) continue;  // one record per order
    seen.push_back(ref);
    o.Status = tradecode::kOpeningTrigger;
    o.SubStatus = '0';
    s.model.orders.push_back(o);
  }
  if (!s.automation.Opening().SaveOpeningOrders()) {
    std::fprintf(stderr, "pendingorders: not saved\n");
    std::exit(1);
  }
  Put("pendingorders", "real-saved", ReadFile(s.AccountFile("Pending.dat")));

  auto order = [](const char* code, char direction, std::uint8_t trigger, std::uint8_t price, double level) {
    ConditionOrder o{};
    std::snprintf(o.InstrumentID, sizeof o.InstrumentID, "%s", code);
    o.Direction = direction;
    o.OffsetFlag = '0';
    o.HedgeFlag = '1';
    o.TickCount = 1;
    o.TriggerKind = trigger;
    o.PriceKind = price;
    o.Volume = 2;
    o.AdjustTicks = 1;
    o.Level = level;
    o.FixedPrice = price == conditionprice::kFixed ? level : 0;
    o.StopLoss = direction == '0' ? level - 50 : level + 50;
    o.TakeProfit = direction == '0' ? level + 100 : level - 100;
    o.Time = SYSTEMTIME{2023, 9, 5, 1, 9, 0, 0, 0};
    return o;
  };
  auto& conditions = s.automation.Conditions();
  conditions.Orders().push_back(
      order("rb2310", '0', conditiontrigger::kPriceAtOrAbove, conditionprice::kOpponent, 3720));
  conditions.Orders().push_back(order("cu2309", '1', conditiontrigger::kPriceAtOrBelow, conditionprice::kFixed, 68000));
  conditions.Orders().push_back(order("SR309", '0', conditiontrigger::kAtOpening, conditionprice::kQueue, 0));
  ConditionOrder timed = order("IF2309", '1', conditiontrigger::kAtTime, conditionprice::kLimitDown, 0);
  SetTriggerTime(timed, 14, 55, 0);
  conditions.Orders().push_back(timed);
  conditions.SaveConditionOrders();
  Put("conditionlist", "real-saved", ReadFile(s.AccountFile("DEALLIST.SET")));
}

// ---- Contract.dat as the trade event handler appends it, from the broker's
// tradable contracts; [the announced count] then the file.
void ContractFile(const fixtures::TempInstallTree& tree) {
  const std::string path = tree.path("user/Contract.dat");
  std::uint16_t index = 0;
  for (const ContractReplyRecord& r : gContracts) {
    if (r.Tradable == 0) continue;
    CContractInfo info{};
    std::memcpy(info.InstrumentID, r.InstrumentID, std::min(sizeof info.InstrumentID, sizeof r.InstrumentID));
    std::memcpy(info.ExchangeID, r.ExchangeID, std::min(sizeof info.ExchangeID, sizeof r.ExchangeID));
    info.InstrumentID[sizeof info.InstrumentID - 1] = info.ExchangeID[sizeof info.ExchangeID - 1] = 0;
    info.VolumeMultiple = r.VolumeMultiple;
    info.PriceTick = r.PriceTick;
    info.Item = static_cast<std::uint32_t>(index) << 16;
    info.DefaultOpenVolume = 1;
    if (!AppendContractRecord(path, info, index++ == 0)) std::exit(1);
  }
  Put("contractfile", "real-appended", std::string(1, static_cast<char>(index)) + ReadFile(path));
}

// ---- the system indicators' formulas, and reference lines as the reference-line file saves them.
void IndicatorTexts(const fixtures::TempInstallTree& tree) {
  const std::string source = ReadFile(std::string(KALO_SOURCE_DIR) + "/tools/indexstore/SystemIndicators.txt");
  std::vector<std::string> formulas;
  std::size_t at = 0;
  while ((at = source.find("\n  formula\n", at)) != std::string::npos) {
    at += 11;
    std::size_t end = at;
    while (end < source.size() && source.compare(end, 2, "  ") != 0 && source.compare(end, 3, "end") != 0)
      end = source.find('\n', end) + 1;
    formulas.push_back(source.substr(at, end - at));
  }
  // A spread of them: one in every few, the longest last.
  for (std::size_t i = 0; i < formulas.size(); i += std::max<std::size_t>(1, formulas.size() / 8))
    Put("formula", "real-system-" + std::to_string(i), formulas[i]);

  // Reference lines as a user sets them on an oscillator (20, 50, 80) and on a price indicator, saved for two
  // instruments of the same market.
  const std::string path = tree.path("user/RefLine.dat");
  std::filesystem::remove(path);
  CVxIndex oscillator;
  for (double v : {20.0, 50.0, 80.0}) oscillator.refLines[oscillator.refLineCount++] = CVxIndexRefLine{0, v};
  CVxIndex price;
  for (double v : {3650.5, 3700.0}) price.refLines[price.refLineCount++] = CVxIndexRefLine{1, v};
  if (!SaveRefLines(path, RefLineKey{"fu", "IF2603"}, oscillator) ||
      !SaveRefLines(path, RefLineKey{"fu", "ABCDEFG"}, price))
    std::exit(1);
  Put("reflinefile", "real-saved", std::string(1, 0) + ReadFile(path));
  Put("reflinefile", "real-saved-second-key", std::string(1, 1) + ReadFile(path));
}

// ---- linerec.dat as the chart saves its drawn objects: lines on the price
// pane, an arrow on the volume pane and a text on the indicator pane.
void DrawnLines(const fixtures::TempInstallTree& tree) {
  LineChart chart;
  chart.market = "fu";
  chart.code = "IF2603";
  chart.period = 0;
  chart.paneNames = {"KLINE", "VOL", "MACD"};
  std::vector<std::unique_ptr<TLine>> lines;
  auto add = [&](int kind, int pane, std::uint32_t t0, float p0, std::uint32_t t1, float p1) -> TLine& {
    std::unique_ptr<TLine> line = CreateLineByType(kind);
    if (!line) std::exit(1);
    line->context.pane = pane;
    line->colour = 0x0000FF;
    line->anchors[0].time = t0;
    line->anchors[0].price = p0;
    if (line->anchorCount > 1) {
      line->anchors[1].time = t1;
      line->anchors[1].price = p1;
    }
    lines.push_back(std::move(line));
    return *lines.back();
  };
  const std::uint32_t monday = mkt::MakePacked(2026, 3, 2), friday = mkt::MakePacked(2026, 3, 13);
  add(kLineSegment, 0, monday, 3650.2f, friday, 3712.8f);
  add(kLineGolden, 0, monday, 3600.0f, friday, 3800.0f);
  add(kLineUpArrow, 1, friday, 12000.0f, friday, 12000.0f);
  TLine& note = add(kLineText, 2, monday, 1.5f, monday, 1.5f);
  std::snprintf(note.text, sizeof note.text, "%s", "MACD cross");
  const std::string path = tree.path("user/linerec.dat");
  std::filesystem::remove(path);
  if (!SaveDrawnLines(path, chart, lines)) std::exit(1);
  Put("linefile", "real-saved", std::string(1, 0) + ReadFile(path));
}

// ---- the page bar's files: the index the page table writes after scanning
// the install's default page and a user page, and the start page record.
void PageBarFiles(const fixtures::TempInstallTree& tree) {
  const std::string page = ReadFile(std::string(KALO_SOURCE_DIR) + "/dist-template/cfg/vxpage0.ppg");
  std::filesystem::remove_all(tree.path("cfg/user"));
  std::filesystem::create_directories(tree.path("cfg/user"));
  Write(tree.path("cfg/vxpage0.ppg"), page);
  Write(tree.path("cfg/user/vxpage1.ppg"), page);  // the default page saved as the user's own
  PageTable table("..\\cfg\\user\\");
  table.LoadPageIndex();
  if (!table.Save() || !WriteStartPage(tree.path("cfg/user") + "/", "..\\cfg\\user\\vxpage1.ppg")) std::exit(1);
  Put("pagetable", "real-scanned-index",
      Part(ReadFile(tree.path("cfg/user/vxpage.idx"))) + Part(page) + Part(ReadFile(tree.path("cfg/user/LP3.DAT"))));
}

// ---- the trade link's datagrams as the link stand-in (tools/tradelinkpeer)
// lays them out: [sender][length u16][datagram], sender 0 the registered peer.
void TradeLinkDatagrams() {
  auto from = [](int sender, const std::string& datagram) {
    return std::string(1, static_cast<char>(sender)) + Part(datagram);
  };
  using tradelinkpeer::OrderDesc;
  using tradelinkpeer::PositionDesc;
  std::string session = from(0, tradelinkpeer::EncodeLogin(7));
  session += from(0, tradelinkpeer::EncodePosition(2, 0, PositionDesc{"IF2501", '0', '0', 3, 3521000, 300}));
  session += from(0, tradelinkpeer::EncodePosition(2, 1, PositionDesc{"rb2505", '1', '1', 1, 3600000, 10}));
  session += from(0, tradelinkpeer::EncodeOrder(2, 0, OrderDesc{"CFFEX", "IF2501", 105, '0', '0', 2, 1, 3500000}));
  session += from(0, tradelinkpeer::EncodeOrder(2, 1, OrderDesc{"SHFE", "rb2505", 101, '1', '1', 1, 0, 3600000}));
  session += from(0, tradelinkpeer::EncodeSubscriptions({"IF2501", "rb2505"}));
  session += from(0, tradelinkpeer::EncodePick("IF2501"));
  session += from(1, tradelinkpeer::EncodeLogin(8));  // a second program while the first holds the link
  session += from(0, tradelinkpeer::EncodeTag("ERR|"));
  Put("tradelink", "real-peer-session", session);
}

// ---- network replies from real peers: the kernel's echo reply to the
// program's own ping request (on a datagram socket where the system offers
// one, else on a raw socket with its IP header), and the HTTP stand-in's
// refusal as a web server's answer.
void NetReplies() {
  const std::uint16_t id = 0x4B4C;  // the identifier the target checks
  const std::string request = net::EchoRequest(id);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool datagram = true;
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd >= 0) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(id);  // the kernel keeps the identifier as the socket's port
    ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
  } else {
    datagram = false;
    fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  }
  if (fd < 0) {
    std::fprintf(stderr, "netreplies: no ICMP socket, no ping reply seed\n");
  } else {
    timeval tv{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    char reply[512];
    for (int tries = 0; tries < 4; ++tries) {
      const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
      if (n <= 0) break;
      const std::size_t icmp = datagram ? 0 : 20;
      if (static_cast<std::size_t>(n) <= icmp || reply[icmp] != 0) continue;  // the raw socket sees the request too
      Put("netreplies", datagram ? "real-ping-reply" : "real-ping-reply-raw",
          std::string(1, static_cast<char>(datagram ? 3 : 3 | 8)) + std::string(reply, static_cast<std::size_t>(n)));
      break;
    }
    ::close(fd);
  }

  quoteserver::ProxyOptions po;
  po.kind = quoteserver::ProxyKind::Http;
  po.refuse407 = true;
  quoteserver::ProxyStandIn proxy(po);
  if (!proxy.start()) std::exit(1);
  const int web = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  at.sin_port = htons(proxy.port());
  std::string answer;
  if (::connect(web, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0) {
    const std::string ask = "CONNECT 127.0.0.1:80 HTTP/1.0\r\n\r\n";
    ::send(web, ask.data(), ask.size(), MSG_NOSIGNAL);
    timeval tv{2, 0};
    ::setsockopt(web, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buffer[4096];
    for (ssize_t n; (n = ::recv(web, buffer, sizeof buffer, 0)) > 0;)
      answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(web);
  proxy.stop();
  if (answer.empty()) std::exit(1);
  Put("netreplies", "real-http-407", std::string(1, 0) + answer);
}

// ---- texts the program stores: a sealed password, and hot keys of each shape as HotKey.ini holds them.
void StoredTexts(const fixtures::TempInstallTree& tree) {
  platform::SetProtectionKeyFile(tree.path("user/protect.key"));
  const auto sealed = platform::ProtectText("demo");
  if (!sealed) std::exit(1);
  Put("sealedtext", "real-sealed-password", std::string(1, 31) + *sealed);
  platform::SetProtectionKeyFile("");
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{{"real-ctrl-letter", "ctrl+p"},
                                                                                   {"real-shift-function", "Shift+F8"},
                                                                                   {"real-typed-code", "61+enter"},
                                                                                   {"real-alt-page", "ALT+PAGEDOWN"},
                                                                                   {"real-single", "9"}}) {
    HotKeyEntry e{};
    std::string typed = text;
    ParseHotkey(&e, typed);
    const std::string stored = FormatHotkey(e);
    if (stored.empty()) {
      std::fprintf(stderr, "hotkey: %s is no hot key\n", text.c_str());
      std::exit(1);
    }
    Put("hotkey", name, stored);
  }
}

// ---- files of the install tree (dist-template/): the default skin, the news types, settings.
void InstallFiles() {
  const std::string dist = std::string(KALO_SOURCE_DIR) + "/dist-template/";
  const std::string skin = dist + "bin/skin/0/0/";
  const char* const pictures[] = {"toolbar.bmp",   "leftbottom.bmp",    "rightbottom.bmp",
                                  "lefttop.bmp",   "righttop.bmp",      "minnormal.bmp",
                                  "maxnormal.bmp", "restorenormal.bmp", "closenormal.bmp"};
  std::string frame = std::string(1, 0) + Part(ReadFile(skin + "skin.ini"));
  for (int i : {1, 2, 4, 5, 6, 7, 8})
    frame += std::string(1, static_cast<char>(i)) + Part(ReadFile(skin + pictures[i]));
  Put("skin", "real-install-frame", frame);
  Put("skin", "real-install-toolbar",
      std::string(1, 0) + Part(ReadFile(skin + "skin.ini")) + std::string(1, 0) + Part(ReadFile(skin + pictures[0])));
  Put("infofiles", "real-install-news-types", std::string(1, 2) + Part(ReadFile(dist + "cfg/NEWSTYPE.INI")) + Part(""));
  for (const char* name : {"Setting.ini", "clrfont.ini", "defui.ini"})
    Put("ini", std::string("real-install-") + name, ReadFile(dist + "cfg/" + name));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  gCorpus = std::filesystem::absolute(argv[1]).string();
  {
    Environment env;
    CaptureStartup(env);
    CaptureLogins(env);
    CaptureProxyLogins(env);
    CaptureVerifierHandshakes();
    CaptureInfoReplies(env);
    CapturePushes(env);
    CaptureCompressed(env);
    WriteFiles(env.tree);
    CaptureTradeEvents(env.tree);
    InstallFiles();
    AutomationFiles();
    StoredTexts(env.tree);
    ContractFile(env.tree);
    IndicatorTexts(env.tree);
    PageBarFiles(env.tree);
    TradeLinkDatagrams();
    DrawnLines(env.tree);
    NetReplies();
  }
  std::printf("%d seeds written\n", gWritten);
  return 0;
}
