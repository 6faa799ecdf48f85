// The broker library's events (message 2566) through the trade event handler,
// with the position book, stops and automatic orders of a real trade desk
// behind it. Input: [page][events...]: the panel's page the session is on,
// then events [code][flags][length u16][bytes]; flags bit 0: the error flag,
// bit 1: a null buffer. Each buffer is what the library hands over for the
// event: a record of its fixed size (bytes cut or zero-filled), a NUL-ended
// text, a number, or the name of a file holding the bytes (statements,
// notices, fund reports, transfer lists). The library's free entry traps on
// a buffer it does not own or gets twice; buffers kept are freed after the
// input.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FuzzParts.h"
#include "TradeFuzzHarness.h"
#include "platform/files/SaveFile.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/Window.h"
#include "trade/PositionBook.h"
#include "trade/TradeDesk.h"
#include "trade/TradeEventHandler.h"
#include "trade/TradeLink.h"

namespace {

// Hand adds to this set, FreeBuffer removes from it, and the Session destructor empties it, so at
// any moment it holds just the buffers still out with the code under test.
std::set<void*> gOwned;  // buffers the library handed over and not yet got back

// Bound as TraderDllFree. The address is struck off before std::free runs, so a pointer that is
// not in the set stops the run here instead of reaching the heap. That covers null as well: an
// event sent with a null buffer must not be freed by its receiver.
void FreeBuffer(void* buffer) {
  if (gOwned.erase(buffer) != 1) __builtin_trap();  // not ours, or given back twice
  std::free(buffer);
}

// Copies at most room bytes out of size and leaves the rest zero from calloc: 3 bytes into a room
// of 8 give 3 bytes and 5 zeros, 20 bytes into the same room are cut to 8. A room of 0 still
// allocates one byte, so there is an address to track. An empty part skips memcpy, because its
// data pointer may be null.
void* Hand(const void* bytes, std::size_t size, std::size_t room) {
  void* buffer = std::calloc(1, room == 0 ? 1 : room);
  if (size != 0 && room != 0) std::memcpy(buffer, bytes, std::min(size, room));
  gOwned.insert(buffer);
  return buffer;
}

// The small functions from here to Transfer stand in for the library's entries. They answer at
// once and raise no event, so a query sent by the handler gets its reply only if the input happens
// to hold one.
std::int32_t Zero() { return 0; }
std::int32_t Version() { return 26; }
std::int32_t TwoServers() { return 2; }
// Writes an empty string so that the caller does not read an uninitialised buffer; a null buffer
// or a size of 0 is left alone.
std::int32_t NameOf(char* buffer, std::int32_t size) {
  if (buffer != nullptr && size > 0) buffer[0] = 0;
  return 0;
}
std::int32_t ServerName(std::int32_t, char* buffer, std::int32_t size) { return NameOf(buffer, size); }
std::int32_t Initialize(TradeHwnd, std::uint32_t, std::int32_t, const char*, const char*, const char*, const char*) {
  return 0;
}
// The same day as the tradingDay that Session puts into the model; change both together.
std::int32_t TradeDay(char* buffer, std::int32_t size) {
  std::snprintf(buffer, static_cast<std::size_t>(size), "20230901");
  return 0;
}
// Each output may be null and is then skipped. The id matches the investorId that Session gives
// the model.
std::int32_t Investor(char* name, std::int32_t nameSize, char* id, std::int32_t idSize, char* password,
                      std::int32_t passwordSize) {
  if (name != nullptr) std::snprintf(name, static_cast<std::size_t>(nameSize), "Fuzz");
  if (id != nullptr) std::snprintf(id, static_cast<std::size_t>(idSize), "80001");
  if (password != nullptr) std::snprintf(password, static_cast<std::size_t>(passwordSize), "111111");
  return 0;
}
std::int32_t Range(const char*, const char*) { return 0; }
std::int32_t Settlement(const char*, std::int32_t, std::int32_t) { return 0; }
std::int32_t MaxVolume(const char*, const char*, double, char, char, char) { return 0; }
std::int32_t Account(const char*, std::int32_t) { return 0; }
std::int32_t Flag(std::int32_t) { return 0; }
std::int32_t SinglePosition(const char*, char, char, std::int32_t) { return 0; }
std::int32_t QueryTrades(const char*, const char*, std::int32_t) { return 0; }
std::int32_t SingleOrder(const char*) { return 0; }
std::int32_t Password(std::int32_t, const char*, const char*) { return 0; }
// Gives 1 for SHFE and 0 for any other exchange or a null name.
std::int32_t CloseToday(const char* exchange) { return exchange != nullptr && std::strcmp(exchange, "SHFE") == 0; }
// The cast to unsigned keeps a negative index inside the table: -1 becomes 4294967295, and modulo
// 4 that is 3, CFFEX.
std::int32_t ExchangeId(std::int32_t index, char* buffer, std::int32_t size) {
  static const char* const names[] = {"SHFE", "CZCE", "DCE", "CFFEX"};
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s", names[static_cast<unsigned>(index) % 4]);
  return 0;
}
std::int32_t BankAccount(const TradeBank*) { return 0; }
std::int32_t BankBalance(const TradeBank*, const char*, const char*, const char*) { return 0; }
std::int32_t TransferDetail(const TradeBank*, const char*) { return 0; }
std::int32_t Floor(const TradeBank*, const char*) { return 0; }
std::int32_t Transfer(const TradeBank*, const char*, const char*, const char*, double) { return 0; }

// The table is shared by the whole process, so it is emptied first and an entry not set here stays
// null. TraderDllFree has to be FreeBuffer, since the buffers come from Hand and must be struck
// off gOwned when they are released.
void BindLibrary() {
  TraderDllTable& t = TraderDll();
  t = {};
  t.GetTraderDllVersion = Version;
  t.GetNameOfTradeSystem = NameOf;
  t.GetShortNameOfTradeSystem = NameOf;
  t.GetServerCount = TwoServers;
  t.GetServerName = ServerName;
  t.TradeInitialize = Initialize;
  t.TradeFinalize = Zero;
  t.TraderDllFree = FreeBuffer;
  t.GetTradeDate = TradeDay;
  t.GetInvestor = Investor;
  t.QueryMoneyHistory = Range;
  t.QuerySettlementInfo = Settlement;
  t.SettlementInfoConfirm = Zero;
  t.QueryContract = Zero;
  t.QueryMaxOrderVolume = MaxVolume;
  t.OrderInsert = tradefuzz::CheckedInsert;
  t.OrderAction = tradefuzz::AcceptCancel;
  t.QueryTradeStatistics = Range;
  t.QueryTradingAccount = Account;
  t.QueryInvestorPosition = Flag;
  t.QuerySinglePosition = SinglePosition;
  t.QueryTrade = QueryTrades;
  t.QueryOrder = Flag;
  t.QuerySingleOrder = SingleOrder;
  t.ChangePassword = Password;
  t.ProcessCloseToday = CloseToday;
  t.QueryInvestorPositionDetail = Zero;
  t.QueryBrokerNotice = Zero;
  t.GetExchangeID = ExchangeId;
  t.QueryBank = Zero;
  t.QueryBankAccount = BankAccount;
  t.QueryBankBalance = BankBalance;
  t.QueryBankTransferDetail = TransferDetail;
  t.QueryFutureToBankLimit = Floor;
  t.TransferBankToFuture = Transfer;
  t.TransferFutureToBank = Transfer;
  t.QueryCFMMC = Zero;
}

// Keeps the last text set for each control, so the handler reads back what it wrote; a control
// never set reads as empty. Colours and page changes are dropped.
struct View : TradeView {
  void SetText(TradeText control, const std::string& utf8, TextColor) override {
    texts[static_cast<int>(control)] = utf8;
  }
  std::string Text(TradeText control) const override {
    const auto it = texts.find(static_cast<int>(control));
    return it == texts.end() ? std::string() : it->second;
  }
  void ShowPage(int) override {}
  std::map<int, std::string> texts;
};

class Codes final : public LinkCodeSource {
 public:
  std::string ShortCodeOf(std::uint32_t) override { return {}; }
};

// The main window: message 2566 goes to the handler, its position and
// automation hooks to the desk.
class Frame : public TradeFrame {
 public:
  Frame() : window_(*this) {}
  HWND Window() const override { return window_.Handle(); }
  // A listed contract gives its own item. An unlisted code still counts as found, with an item
  // made from its length: six characters give 6 << 16, or 393216. Just the empty code returns
  // false, and the item is written even then.
  bool FindInstrument(const std::string& code, std::uint32_t* item) override {
    const CContractInfo* info = FindContractInfo(handler->Model().contracts, code);
    *item = info != nullptr ? info->Item : static_cast<std::uint32_t>(code.size()) << 16;
    return !code.empty();
  }
  // The hooks from here on pass straight to the desk without a null test, so they may run only
  // after the Session constructor has set the pointer.
  void LoadOpeningOrders() override { desk->LoadOpeningOrders(); }
  void LoadConditionOrders(const std::string& day) override { desk->LoadConditionOrders(day); }
  bool HasAutoOrders() const override { return desk->HasAutoOrders(); }
  void SendOpeningOrders(const std::string& exchange) override { desk->SendOpeningOrders(exchange); }
  void FireOpenConditionOrders(const std::string& exchange) override { desk->FireOpenConditionOrders(exchange); }
  void LogAutomationSnapshots() override { desk->LogAutomationSnapshots(); }
  bool OnTaskCancelError(const char* record) override { return desk->OnTaskCancelError(record); }
  bool OnOrderRefused(const std::string& ref, const std::string& text) override {
    return desk->OnOrderRefused(ref, text);
  }
  void OnTaskOrderStatus(const CKaloOrderField* entry) override { desk->OnTaskOrderStatus(entry); }
  bool AddPosition(const PositionReplyRecord& r) override { return desk->AddPosition(r); }
  void OrderListRefreshed() override { desk->OrderListRefreshed(); }
  void PositionListAsked() override { desk->PositionListAsked(); }
  void StartPositionList() override { desk->StartPositionList(); }
  bool ClosePositionList() override { return desk->ClosePositionList(); }
  void PositionListFailed() override { desk->PositionListFailed(); }
  void OnPositionRecord(const PositionReplyRecord& r) override { desk->OnPositionRecord(r); }
  void ApplyTradeToPositions(const Trade_Lite& t) override { desk->ApplyTradeToPositions(t); }
  void RecalcFrozenVolumes() override { desk->RecalcFrozenVolumes(); }
  void RecalcFrozenVolume(const CKaloOrderField& o) override { desk->RecalcFrozenVolume(o); }

