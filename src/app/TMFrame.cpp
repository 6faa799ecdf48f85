// The main window's construction, start-up (the login, the menus, the page)
// and shutdown in order, its window procedure and its frame painting. The
// connection (login service, clients, reconnection, subscription) is in
// TMFrameConnection.cpp, the message hub in TMFrameHub.cpp.
#include "app/TMFrame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "app/FrameAlarms.h"
#include "app/FramePages.h"
#include "app/FramePlacement.h"
#include "app/FrameQuoteHost.h"
#include "app/FrameReconnect.h"
#include "app/SaveFailureNotice.h"
#include "app/board/QuoteBoard.h"
#include "app/keydialogs/KeyDialogs.h"
#include "app/login/QuotePasswordChange.h"
#include "app/pagebar/PageBar.h"
#include "app/pagebar/PageCommands.h"
#include "app/pagebar/PageTable.h"
#include "app/trade/ProgramTradeSide.h"
#include "app/wizard/ProgramInstruments.h"
#include "app/wizard/TSmartKB.h"
#include "controls/EMenuBar.h"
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
#include "net/InfoSettings.h"
#include "net/LoginState.h"
#include "net/NetMessages.h"
#include "pages/PagePaths.h"
#include "pages/TTranspWnd.h"
#include "pages/ViewHistory.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/shell/DialogHost.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"
#include "quotes/ColumnSchemes.h"
#include "quotes/QuoteFields.h"
#include "quotes/QuoteListSettings.h"

