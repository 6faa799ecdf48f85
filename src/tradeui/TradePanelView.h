// The trading panel's widgets: the login page with its keypad and drawn
// code, the notice and check pages, the page tree (docked) or tab strip
// (floating), the command strip, the order entry area and the lists area.
// It shows what the trade session tells it (TradeView) and hands every click
// to the session through the callbacks; where it sits and which page it shows
// follow the layout rules of PanelLayout.h. The order panels are
// OrderPanels.h's, the lists OrderLists.h's. GUI thread only.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "controls/XPEdit.h"
#include "controls/XPTabControl.h"
#include "controls/XPTreeView.h"
#include "trade/TradeSession.h"
#include "tradeui/LoginForm.h"
#include "tradeui/OrderLists.h"
#include "tradeui/OrderPanels.h"
#include "tradeui/PanelLayout.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QComboBox;
class QCheckBox;
class QRadioButton;
class QTabBar;

namespace tradeui {

// The lists of the trade page: positions, orders, trades, condition orders.
class ListsArea : public QWidget {
 public:
  explicit ListsArea(QWidget* parent);
  std::array<QWidget*, 4> parts{};
  PositionsPart* positions = nullptr;
  OrdersPart* orders = nullptr;
  TradesPart* trades = nullptr;
  QWidget* splitter = nullptr;
  // Lays the parts out for the page (12 two lists, 13 orders, 14 trades, 15 positions, 22 condition orders).
  void LayOut(int page, bool sideBySide, int first, int second, int pPercent, int pPercentWidth);
  // A drag of the splitter by delta pixels (right or down) ended: the
  // positions part's new size and the area's, along the split.
  std::function<void(int positionsSize, int areaSize)> onSplitterMoved;
  void SplitterDragged(int delta);

 private:
  bool sideBySide_ = false;
  int first_ = 0, second_ = 1;
};

class TradePanelView : public QWidget, public TradeView {
 public:
  explicit TradePanelView(QWidget* parent);
  ~TradePanelView() override;

  // TradeView.
  void SetText(TradeText control, const std::string& utf8, TextColor color) override;
  std::string Text(TradeText control) const override;
  void ShowPage(int page) override;
  void OrdersChanged() override;
  void TradesChanged() override;
  void ContractsChanged() override {
    if (onContractsChanged) onContractsChanged();
  }
  void BanksChanged() override {
    if (onBanksChanged) onBanksChanged();
  }

  // The page shown: the login page while the panel is locked, whatever page
  // the session is on behind the lock.
  int Page() const { return page_; }
  void SetLocked(bool locked);
  bool Locked() const { return locked_; }
  // Docked under the page or floating over the main window.
  bool Docked() const { return docked_; }
  void SetDocked(bool docked);
  void SetUiMode(int mode) { uiMode_ = mode; }
  int UiMode() const { return uiMode_; }
  void SetCollapsed(bool on) { collapsed_ = on; }
  bool Collapsed() const { return collapsed_; }
  void SetListLayout(bool sideBySide, int first, int second, int pPercent, int pPercentWidth);
  // The floating caption: the application title, or the connection banner when below 0.
  void SetConnectionState(int state) {
    connection_ = state;
    update();
  }
  void SetTitle(const std::string& utf8) {
    title_ = utf8;
    update();
  }
  // Runs the layout for the current size, page and state.
  void Panel7Resize();
  const PanelGeometry& Geometry() const { return geometry_; }

  // Login page.
  QListWidget* servers = nullptr;  // XPListBox1
  QLineEdit* account = nullptr;    // XPEdit4
  QLineEdit* password = nullptr;   // XPEdit5
  QComboBox* securityType = nullptr;
  QLineEdit* code = nullptr;  // XPEditSK1
  QWidget* drawnCode = nullptr;
  std::array<QRadioButton*, 4> uiButtons{};
  QCheckBox* saveAccount = nullptr;
  QPushButton* loginButton = nullptr;  // XPButton5
  QPushButton* loginExit = nullptr;    // XPButton6
  QLabel* status = nullptr;            // Label10
  QWidget* softKey = nullptr;          // ImageSoftKey: opens the keypad
  QWidget* keypad = nullptr;           // PanelSoftKey
  std::array<QPushButton*, 10> keys{};
  QPushButton* backspace = nullptr;
  // The drawn code's digits and how they are drawn.
  void SetDrawnCode(const DrawnCode& c);
  const DrawnCode& Drawn() const { return drawn_; }
  void SetKeypad(const std::array<int, 10>& digitOfKey);
  // Enables or disables the login page's inputs as a whole.
  void EnableLoginInputs(bool on);
  // The focus left the password or a key: the keypad closes unless the
  // focus went to the password or to one of the eleven keys.
  void KeypadFocusLeft();