  // These two pointers must stay declared before window_. Members are built in declaration order,
  // so both are already null when MainWindow creates its handle, and a message arriving that early
  // finds a null handler in WndProc instead of a random address.
  TradeEventHandler* handler = nullptr;
  TradeDesk* desk = nullptr;

 private:
  class MainWindow : public platform::Window {
   public:
    // The handle is created and destroyed in this class's own constructor and destructor, while
    // virtual calls still resolve to the WndProc below and frame_ is valid.
    explicit MainWindow(Frame& frame) : frame_(frame) { CreateHandle({}); }
    ~MainWindow() override { DestroyHandle(); }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
      if (msg == kUmTradeEvent && frame_.handler != nullptr) return frame_.handler->OnTradeEvent(wParam, lParam);
      if (msg == kUmTradeContracts) return 0;
      return platform::Window::WndProc(msg, wParam, lParam);
    }

   private:
    Frame& frame_;
  };
  MainWindow window_;
};

// What the library hands over for an event.
enum class Shape { kNumber, kText, kRecord, kRefText, kFileName, kLoginRecord, kFundReport };

// Buffer reads size for kRecord alone; the other shapes work out their own length, which is why
// most of their rows hold 0.
struct EventShape {
  int code;
  Shape ok;  // without the error flag
  std::size_t size;
  Shape failed;  // with it
};