namespace app {

namespace {

constexpr const char* kTitle = "卡洛星盘";
constexpr UINT kErrorBox = MB_TOPMOST | MB_ICONERROR;
constexpr int kCaptionStripHeight = 28;
constexpr const char* kSupportClient = "..\\svcclient\\svcclient.exe";

std::string UserSetting() { return UserFile("SETTING.INI"); }

}  // namespace

// ---------------------------------------------------------------- construction

TMFrame::TMFrame(FrameParts parts)
    : platform::TForm(nullptr, 0),
      parts_(std::move(parts)),
      ownTrade_(parts_.trade ? nullptr : std::make_unique<ProgramTradeSide>()),
      ownAlarms_(parts_.alarms ? nullptr : std::make_unique<FrameAlarms>([this]() -> PageResolver* {
        auto* pages = dynamic_cast<FramePages*>(PageWindow_.get());
        return pages != nullptr ? &pages->Resolver() : nullptr;
      })),
      ownBoard_(parts_.quoteBoard ? nullptr : std::make_unique<QuoteBoard>(*this)),
      trade_(parts_.trade ? *parts_.trade : *ownTrade_),
      alarms_(parts_.alarms ? *parts_.alarms : *ownAlarms_),
      agents_(parts_.agents ? *parts_.agents : frameAgents_),
      board_(parts_.quoteBoard ? *parts_.quoteBoard : *ownBoard_),
      dialogs_(parts_.dialogs ? *parts_.dialogs : chromeDialogs_) {
  saveFailures_ = std::make_shared<SaveFailureNotice>(Handle());
  quoteHost_ = std::make_unique<FrameQuoteHost>(*this, [this]() -> TMultiViewMain* {
    auto* pages = dynamic_cast<FramePages*>(PageWindow_.get());
    return pages != nullptr ? pages->Page() : nullptr;
  });
  setWindowTitle(QString::fromUtf8(kTitle));
  resize(1024, 720);
  TradeLogHandle_ = 0;
  OrderRecords_ = std::make_unique<EArray<CKaloOrderField>>(128);
  TradeRecords_ = std::make_unique<EArray<Trade_Lite>>(256);
  BankRecords_ = std::make_unique<EArray<CKaloTransferBankField>>(4);
  ServerMinute_ = 0;
  for (auto& s : StatusIndex_) s = IndexQuote{};
  OrderContract_ = STKPTR{255, 255, 0xFFFF};
  CloseWithoutAsking_ = 0;
  ReconnectLeft_ = -1;
  CreateCommandSide();
  CreateWizard();
  chrome_ = std::make_unique<FrameChrome>(this, Handle());
  chromeDialogs_.SetChrome(chrome_.get());
  chromeDialogs_.SetOwner(this);
  info::TQQMsgDlg::onNewsFlash = [this](const std::string& headline) {
    if (auto* pages = dynamic_cast<FramePages*>(Pages())) info::OpenFlashedHeadline(pages->Page(), headline);
  };
  LayoutBars();
  LoadSkin();
  // Timer2 is armed while it has something to do (a wheel scroll waiting for
  // its resubscription, a headline in the ticker): an idle program is not woken.
}

TMFrame::~TMFrame() {
  // A frame still shown (its close refused) hides while its parts are whole:
  // the focus leaving a panel field runs that field's exit, which reaches
  // back into the frame.
  hide();
  wizard_.reset();
  hotkeyHelp_.reset();
  chromeDialogs_.SetChrome(nullptr);
  chromeDialogs_.SetOwner(nullptr);
  // The message and information-mine windows go with the frame they belong to.
  info::TQQMsgDlg::onNewsFlash = nullptr;
  info::CloseServerMessageWindows();
  info::CloseInfoMineWindow();
  menus_.reset();
  chrome_.reset();
  if (timer1On_) KillTimer(Handle(), kTimer1);
  if (timer2On_) KillTimer(Handle(), kTimer2);
  reconnect_.reset();  // waits for its thread
  keyFilter_.reset();
  SetRealDataLinks(nullptr);
  realData_.reset();
  info_.reset();
  pendingInfo_.reset();
  BankRecords_.reset();
  TradeRecords_.reset();
  OrderRecords_.reset();
  PageWindow_.reset();
  Blocks_.reset();
  OfflineData_.reset();
}

// ---------------------------------------------------------------- start-up

void TMFrame::FormCreate() {
  if (parts_.loadIndexStores) {
    parts_.loadIndexStores();
  } else {
    LoadIndexFiles(IndexManager());
  }
  NewsIndex().Load();
  PageCycling_ = 0;
  setWindowState(Qt::WindowMaximized);
  ReadFramePeriods();
  PageWindow_.reset();

  if (!ShowLoginDialog(false)) return;

  Blocks_ = std::make_unique<TBlockGroup>();
  // The trading panel exists before the menus ask whether trading is there.
  trade_.CreatePanel(*this);
  BuildMenus();
  InstallKeyFilter();
  timer1On_ = SetTimer(Handle(), kTimer1, 1000, nullptr) != 0;

  if (realData_) {
    if (realData_->ConnectAndLogin(UserName_)) {
      ReconnectLeft_ = kReconnectBudget;
      for (int m = 0; m < TDataIO::MarketCount(); ++m) TDataIO::Market(m)->ClearAllQuotes();
    } else {
      ::MessageBox(Handle(), "连接服务器失败，无法取得即时数据。  ", "网络错误", kErrorBox);
      DeleteRealDataClient();
    }
  }

  const std::string setting = UserSetting();
  tickFirst_ = mkt::ProfileInt(setting, "Parameter", "TickFirst", 1) != 0;
  trendFirst_ = mkt::ProfileInt(setting, "Parameter", "TrendFirst", 1) != 0;
  // 交易 starts checked when the last run ended with the panel put away: the
  // trade-button press that follows then leaves the panel hidden.
  if (menu_ && trade_.LibraryBound() && mkt::ProfileInt(setting, "PARAMETER", "Directbysell", 1) == 0) {
    menu_->SetChecked("N37", true);
    chrome_->ToolState().tradeDown = true;
  }
  PostMessage(Handle(), UM_OPEN_TRADE_PANEL_AT_START, 0, 0);
  quoteBoard_ = mkt::ProfileInt(setting, "Parameter", "QuoteBoard", 0) != 0;
  quoteCols_ = std::max(1, mkt::ProfileInt(setting, "Parameter", "QuoteCol", 2));
  const std::string boardBlock = mkt::ProfileString(setting, "Parameter", "QuoteBlock", "");
  BoardBlock_ = boardBlock.empty() ? nullptr : Blocks_->FindBlockByName(boardBlock.c_str());
  BoardBlockId_ = BoardBlock_ != nullptr ? static_cast<BlockRecord*>(BoardBlock_)->id : -1;
  board_.ApplyScheme();
  board_.Relayout();

  alarms_.Create(Handle());
  LookUpStatusIndices();
  platform::ShellHost* shell = platform::CurrentShellHost();
  if (shell != nullptr) {
    shell->StartProcess(platform::MapProgramName(".\\KaloMsgr.dll"), {std::to_string(Handle())}, "");
  }
  if (info_) AskNews();

  const std::string web = mkt::ProfileString("..\\cfg\\usersetting.ini", "UserInfo", "UserWeb", "");
  if (!web.empty() && ShellExecuteA(0, "open", "IEXPLORE.EXE", web.c_str(), nullptr, 7) <= 32 &&
      ShellExecuteA(0, "open", web.c_str(), nullptr, nullptr, 7) <= 32) {
    ::MessageBox(Handle(), "无法启动浏览器。  ", "错误", MB_ICONERROR);
  }

  // The first size question centres the normal placement; a saved one wins.
  ApplyWindowLimits();
  std::vector<RECT> monitors;
  for (const platform::MonitorArea& m : platform::Monitors()) monitors.push_back(m.monitor);
  if (auto placed = PlacementFromSetting(mkt::ProfileString(setting, "Parameter", "WndPos", ""), monitors)) {
    setWindowState(Qt::WindowNoState);
    setGeometry(placed->left, placed->top, placed->right - placed->left, placed->bottom - placed->top);
  }
  CMarketMerger::Instance()->Load();
  PostMessage(Handle(), controls::UM_START_SUPPORT, 0, 0);
}

void TMFrame::FormShow() {
  if (CloseWithoutAsking_ || PageWindow_) return;
  LoadQuoteListSettings();
  FindContributionIndex();
  if (parts_.pageWindow) {
    PageWindow_ = parts_.pageWindow();
  } else {
    auto pages = std::make_unique<FramePages>(
        this, Handle(), kCaptionStripHeight, [this] { return Blocks_.get(); }, parts_.views,
        [this] { return PageAreaBesideTrade(); });
    HookQuoteListReconnect(*pages);
    pages->SetReleaseToolsHook([this] {
      if (chrome_) chrome_->PressViewTool(-1);
    });
    // 分析 with a K-line view, 板块 with a quote list, the period tools with
    // either or a trend view.
    auto follow = [this](int kind) {
      ShowChartTools(kind == VIEW_KLINE, 0);
      ShowChartTools(kind == VIEW_REPORT, 3);
      ShowChartTools(kind == VIEW_TREND || kind == VIEW_KLINE || kind == VIEW_REPORT, 2);
    };
    pages->SetViewActivatedHook(follow);
    // The page opened active before the hook was there.
    if (PageView* active = pages->ActiveView()) follow(active->Kind());
    PageWindow_ = std::move(pages);
  }
  CreatePageCommands();
  PostMessage(Handle(), UM_REQUEST_SYSTEM_MESSAGES, 0, 0);
}

QRect TMFrame::PageAreaBesideTrade() {
  QRect area = chrome_->PageArea();
  const int board = board_.TakeRoom(area.left(), area.top(), area.width(), area.height());
  area.setWidth(std::max(0, area.width() - board));
  trade_.PlacePanel(area.left(), area.top(), area.width(), area.height());
  const int docked = trade_.DockedPanelHeight();
  if (docked > 0) area.setHeight(std::max(0, area.height() - docked));
  const int bar = trade_.QuickDealHeight();
  if (bar > 0) area.setTop(std::min(area.bottom() + 1, area.top() + bar));
  return area;
}

void TMFrame::RefitPage() {
  if (auto* pages = dynamic_cast<FramePages*>(PageWindow_.get())) {
    pages->Refit();
  } else {
    PageAreaBesideTrade();
  }
}

void TMFrame::SetQuoteBoardShown(bool on) {
  quoteBoard_ = on;
  if (menu_) menu_->SetChecked("Q1", on);
  board_.Relayout();
}

// ---------------------------------------------------------------- shutdown

bool TMFrame::FormCloseQuery() {
  if (CloseWithoutAsking_) return true;
  const std::string path = PageWindow_ ? PageWindow_->PagePath() : std::string();
  if (!ShowsDefaultPage(path)) {
    return ::MessageBox(Handle(), "退出金融投资分析系统？  ", "确认",
                        MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION | MB_TOPMOST) == IDYES;
  }
  const int answer = ::MessageBox(Handle(), "对默认页面所作的修改不会被保存，是否另存当前页面？  ", "确认",
                                  MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONQUESTION | MB_TOPMOST);
  if (answer == IDNO) return true;
  if (answer != IDYES) return false;
  if (PageWindow_ && PageWindow_->HasEmptyPane()) {
    ::MessageBox(Handle(), "请先指定空白窗口的内容。  ", "提示", MB_ICONINFORMATION);
    return false;
  }
  // A name the user cancels keeps the program open with the page as it is.
  return !PageWindow_ || PageWindow_->SaveAskingName();
}

void TMFrame::FormClose() {
  if (timer1On_) KillTimer(Handle(), kTimer1);
  timer1On_ = false;
  if (timer2On_) KillTimer(Handle(), kTimer2);
  timer2On_ = false;
  closing_ = true;
  // The support client started at log-in would outlive the program.
  if (platform::ShellHost* shell = platform::CurrentShellHost())
    shell->QuitProgram(platform::MapProgramName(kSupportClient));
  keyFilter_.reset();
  trade_.StopTradeLink();
  AutoOrdersArmed_ = 0;
  trade_.ClearConditionOrders();
  std::string investor;
  if (trade_.LibraryBound()) {
    investor = trade_.InvestorId();
    trade_.Finalize();
  }
  trade_.FreeContractTable();
  // The trading panel opens where the trader left it at the next start.
  if (!investor.empty()) trade_.StoreTradePanelLayout(investor);

  ReconnectLeft_ = -1;
  DeleteInfoClient();
  if (realData_ && trade_.TradeLogOpen()) trade_.TradeLog(3072, "1|0|");
  DeleteRealDataClient();

  SaveSettings();
  alarms_.Destroy();
  if (PageWindow_) {
    const std::string path = PageWindow_->PagePath();
    if (!path.empty()) WriteStartPage(Settings().userFolder, path);
    PageWindow_->Close();
    PageWindow_.reset();
    TTranspWnd::Release();
  }
  // The quote lists' column schemes, as the lists left them.
  SaveColumnTables();
  FreeColumnTables();
  SaveNewsIndex();
  Blocks_.reset();
  OfflineData_.reset();
  CMarketMerger::FreeInstance();
  // A formula whose save failed is saved once more before the program ends.
  SaveUnsavedIndexFiles(IndexManager());
  // The loop ends with the close: what could not be saved is told now.
  if (saveFailures_) saveFailures_->ShowNow();
}

void TMFrame::SaveSettings() {
  const std::string setting = UserSetting();
  auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
  mkt::WriteProfileString(setting, "Parameter", "TickFirst", flag(tickFirst_));
  mkt::WriteProfileString(setting, "Parameter", "TrendFirst", flag(trendFirst_));
  const bool tradeChecked = menu_ && menu_->Checked("N37");
  mkt::WriteProfileString(setting, "Parameter", "Directbysell", flag(tradeChecked || trade_.FloatsPastLogin()));
  mkt::WriteProfileString(setting, "Parameter", "LastTheme", std::to_string(Settings().scheme));
  mkt::WriteProfileString(setting, "Parameter", "QuoteBoard", flag(quoteBoard_));
  mkt::WriteProfileString(setting, "Parameter", "QuoteCol", std::to_string(quoteCols_));
  const auto* block = static_cast<const BlockRecord*>(BoardBlock_);
  mkt::WriteProfileString(setting, "Parameter", "QuoteBlock",
                          block != nullptr ? std::string(block->name, strnlen(block->name, sizeof block->name)) : "");
  const int state = FullScreen() ? 1 : (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) ? 2 : 0;
  const QRect g = geometry();
  char pos[64];
  std::snprintf(pos, sizeof pos, "%d,%d,%d,%d,%d", state, g.left(), g.top(), g.width(), g.height());
  mkt::WriteProfileString(setting, "Parameter", "WndPos", pos);
}

bool TMFrame::CloseFrame() {
  if (closed_) return true;
  if (!FormCloseQuery()) return false;
  FormClose();
  closed_ = true;
  hide();
  // The message and information-mine windows close with the main window
  // (one of them may not take a close: the update notice turns over).
  info::CloseServerMessageWindows();
  info::CloseInfoMineWindow();
  QCoreApplication::quit();  // ends the program's loop (nothing when none runs)
  return true;
}

void TMFrame::closeEvent(QCloseEvent* e) {
  if (closed_) {
    e->accept();
    return;
  }
  e->ignore();
  PostMessage(Handle(), WM_CLOSE, 0, 0);
}

void TMFrame::reject() {
  if (!closed_) PostMessage(Handle(), WM_CLOSE, 0, 0);
}

// ---------------------------------------------------------------- messages and painting

LRESULT TMFrame::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER:
      if (wParam == kTimer1) {
        Timer1Timer();
        return 0;
      }
      if (wParam == kTimer2) {
        Timer2Timer();
        return 0;
      }
      break;
    case WM_CLOSE:
      // The login runs a modal loop on top of the frame's start-up: the
      // close waits until it has returned.
      if (inLogin_) {
        closePending_ = true;
      } else {
        CloseFrame();
      }
      return 0;
    case WM_PAINT:
      PaintFrame();
      break;
    case UM_FRAME_HANDOVER:
      TakeOverClients(wParam != 0);
      return 0;
    case UM_RECONNECT_DONE:
      FinishReconnect();
      return 0;
    case UM_SERVER_DISCONNECTED:
      if (connecting_) {
        if (wParam == kDisconnectKicked && lParam != 0) FreeSessionRecord(lParam);
        return 0;
      }
      OnServerDisconnected(wParam, lParam);
      return 0;
    case UM_RESUBSCRIBE:
      RebuildPushList(true);
      return 0;
    default: {
      LRESULT result = 0;
      if (HubMessage(msg, wParam, lParam, &result)) return result;
      break;
    }
  }
  return TForm::WndProc(msg, wParam, lParam);
}

void TMFrame::PaintFrame() {
  QImage& canvas = Canvas();
  if (canvas.isNull()) return;
  QPainter p(&canvas);
  p.fillRect(canvas.rect(), QColor(0, 0, 0));
  // The caption strip: the program's name and the install's caption text.
  const QRect strip(0, 0, canvas.width(), kCaptionStripHeight);
  p.fillRect(strip, QColor(0x1E, 0x2A, 0x44));
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  font.setPixelSize(16);
  p.setFont(font);
  p.setPen(QColor(255, 255, 255));
  QString caption = QString::fromUtf8(kTitle);
  const std::string extra = mkt::ProfileString("..\\CFG\\SETTING.INI", "PARAMETER", "Caption", "", 63);
  if (!extra.empty()) caption += QStringLiteral("  ") + QString::fromStdString(platform::GbkToUtf8(extra));
  p.drawText(strip.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, caption);
  const char* state = (GetConnectionState() == 3) ? "已联机" : "未联机";
  p.drawText(strip.adjusted(0, 0, -8, 0), Qt::AlignVCenter | Qt::AlignRight, QString::fromUtf8(state));
  p.end();
  PaintBorderRings(canvas, borderColours_);
}

}  // namespace app