  // Notice pages, check page, task page.
  controls::TXPRichEdit* notice = nullptr;  // XPRichEdit1
  QPushButton* confirm = nullptr;       // XPButton19
  QPushButton* noticeExit = nullptr;    // XPButton18
  QPushButton* checkConfirm = nullptr;  // XPButton50
  QLabel* checkText = nullptr;

  // Tree, tab strip, commands.
  controls::TXPTreeView* tree = nullptr;    // XPTreeView1
  controls::TXPTabControl* tabs = nullptr;  // XPTabControl1
  // The tree's selected item (-1: none), and a pick of one as by the user:
  // it goes through the change guard and the change.
  int TreeRow() const;
  void SelectTreeRow(int index);
  std::array<controls::TXPButton*, 4> commandButtons{};  // close, float, hide, lock
  QPushButton* collapse = nullptr;               // XPButton48
  StandardOrderPanel* entry = nullptr;           // UI modes 0 and 3
  KeyboardOrderPanel* keyboard = nullptr;
  FastOrderPanel* fast = nullptr;
  ListsArea* lists = nullptr;
  QLabel* pageStandIn = nullptr;  // queries and bank pages
  QLabel* disclaimer = nullptr;   // Label27 on the login page
  QWidget* helpPage = nullptr;    // Panel25 (page 19)
  QLabel* webLink = nullptr;      // Label38
  QLabel* helpLink = nullptr;     // Label41
  // The help page's lines and its two addresses (empty: the line is hidden).
  void SetHelpTexts(const std::vector<std::string>& lines, const std::string& web, const std::string& help);
  std::function<void()> onDisclaimer;
  std::function<void(const std::string& address)> onOpenAddress;
  // Pages whose content other widgets show (placed from onLaidOut): the view
  // leaves the lists and the page stand-in out on them.
  std::set<int> ownedPages;
  std::function<void()> onLaidOut;
  // Texts the view keeps for pages other widgets show (the bank page's).
  std::function<void(TradeText control, const std::string& utf8, TextColor color)> onOtherText;
  std::function<void()> onBanksChanged;
  QWidget* CheckPage() const { return checkPage_; }

  // What the view hands to the session.
  std::function<void()> onLogin, onConfirm, onNoticeExit, onCheckConfirm, onLoginExit;
  std::function<void(int command)> onCommand;  // 0 close, 1 float, 2 hide, 3 lock
  std::function<bool(int index)> onTreeChanging;
  std::function<void(int index)> onTreeChanged;
  std::function<void(bool buy)> onOrder;
  std::function<void()> onCollapse;
  std::function<void()> refillOrders, refillTrades, onContractsChanged;
  std::function<void(QRect)> onFloatingMoved;
  std::function<void(int page)> onPageShown;
  std::function<void()> onPageLaidOut;  // the session's own, beside the page's observers
  // The trade connection's state as the event handler keeps it (below 0: lost).
  std::function<int()> connectionSource;
  // The splitter strip over the docked panel (Splitter2) and its height.
  QWidget* banner = nullptr;
  std::function<int()> bannerHeightSource;
  // The strip was dragged: the height the docked panel is asked to take.
  std::function<void(int height)> onDockedHeightDragged;
  void PlaceBanner();
  // F1-F9 inside the panel: true when the key was taken.
  std::function<bool(int functionKey)> onFunctionKey;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void moveEvent(QMoveEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void buildLoginPage();
  void buildPages();
  void place(QWidget* w, const Box& b);
  void selectTreeQuietly(int index);
  bool IsKeypadControl(const QObject* w) const;

  int page_ = 0;
  int sessionPage_ = 0;  // the page the session last showed
  bool locked_ = false;
  bool docked_ = true;
  int uiMode_ = 0;
  bool collapsed_ = false;
  bool sideBySide_ = false;
  int first_ = 0, second_ = 1, pPercent_ = 500000, pPercentWidth_ = 465000;
  int connection_ = 0;
  std::string title_ = "卡洛星盘";
  bool quiet_ = false;
  PanelGeometry geometry_;
  DrawnCode drawn_;
  QWidget* loginForm_ = nullptr;   // Panel11
  QWidget* noticePage_ = nullptr;  // Panel13
  QWidget* checkPage_ = nullptr;   // Panel21
  QWidget* commands_ = nullptr;    // PanelCmdBtn
  std::map<TradeText, std::string> texts_;
  // Dragging or sizing the floating panel: the hit code and where it began.
  int dragHit_ = 0;
  QPoint dragStart_;
  QRect dragGeometry_;
};

// The banner texts of a lost trade connection (state below 0), UTF-8.
std::string ConnectionBanner(int state);

}  // namespace tradeui