// An input byte picks a row modulo the 29 rows, so byte 30 means row 1, teServerIndex. Adding or
// moving rows changes what stored inputs mean. A record's size must be that of the struct the
// handler reads for the event, or the handler would run past the buffer.
const EventShape kEvents[] = {
    {teConnectState, Shape::kNumber, 0, Shape::kNumber},
    {teServerIndex, Shape::kNumber, 0, Shape::kNumber},
    {teSettlementInfo, Shape::kFileName, 0, Shape::kText},
    {teSettlementConfirm, Shape::kText, 0, Shape::kText},
    {teOrderInsertError, Shape::kText, 0, Shape::kRefText},
    {teOrderActionError, Shape::kText, 0, Shape::kRefText},
    {teContract, Shape::kRecord, sizeof(ContractReplyRecord), Shape::kText},
    {teLoginInfo, Shape::kLoginRecord, sizeof(TradeLoginRecord), Shape::kText},
    {teTradingAccount, Shape::kFundReport, 0, Shape::kText},
    {teInvestorPosition, Shape::kRecord, sizeof(PositionReplyRecord), Shape::kText},
    {teTrade, Shape::kRecord, sizeof(TradeReplyRecord), Shape::kText},
    {teOrder, Shape::kRecord, sizeof(CKaloOrderField), Shape::kText},
    {teChangePassword, Shape::kNumber, 0, Shape::kText},
    {teMaxOrderVolume, Shape::kRecord, sizeof(MaxOrderVolumeRecord), Shape::kText},
    {teSinglePosition, Shape::kRecord, sizeof(PositionReplyRecord), Shape::kText},
    {teOrderReturn, Shape::kRecord, sizeof(CKaloOrderField), Shape::kRecord},
    {teTradeReturn, Shape::kRecord, sizeof(TradeReplyRecord), Shape::kRecord},
    {teBank, Shape::kRecord, sizeof(CKaloTransferBankField), Shape::kText},
    {teBankBalance, Shape::kRecord, sizeof(BankBalanceRecord), Shape::kText},
    {teBankTransferDetail, Shape::kFileName, 0, Shape::kText},
    {teBankToFuture, Shape::kText, 0, Shape::kText},
    {teFutureToBank, Shape::kText, 0, Shape::kText},
    {teBrokerNotice, Shape::kText, 0, Shape::kText},
    {teSystemMessage, Shape::kText, 0, Shape::kText},
    {teExchangeStatus, Shape::kNumber, 0, Shape::kNumber},
    {teCfmmc, Shape::kRecord, sizeof(CfmmcLoginInfo), Shape::kText},
    {teFutureToBankLimit, Shape::kRecord, sizeof(std::int32_t), Shape::kText},
    {teBankAccount, Shape::kRecord, sizeof(CKaloTransferBankField), Shape::kText},
    {teBankAccountUpdate, Shape::kRecord, sizeof(CKaloTransferBankField), Shape::kRecord},
};

