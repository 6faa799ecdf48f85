// The main window's connection to the quote service: the login service the
// login dialog drives, the hand-over of the clients the connect thread built,
// keep-alives and reconnection, the connect menu item, the real-time
// subscription (RebuildPushList) and the server's disconnections.
#include "app/TMFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "app/FramePages.h"
#include "app/FrameQuoteHost.h"
#include "app/FrameReconnect.h"
#include "app/login/QuotePasswordChange.h"
#include "app/login/TClientRight.h"
#include "formula/IndexFiles.h"
#include "formula/VxIndexManager.h"
#include "info/InfoMine.h"
#include "info/ServerMessages.h"
#include "market/CMarketMerger.h"
#include "market/CacheMerge.h"
#include "market/ProfileAccess.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TNewsIndex.h"
#include "market/UtilSettings.h"
#include "net/InfoLogin.h"
#include "net/InfoSettings.h"
#include "net/LoginState.h"
#include "net/NetMessages.h"
#include "pages/PagePaths.h"
#include "pages/ViewHistory.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/security/DataProtection.h"
#include "platform/shell/DialogHost.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"
#include "quotes/QuoteFields.h"

namespace app {

namespace {

constexpr const char* kNetFailure = "网络故障，与服务器的连接已断开。  ";
constexpr UINT kErrorBox = MB_TOPMOST | MB_ICONERROR;

// The three index instruments of the status bar: code and market.
struct IndexCode {
  const char* code;
  int market;
};
// The position in this table ties it to StatusIndex_: LookUpStatusIndices fills slot i from entry
// i, and RebuildPushList pairs slot i's code index with entry i's market. Reordering one without
// the other would subscribe the wrong instrument.
constexpr IndexCode kStatusIndices[3] = {{"000001", 0}, {"399001", 1}, {"000300", 0}};

bool SameEntry(const STKMS& a, const STKMS& b) { return a.market == b.market && a.index == b.index; }

// A linear scan from the end; two entries count as equal when market and index both match.
bool Contains(const EArray<STKMS>& list, const STKMS& e) {
  for (int i = list.GetCount() - 1; i >= 0; --i) {
    if (SameEntry(list.GetData()[i], e)) return true;
  }
  return false;
}

// The instrument's name record, or null when the entry names nothing known.
const STKNAME* NameOf(const STKMS& e) {
  // Valid indices run from 0 to Count() - 1, so an index equal to Count() already yields null. The
  // result points into the market's own name table and must not be kept beyond a rebuild of the
  // store.
  TMarketData* m = TDataIO::Market(e.market);
  if (m == nullptr || m->Names() == nullptr || e.index >= m->Count()) return nullptr;
  return &m->Names()[e.index];
}

}  // namespace

// ---------------------------------------------------------------- login

bool TMFrame::ShowLoginDialog(bool again) {
  platform::ModalFlag() = 1;
  inLogin_ = true;
  // Starts as "exit", the outcome that hands no connection on.
  int result = 2;
  if (parts_.loginDialog) {
    result = parts_.loginDialog(again, *this);
  } else {
    TClientRight dialog(this, again, *this);
    result = dialog.ShowModal();
  }
  platform::ModalFlag() = 0;
  inLogin_ = false;
  // A close noted while the dialog was up is carried out now that inLogin_ is clear. The flag is
  // cleared first, so the request is posted once.
  if (closePending_) {
    closePending_ = false;
    PostMessage(Handle(), WM_CLOSE, 0, 0);
  }
  // A connect thread that gave up half-way leaves nothing behind.
  pendingInfo_.reset();
  // A successful LoginQuoteService leaves connecting_ set until TakeOverClients clears it. If the
  // dialog ends between the two, the flag has to fall here, or Timer1Connection and
  // RebuildPushList would go on returning at once.
  connecting_ = false;
  ReadUserCredentials();

  // Leaving the first login ends the program; leaving a repeated one just returns to the running
  // window, without a connection.
  if (result == 2) {
    if (!again) QuitFromLogin();
    return false;
  }
  if (result == 3) {
    ::MessageBox(Handle(), "脱机浏览时不会显示即时数据。  ", "警告", MB_TOPMOST | MB_ICONWARNING);
    // A store that is already loaded serves offline browsing as it is; one is built here when none
    // exists, with 0 in place of a dialog window.
    if (!OfflineData_) {
      OfflineData_.reset(new (std::nothrow) TDataIO(0));
      if (!OfflineData_ || TDataIO::Status() != 0) {
        ::MessageBox(Handle(), "初始化数据失败。  ", "提示", kErrorBox);
        QuitFromLogin();
        return false;
      }
    }
  }
  // CreateQuoteClients returns nothing, so a failed build shows here through quitting_, whatever
  // result the dialog gave.
  if (quitting_) return false;
  trade_.SetTradeLinkWindow(Handle());
  trade_.StartTradeLink();
  return true;
}

void TMFrame::ReadUserCredentials() {
  // The account typed in the dialog is kept for the run even when the user
  // chose not to save it; otherwise the stored one.
  std::string name, password;
  if (!SessionAccount(&name, &password)) {
    const std::string file = UserFile("SERVER.INI");
    // Fifteen characters is what UserName_ holds beside its terminating zero. The password is read
    // with a far larger limit because the stored text is the protected form; if it can't be
    // unprotected, the password is empty.
    name = mkt::ProfileString(file, "Server", "UserName", "", 15);
    const std::string stored = mkt::ProfileString(file, "Server", "Password", "", 1023);
    password = platform::UnprotectText(stored).value_or(std::string());
  }
  // Both arrays are zeroed first and at most 15 bytes are copied, so the last byte stays zero: a
  // 20-byte name is cut to 15 and is still terminated.
  std::memset(UserName_, 0, sizeof UserName_);
  std::memset(Password_, 0, sizeof Password_);
  std::memcpy(UserName_, name.data(), std::min(name.size(), sizeof UserName_ - 1));
  std::memcpy(Password_, password.data(), std::min(password.size(), sizeof Password_ - 1));
}

// The close is posted, not carried out, because the callers are still inside the login,
// CreateQuoteClients even on the connect thread. quitting_ is set before the post so that
// ShowLoginDialog sees it.
void TMFrame::QuitFromLogin() {
  quitting_ = true;
  CloseWithoutAsking_ = 1;
  PostMessage(Handle(), WM_CLOSE, 0, 0);
}

int TMFrame::LoginBox(const char* text, const char* caption, UINT type) {
  return ::MessageBox(Handle(), text, caption, type);
}

// Builds the information client in pendingInfo_, out of the GUI thread's sight. On success it
// returns 0 with pendingInfo_ filled and connecting_ still true, for CreateQuoteClients to go on.
// Each failure drops the pending client, clears connecting_ and returns non-zero:
// LoginInfoServer's code, or 3 for the later steps and for lack of memory.
int TMFrame::LoginQuoteService(HWND parent, HWND progress, bool skipVersionCheck, bool reserved,
                               std::uint8_t loginMode) {
  connecting_ = true;
  // The separate reset destroys an earlier attempt's session before the new one is constructed;
  // the next line alone would have both alive for a moment.
  pendingInfo_.reset();
  pendingInfo_.reset(new (std::nothrow) InfoSession(Handle(), quoteHost_.get()));
  if (!pendingInfo_) {
    LoginBox("内存不足，无法连接服务器。  ", "错误", kErrorBox);
    connecting_ = false;
    return 3;
  }
  TNormalClnt& client = pendingInfo_->Client();
  const int e = LoginInfoServer(client, progress, loginMode != 0);
  if (e != 0) {
    SendMessage(progress, UM_MARKETS_FAILED, 0, e);
    // Codes 1 and 2 get no message box here, nor does a failure without a server text. The text
    // must be read before pendingInfo_ is reset, since the client belongs to that session.
    if (e != 1 && e != 2 && client.MessageText()[0] != '\0') {
      LoginBox(platform::GbkToUtf8(client.MessageText()).c_str(), "错误", kErrorBox);
    }
    pendingInfo_.reset();
    connecting_ = false;
    return e;
  }
  if (!skipVersionCheck && pendingInfo_->Startup().CheckClientVersion(progress) != 0) {
    pendingInfo_.reset();
    SendMessage(progress, UM_MARKETS_FAILED, 0, 0);
    LoginBox(kNetFailure, "登录提示", kErrorBox);
    connecting_ = false;
    return 3;
  }
  // The version is sent even when the check above was skipped. The configuration files are updated
  // only after that succeeded, and either failure ends in the common branch below.
  bool ok = pendingInfo_->Startup().SendClientVersion() == 0;
  if (ok) {
    SendMessage(progress, UM_UPDATE_STEP, 0, 0);
    ok = pendingInfo_->Startup().UpdateConfigFiles(progress) == 0;
  }
  if (!ok) {
    pendingInfo_.reset();
    SendMessage(progress, UM_MARKETS_FAILED, 0, 0);
    LoginBox(kNetFailure, "登录提示", kErrorBox);
    connecting_ = false;
    return 3;
  }
  return 0;
}

// Second half of the login, run on the connect thread: online it builds the market data store,
// offline it goes straight to the hand-over. A failed build asks the program to quit and hands
// nothing over.
void TMFrame::CreateQuoteClients(HWND dialog, bool offline) {
  if (!offline) {
    // The old tables go before the new ones are built (the build replaces them anyway).
    OfflineData_.reset();
    if (pendingInfo_) pendingInfo_->LendToMarketBuild();
    std::unique_ptr<TDataIO> store(new (std::nothrow) TDataIO(dialog));
    if (!store) {
      LoginBox("内存不足，初始化数据失败。", "提示", kErrorBox);
      QuitFromLogin();
      return;
    }
    // A store without a pending session counts as a failure too, even if its tables loaded. The
    // local store is then destroyed on return and OfflineData_ stays empty.
    if (TDataIO::Status() != 0 || !pendingInfo_) {
      LoginBox("初始化数据失败。  ", "提示", kErrorBox);
      QuitFromLogin();
      return;
    }
    // The store is in its place before the hand-over message goes out. SendMessage returns only
    // when the GUI thread has handled it, so the clients have been taken over by the time this
    // method ends.
    OfflineData_ = std::move(store);
  }
  // The clients are handed to the GUI thread only now that the build is done.
  SendMessage(Handle(), UM_FRAME_HANDOVER, offline ? 1 : 0, 0);
}

void TMFrame::WhileConnecting() { trade_.PrepareWidgets(*this); }

void TMFrame::TakeOverClients(bool offline) {
  DeleteRealDataClient();
  // The real-time client is only constructed here; in C1Click it is ConnectAndLogin that connects
  // it, and a failure there deletes it again.
  realData_.reset(new (std::nothrow) TRealDataClnt(Handle()));
  if (!realData_) ::MessageBox(Handle(), "内存不足，无法取得即时数据。  ", "提示", kErrorBox);
  // Without a pending session, as when offline, info_ stays as it is. Otherwise the old session
  // goes first, and the new one is in info_ and published before ArmSelect, the order
  // FinishReconnect also keeps.
  if (pendingInfo_) {
    DeleteInfoClient();
    info_ = std::move(pendingInfo_);
    info_->Publish(Handle());
    info_->Client().ArmSelect();
  }
  SetRealDataLinks(info_ ? this : nullptr);
  // Cleared last, once the members hold the new clients, because this flag is what keeps the GUI
  // thread's connection work away from them.
  connecting_ = false;
}

void TMFrame::AdoptClients(std::unique_ptr<InfoSession> info, std::unique_ptr<TRealDataClnt> realData) {
  // A null argument leaves the client already held in place.
  if (info) {
    info_ = std::move(info);
    info_->Publish(Handle());
  }
  if (realData) realData_ = std::move(realData);
  SetRealDataLinks(info_ ? this : nullptr);
}

void TMFrame::DeleteInfoClient() {
  if (!info_) return;
  info_.reset();
  // While a real-time client remains, the links stay set; RequestInstantMessages then finds no
  // info_ and does nothing.
  if (!realData_) SetRealDataLinks(nullptr);
}

void TMFrame::DeleteRealDataClient() { realData_.reset(); }

int TMFrame::GetConnectionState() const { return (info_ ? 1 : 0) | (realData_ ? 2 : 0); }

// ---------------------------------------------------------------- reconnection

void TMFrame::ReconnectServers() {
  if (info_ && realData_) return;
  if (reconnect_) return;  // one attempt at a time; its result is on its way
  // The two flags ask for the missing clients alone: with the information client lost and the
  // real-time one up they are true and false.
  reconnect_ = std::make_unique<ReconnectAttempt>(Handle(), quoteHost_.get(), !info_, !realData_, UserName_);
}

void TMFrame::FinishReconnect() {
  // Emptying reconnect_ first lets a later tick start a new attempt, whichever return is taken
  // below. The clients taken from the attempt are locals, so those not moved into members are
  // destroyed on return.
  std::unique_ptr<ReconnectAttempt> attempt = std::move(reconnect_);
  if (!attempt) return;
  std::unique_ptr<InfoSession> info = attempt->TakeInfo();
  std::unique_ptr<TRealDataClnt> realData = attempt->TakeRealData();
  // A login or a disconnection by the user since the attempt began wins:
  // what the attempt made then goes unused.
  if (connecting_ || ReconnectLeft_ < 0) return;
  if (info && !info_) {
    info_ = std::move(info);
    info_->Publish(Handle());
    info_->Client().ArmSelect();
  }
  // A half success is kept: if the information client came up but the real-time one did not, info_
  // stays and the next attempt asks for the real-time client only.
  if (!info_) return;
  if (realData && !realData_ && realData->ArmEvents()) realData_ = std::move(realData);
  if (!realData_) return;
  SetRealDataLinks(this);
  AfterReconnect();
  AskNews();
}

void TMFrame::AfterReconnect() {
  if (trade_.TradeLogOpen()) trade_.TradeLog(3072, "1|1|");
  // The full budget is restored for the next loss. Then the old quotes are cleared before the
  // agents reload and the page refreshes. The push list is sent whole, not as a difference, and
  // only when the page reports a count of 0.
  ReconnectLeft_ = kReconnectBudget;
  for (int m = 0; m < TDataIO::MarketCount(); ++m) TDataIO::Market(m)->ClearAllQuotes();
  agents_.ReloadAll();
  const int serverSorts = PageWindow_ ? PageWindow_->RefreshAfterReconnect() : 0;
  if (serverSorts == 0) RebuildPushList(false);
}

void TMFrame::AskNews() {
  if (!info_) return;
  // The flag is raised before the request goes out, so it is already set when an answer arrives.
  NewsIndex().requestPending = true;
  info_->Requests().RequestNewsList(false, 0);
}

void TMFrame::C1Click() {
  if (info_ && realData_) {
    if (::MessageBox(Handle(), "断开与服务器的连接？  ", "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) {
      return;
    }
    // Set before the clients go: -1 keeps Timer1Connection from reconnecting and makes
    // FinishReconnect discard an attempt still running.
    ReconnectLeft_ = -1;
    DeleteInfoClient();
    if (trade_.TradeLogOpen()) trade_.TradeLog(3072, "1|0|");
    DeleteRealDataClient();
    SetRealDataLinks(nullptr);
    ShowDisconnected();
    return;
  }
  // With either client missing, what is left of the connection is dropped and the login starts
  // afresh.
  DeleteInfoClient();
  if (realData_) {
    if (trade_.TradeLogOpen()) trade_.TradeLog(3072, "1|0|");
    DeleteRealDataClient();
  }
  SetRealDataLinks(nullptr);
  InitCurrentTime();
  ShowLoginDialog(true);
  // The dialog's return value is not needed: if it ended without handing over an information
  // client, there is nothing to go on with.
  if (!info_) return;
  // A failed real-time login costs only the live quotes; the information client stays and the
  // requests below are still sent.
  if (realData_) {
    if (realData_->ConnectAndLogin(UserName_)) {
      AfterReconnect();
    } else {
      ::MessageBox(Handle(), "连接服务器失败，无法取得即时数据。  ", "网络错误", kErrorBox);
      DeleteRealDataClient();
    }
  }
  info_->Requests().RequestSystemMessages();
  AskNews();
}

void TMFrame::Timer1Connection() {
  if (connecting_) return;  // the connect thread is building: hands off
  const DWORD now = GetTickCount();
  // Remembers a heartbeat sent in this tick, so the periodic one below doesn't repeat it when both
  // fall due together.
  bool realBeat = false;
  if (realData_ && realData_->HeartbeatDue(now)) {
    realData_->SendHeartbeat();
    realBeat = true;
  }
  if (ticks_ % 57 == 0) {
    if (info_) info_->Client().SendHeartbeat();
    if (realData_ && !realBeat) realData_->SendHeartbeat();
  }
  if (info_) info_->Requests().RetireUnanswered();
  CodeTableCountdowns();
  if (info_ && realData_) {
    AdvanceIndicator(realData_->Congested());
    return;
  }
  // With a client missing, the computer's UTC clock stands in as minute of the day: 90,000,000 ms
  // is 1500 minutes, and 1500 % 1440 gives 60, that is 01:00.
  const std::uint32_t utc = static_cast<std::uint32_t>((platform::UtcNowMs() / 60'000) % 1440);
  ServerMinute_ = static_cast<std::int32_t>(utc);
  dialogs_.RepaintPanel(6);
  // A full budget marks the first tick after a loss, which retries at once and goes from 12 to 11.
  // After that one unit is used at each tick divisible by 5, even if an attempt is still running
  // and ReconnectServers returns at once.
  if (ReconnectLeft_ == kReconnectBudget) {
    ReconnectLeft_ = kReconnectBudget - 1;
    ReconnectServers();
  } else if (ticks_ % 5 == 0) {
    if (ReconnectLeft_ > 0) {
      --ReconnectLeft_;
      ReconnectServers();
    } else if (ReconnectLeft_ == 0) {
      // The budget is spent. Going to -1 before the post makes the question in
      // OnServerDisconnected come once, and from then on neither branch retries.
      ReconnectLeft_ = -1;
      PostMessage(Handle(), UM_SERVER_DISCONNECTED, 1, 0);
    }
  }
}

// ---------------------------------------------------------------- subscription

void TMFrame::SetOrderContract(const STKPTR& instrument) {
  const bool changed = OrderContract_.market != instrument.market || OrderContract_.index != instrument.index;
  OrderContract_ = instrument;
  // Posted, so the caller returns before any resubscription, and an unchanged contract causes
  // none.
  if (changed) PostMessage(Handle(), UM_RESUBSCRIBE, 0, 0);
}

void TMFrame::RebuildPushList(bool incremental) {
  // Both clients and the page are needed. The sources below are added in order of precedence: once
  // the list holds kMaxPushEntries, later ones such as the quote board's members are left out.
  if (connecting_ || !info_ || !realData_ || !PageWindow_) return;
  auto list = std::make_unique<EArray<STKMS>>(384);
  auto full = [&] { return list->GetCount() >= kMaxPushEntries; };
  // Filtered entries: a known instrument of a market and class the user may
  // see, not in the list yet.
  auto add = [&](const STKMS& e) {
    if (full()) return;
    const STKNAME* name = NameOf(e);
    if (name == nullptr || !HasMarketRight(e.market, name->cls)) return;
    if (Contains(*list, e)) return;
    list->Add(e);
  };

  for (const std::string& code : trade_.LinkSubscriptionCodes()) {
    if (full()) break;
    const STKNAME* found = FindLinkContract(code.c_str(), ServerMinute_);
    if (found != nullptr) add(STKMS{found->market, found->codeIndex});
  }
  // The order contract: a price word reads its live quote even when no view
  // of the page watches it.
  if (OrderContract_.market != 255) add(STKMS{OrderContract_.market, OrderContract_.index});
  for (const STKMS& e : trade_.PositionInstruments()) add(e);
  for (const STKMS& e : trade_.ConditionOrderInstruments()) add(e);
  for (const STKMS& e : alarms_.UnfiredAlarmInstruments()) add(e);
  PageWindow_->AddWatchedStocks(*list);
  for (const STKMS& e : agents_.AgentInstruments()) add(e);
  for (int i = 0; i < 3; ++i) {
    // These go in directly, past the rights filter in add, so the index strip's quotes are
    // subscribed whatever the user's rights, as long as there is room.
    if (StatusIndex_[i].codeIndex != -1 && !full()) {
      list->Add(STKMS{static_cast<std::uint8_t>(kStatusIndices[i].market),
                      static_cast<std::uint16_t>(StatusIndex_[i].codeIndex)});
    }
  }
  for (const STKMS& e : board_.VisibleMembers()) add(e);
  // The page adds its stocks without passing through add and can exceed the limit. The tail is
  // cut: of 300 entries the last 44 go.
  if (list->GetCount() > kMaxPushEntries) list->SetSize(kMaxPushEntries);

  const EArray<STKMS>* current = realData_->Subscription();
  if (!incremental || current == nullptr) {
    const int count = list->GetCount();
    realData_->SubscribeQuotes(list, count, 1);
    return;
  }
  // The wanted list is split against the current subscription, each part keeping its order.
  std::vector<STKMS> fresh, kept;
  for (int i = 0; i < list->GetCount(); ++i) {
    const STKMS e = list->GetData()[i];
    (Contains(*current, e) ? kept : fresh).push_back(e);
  }
  // New entries must lead, because the second argument counts them from the front. With A and B
  // subscribed and A and C wanted, the list becomes C, A with a count of 1.
  if (!fresh.empty()) {
    list->RemoveAll();
    for (const STKMS& e : fresh) list->Add(e);
    for (const STKMS& e : kept) list->Add(e);
    realData_->SubscribeQuotes(list, static_cast<int>(fresh.size()), 1);
  } else if (static_cast<int>(kept.size()) < current->GetCount()) {
    // Nothing is new but something was dropped: with A and B subscribed and only A wanted, 1 < 2,
    // so the shorter list is sent with a count of 0.
    realData_->SubscribeQuotes(list, 0, 1);
  }
  // Otherwise nothing changed: the list goes, nothing is sent.
}

void TMFrame::LookUpStatusIndices() {
  for (int i = 0; i < 3; ++i) {
    // Reset first, so an index whose market or code is not found keeps code index -1, which
    // RebuildPushList skips.
    StatusIndex_[i] = IndexQuote{};
    TMarketData* m = TDataIO::Market(kStatusIndices[i].market);
    if (m == nullptr) continue;
    const int index = m->FindCodeIndex(kStatusIndices[i].code);
    if (index < 0) continue;
    StatusIndex_[i].codeIndex = index;
    // Without a quote table the instrument is still found, and its figures stay 0 for now.
    if (m->Quotes() != nullptr) {
      const STKREAL& q = m->Quotes()[index];
      StatusIndex_[i].prevClose = q.prevClose;
      StatusIndex_[i].last = q.last;
      StatusIndex_[i].amount = q.amount;
    }
  }
}

// ---------------------------------------------------------------- disconnection

void TMFrame::OnServerDisconnected(WPARAM wParam, LPARAM lParam) {
  // The server ended the session: both clients go and the budget is set to -1, so that
  // Timer1Connection doesn't log in again by itself.
  if (wParam == kDisconnectKicked) {
    DeleteInfoClient();
    if (realData_) {
      if (trade_.TradeLogOpen()) trade_.TradeLog(3072, "1|0|");
      DeleteRealDataClient();
    }
    ReconnectLeft_ = -1;
    ShowDisconnected();
    if (lParam != 0) {
      // The text begins 20 bytes into the record. The extra zeroed byte terminates it even if it
      // fills the record. This handler frees the record, so the copy has to come first.
      char text[kSessionRecordSize - 20 + 1] = {};
      std::memcpy(text, reinterpret_cast<const char*>(lParam) + 20, kSessionRecordSize - 20);
      FreeSessionRecord(lParam);
      ::MessageBox(Handle(), platform::GbkToUtf8(text), "提示", MB_ICONWARNING | MB_TOPMOST);
    } else {
      ::MessageBox(Handle(), "由于其他同名用户登录，您已被行情服务器断开。  ", "提示", MB_ICONWARNING);
    }
    return;
  }
  // Sent by Timer1Connection when its attempts are used up; on yes, C1Click opens the login
  // dialog.
  if (wParam == 1) {
    ShowDisconnected();
    update();
    if (::MessageBox(Handle(), "网络故障，与服务器的连接已断开。是否重新连接？  ", "错误",
                     MB_YESNO | MB_ICONERROR | MB_TOPMOST) == IDYES) {
      C1Click();
    }
    return;
  }
  // lParam 0 means the information client, 1 the real-time one. The client is deleted only if its
  // connection is really closed, so a late message can't take down a replacement that is up. The
  // budget is left alone, and Timer1Connection takes up the reconnection.
  if (lParam == 0 && info_ && info_->Client().m_hSocket == INVALID_SOCKET) {
    DeleteInfoClient();
  } else if (lParam == 1 && realData_ && !realData_->IsOpen()) {
    DeleteRealDataClient();
    if (trade_.TradeLogOpen()) trade_.TradeLog(3072, "1|0|");
  }
}

void TMFrame::ShowDisconnected() {
  IndicatorTag_ = 0;
  IndicatorHint_ = "未联机";
  dialogs_.RepaintPanel(5);
}

// ---------------------------------------------------------------- real-time links

void TMFrame::RequestInstantMessages(std::uint32_t value) {
  if (info_) info_->Requests().RequestInstantMessages(value);
}

void TMFrame::MergeAdvice(TMarketData& market, const char* code, const BYTE* record) {
  MergeInstrumentAdvice(market, code, record, 1);
}

// Reads the flag that ShowLoginDialog holds at 1 while the dialog runs.
bool TMFrame::ModalOpen() const { return platform::ModalFlag() != 0; }

}  // namespace app