// Cycles through four names, lib0.txt to lib3.txt, so the folder does not grow. A file keeps its
// bytes through the next three calls, and the fourth overwrites it. The counter carries on from
// one input to the next.
std::string LibraryFile(std::string_view bytes) {
  static int serial = 0;
  const std::string path = tradefuzz::Folder() + "lib" + std::to_string(serial++ % 4) + ".txt";
  platform::SaveFileContents(path, std::string(bytes));
  return path;
}

// Turns an input part into the event's lParam. A number travels in the lParam itself and owns no
// memory; every other shape is a pointer from Hand that the receiver may release once.
LPARAM Buffer(Shape shape, std::size_t size, std::string_view bytes) {
  switch (shape) {
    case Shape::kNumber: {
      // Missing high bytes stay zero on a little-endian machine: the single byte FF gives 255, and
      // four of them give -1.
      std::int32_t n = 0;
      if (!bytes.empty()) std::memcpy(&n, bytes.data(), std::min(bytes.size(), sizeof n));
      return static_cast<LPARAM>(n);
    }
    case Shape::kText:
      return reinterpret_cast<LPARAM>(Hand(bytes.data(), bytes.size(), bytes.size() + 1));
    // The room is at least the text's offset plus one, so a short part still leaves an empty,
    // terminated text at that offset.
    case Shape::kRefText:  // the reference's 13 bytes, then the text
      return reinterpret_cast<LPARAM>(
          Hand(bytes.data(), bytes.size(), std::max(bytes.size(), kOrderRefusalTextOffset) + 1));
    case Shape::kRecord:
      return reinterpret_cast<LPARAM>(Hand(bytes.data(), bytes.size(), size));
    case Shape::kFileName: {
      const std::string path = LibraryFile(bytes);
      return reinterpret_cast<LPARAM>(Hand(path.c_str(), path.size() + 1, path.size() + 1));
    }
    // The length test is needed because substr throws when its start lies past the end, as it
    // would for a part of 0 or 1 bytes.
    case Shape::kLoginRecord: {  // the two flag digits, then the notice file's text
      TradeLoginRecord r{};
      if (!bytes.empty()) std::memcpy(r.Flags, bytes.data(), std::min(bytes.size(), sizeof r.Flags));
      const std::string path = LibraryFile(bytes.size() > 2 ? bytes.substr(2) : std::string_view());
      std::snprintf(r.NoticeFile, sizeof r.NoticeFile, "%s", path.c_str());
      return reinterpret_cast<LPARAM>(Hand(&r, sizeof r, sizeof r));
    }
    // The amounts follow directly after the name's NUL, so their position depends on the path's
    // length. A part of 20 bytes gives 16 bytes of amounts and a 4-byte report; one of 10 gives
    // amounts padded with zeros and an empty report.
    case Shape::kFundReport: {  // the report file's name, then the two amounts; the report is the rest
      std::string buffer = LibraryFile(bytes.size() > 16 ? bytes.substr(16) : std::string_view());
      buffer.push_back('\0');
      char amounts[16] = {};
      if (!bytes.empty()) std::memcpy(amounts, bytes.data(), std::min(bytes.size(), sizeof amounts));
      buffer.append(amounts, sizeof amounts);
      return reinterpret_cast<LPARAM>(Hand(buffer.data(), buffer.size(), buffer.size()));
    }
  }
  return 0;
}

// One session, made afresh for each input.
struct Session {
  // The order of the members matters, as each is built from those above it: the handler takes
  // frame, view and paths, the host takes the handler's model, the link takes the frame's window,
  // and the desk takes nearly all of them. Destruction runs the other way, so the desk goes first
  // and the driver outlasts the window.
  platform::TestDriver driver;
  TradeSessionPaths paths{tradefuzz::Folder(), tradefuzz::Folder() + "cfg/", tradefuzz::Folder() + "prog/",
                          "../svcclient/svcclient", "../svcclient/"};
  View view;
  Frame frame;
  TradeEventHandler handler{frame, view, paths};
  tradefuzz::Host host{handler.Model()};
  tradefuzz::Quotes quotes;
  tradefuzz::Page page;
  AutoOrderPanel panel;
  Codes codes;
  TradeLink link{frame.Window(), codes};
  TradeDesk desk{TradeDeskServices{handler.Model(), handler.Log(), host, quotes, page, panel, link, paths.dataPrefix,
                                   [](std::uint32_t) { return true; }}};

  // The frame is built before the handler and the desk exist, so its pointers to them can be set
  // only here, once all members stand.
  Session() {
    BindLibrary();
    frame.handler = &handler;
    frame.desk = &desk;
    SetTradeMessageOwner(frame.Window());
    desk.SetServiceRights(0x0C);
    TradeSessionModel& m = handler.Model();
    m.investorId = "80001";
    m.tradingDay = "20230901";
    tradefuzz::AddContracts(m.contracts, 5);
    host.quote.last = 3700000;
    host.quote.bids[0].price = 3699000;
    host.quote.asks[0].price = 3701000;
  }
  // This body runs before any member is destroyed, so the desk and the log are still whole when
  // they are cleared and closed. A buffer left in gOwned is no failure. It goes to std::free
  // directly, as FreeBuffer would erase from the set during the loop. The set must end empty, or
  // old addresses would pass as owned in the next input.
  ~Session() {
    desk.Clear();
    handler.Log().CloseTradeLog();
    TraderDll() = {};
    for (void* buffer : gOwned) std::free(buffer);
    gOwned.clear();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Session s;
  // The modulo gives a page from 0 to kQueryPage, and automation is on just for pages from
  // kLoggedIn upwards.
  s.handler.Model().page = data[0] % (tradepage::kQueryPage + 1);
  s.handler.Model().automationActive = s.handler.Model().page >= tradepage::kLoggedIn;
  std::size_t at = 1;
  // Written as a sum because size - 2 would wrap round for a one-byte input. Each round uses up at
  // least the code and flags bytes, so the loop ends.
  while (at + 2 <= size) {
    const EventShape& e = kEvents[data[at] % std::size(kEvents)];
    const std::uint8_t flags = data[at + 1];
    at += 2;
    const std::string_view bytes = fuzzing::TakePart(data, size, at);
    const bool error = (flags & 1) != 0;
    const Shape shape = error ? e.failed : e.ok;
    // The null flag has no effect on a number, which has no buffer to leave out. Flags of 3 on
    // teContract select its failed shape, a text, and then pass 0 in its place, with nothing added
    // to gOwned.
    const LPARAM lParam = (flags & 2) != 0 && shape != Shape::kNumber ? 0 : Buffer(shape, e.size, bytes);
    // The handler is called directly, and the messages waiting after it are delivered before the
    // next event, so the effects of one event do not run into those of the next.
    s.handler.OnTradeEvent(MakeTradeEventWParam(e.code, error), lParam);
    s.driver.ProcessPending();
  }
  // Every position the book holds came from sound numbers.
  for (const InvestorPosition_Lite& p : s.desk.Book().Entries()) {
    // Position records carry raw input bytes, so a volume below zero can reach the desk, and it
    // must not end up in the book.
    if (p.volume < 0) __builtin_trap();
  }
  return 0;
}
