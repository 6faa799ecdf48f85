/*
 * Builds the trading panel's widgets once and from then on shows, hides and places them. Page
 * changes, docking and resizing end in Panel7Resize, which hands the current state to LayOutPanel
 * and puts each widget into the box it gets back. User actions leave through callbacks that may be
 * unset and are tested before use. Texts come in through SetText, which remembers them and sends
 * those it has no widget for to a callback. While floating, the panel draws its own frame and
 * caption and turns mouse drags into moves and resizes.
 */
#include "tradeui/TradePanelView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTextEdit>
#include <algorithm>
#include <functional>

#include "controls/XPButton.h"
#include "controls/XPCheckBox.h"
#include "controls/XPComboBox.h"
#include "controls/XPEdit.h"
#include "controls/XPListBox.h"
#include "controls/XPRadioButton.h"

namespace tradeui {
namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// The login page's group, laid out once; Panel11Resize centres it.
constexpr int kGroupWidth = 560;

// A picture on the login page that answers a left click released over it.
class ClickablePicture : public QWidget {
 public:
  explicit ClickablePicture(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }
  std::function<void()> onClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick) onClick();
  }
};

// The drawn code: white, each digit turned and coloured as drawn. A click
// asks for a new one.
class DrawnCodeWidget : public ClickablePicture {
 public:
  // Keeps a reference to the view's own record, so SetDrawnCode only has to change that record and
  // ask for a repaint.
  DrawnCodeWidget(QWidget* parent, const DrawnCode& code) : ClickablePicture(parent), code_(code) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QFont f("Tahoma");
    f.setPixelSize(22);
    p.setFont(f);
    for (int i = 0; i < static_cast<int>(code_.digits.size()) && i < 4; ++i) {
      // The colour has red in its lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
      const std::uint32_t c = code_.colours[i];
      // Saved and restored around each digit; otherwise the shifts and turns would add up from one
      // digit to the next.
      p.save();
      p.translate(20 * i + 2, 0);
      // The angle is in tenths of a degree and the sign is turned, because the painter rotates
      // clockwise: 150 leans the digit 15 degrees counter-clockwise.
      p.rotate(-code_.angles[i] / 10.0);
      p.setPen(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
      p.drawText(QRect(0, 0, 20, 24), Qt::AlignLeft | Qt::AlignTop, QString(QChar(code_.digits[i])));
      p.restore();
    }
  }

 private:
  const DrawnCode& code_;
};

// The picture that opens the soft keypad: a small keyboard.
class SoftKeyPicture : public ClickablePicture {
 public:
  explicit SoftKeyPicture(QWidget* parent) : ClickablePicture(parent) {
    setObjectName("ImageSoftKey");
    setToolTip(Q("软键盘"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect body = rect().adjusted(1, 3, -2, -3);
    p.fillRect(body, QColor(236, 236, 236));
    p.setPen(QColor(96, 96, 96));
    p.drawRect(body);
    // Three rows of keys and the space bar.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(64, 64, 64));
    const int keyW = 2, gap = 1, rows = 3;
    // Keys are two pixels wide with one between them, and the middle row starts one pixel further
    // right.
    for (int r = 0; r < rows; ++r)
      for (int x = body.left() + 2 + (r % 2); x + keyW < body.right() - 1; x += keyW + gap)
        p.drawRect(x, body.top() + 2 + r * 3, keyW, 2);
    p.drawRect(body.left() + body.width() / 4, body.bottom() - 3, body.width() / 2, 2);
  }
};

QLabel* Label(QWidget* parent, const char* text, int x, int y, int w = 70) {
  auto* l = new QLabel(Q(text), parent);
  l->setGeometry(x, y, w, 20);
  return l;
}

// The splitter between the two lists: a drag reports its distance when the button is let go.
class SplitterBar : public QWidget {
 public:
  SplitterBar(QWidget* parent, ListsArea& area) : QWidget(parent), area_(area) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override { start_ = e->globalPosition().toPoint(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const QPoint d = e->globalPosition().toPoint() - start_;
    // The bar's own shape tells its direction: 3 by 200 stands between lists side by side and
    // reports the horizontal distance, 400 by 3 lies between stacked lists and reports the
    // vertical one.
    area_.SplitterDragged(width() <= 3 && height() > width() ? d.x() : d.y());
  }

 private:
  ListsArea& area_;
  QPoint start_;
};

// The order area's hide button: a chevron drawn pixel by pixel, pointing
// left while the area is shown and right while it is hidden.
class ChevronButton : public QPushButton {
 public:
  explicit ChevronButton(QWidget* parent) : QPushButton(parent) { setObjectName("XPButton48"); }
  bool right = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(236, 240, 248));
    p.setPen(QColor(192, 192, 192));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const int cx = width() / 2, cy = height() / 2;
    // Five columns from the tip: the two arms in black, their outer pixels
    // in the greys that smooth the edge.
    for (int i = 0; i < 5; ++i) {
      // The columns run from the tip to the open end: from cx - 2 to cx + 2 when pointing left,
      // mirrored when pointing right.
      const int x = right ? cx + 2 - i : cx - 2 + i;
      // In the first column both arms fall on the same pixel, which makes the tip; each further
      // column is one row wider on either side.
      for (int dy : {-i, i}) {
        p.setPen(QColor(0, 0, 0));
        p.drawPoint(x, cy + dy);
        p.setPen(i == 4 ? QColor(216, 216, 216) : QColor(192, 192, 192));
        // The grey goes into the next column at the same height. The next pass draws its black one
        // row further out and so does not cover it.
        p.drawPoint(x + (right ? -1 : 1), cy + dy);
      }
      p.setPen(QColor(128, 128, 128));
      if (i == 4) p.drawPoint(x, cy + (i + 1) * (1));
    }
  }
};

// The splitter over the docked panel: the connection banner while the trade
// connection is lost.
class BannerStrip : public QWidget {
 public:
  BannerStrip(QWidget* parent, TradePanelView& panel) : QWidget(parent), panel_(panel) {
    setObjectName("Splitter2");
    setAutoFillBackground(true);
    setCursor(Qt::SizeVerCursor);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(236, 240, 248));
    setPalette(pal);
  }

 protected:
  // The strip is the splitter above the docked panel: dragging it up makes
  // the panel taller, down makes it lower.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    dragging_ = true;
    // Taken in screen coordinates, because the strip moves along with the panel's top edge during
    // the drag and its own coordinates would shift under the mouse.
    pressY_ = e->globalPosition().toPoint().y();
    baseHeight_ = panel_.height();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!dragging_ || !(e->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(e);
    // The height is worked out from the values at the press and not step by step. Pressed at 500
    // with a height of 300, the mouse at 470 asks for 300 - (470 - 500) = 330.
    if (panel_.onDockedHeightDragged)
      panel_.onDockedHeightDragged(baseHeight_ - (e->globalPosition().toPoint().y() - pressY_));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (dragging_ && e->button() == Qt::LeftButton) dragging_ = false;
    QWidget::mouseReleaseEvent(e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // With no source set the state counts as 0; text appears only for a negative state.
    const int state = panel_.connectionSource ? panel_.connectionSource() : 0;
    if (state >= 0) return;
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(QColor(255, 0, 0));
    p.drawText(QRect(0, 0, width() - 2, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QString::fromStdString(ConnectionBanner(state)));
  }

 private:
  TradePanelView& panel_;
  bool dragging_ = false;
  int pressY_ = 0;
  int baseHeight_ = 0;
};

QPushButton* XPButton(QWidget* parent, const char* caption) {
  auto* b = new controls::TXPButton(parent);
  b->setText(Q(caption));
  return b;
}

}  // namespace

// Meant for negative states, which is when the callers here ask: -1 and -2 have their own text and
// any other number gets the login error.
std::string ConnectionBanner(int state) {
  if (state == -1) return "交易服务器已断开。正在自动重连，请等待...";
  if (state == -2) return "您已被交易服务器断开。";
  return "重新登录时出现错误。";
}

ListsArea::ListsArea(QWidget* parent) : QWidget(parent) {
  setObjectName("Panel4");
  // The order of creation matches the part numbers used by LayOut and SplitterDragged: 0
  // positions, 1 orders, 2 trades, 3 the bare slot.
  positions = new PositionsPart(this);
  orders = new OrdersPart(this);
  trades = new TradesPart(this);
  // The fourth part is the condition-order page's place: the page itself
  // lies over it, so the slot is bare.
  parts = {positions, orders, trades, new QWidget(this)};
  splitter = new SplitterBar(this, *this);
  splitter->setObjectName("Splitter3");
  splitter->setAutoFillBackground(true);
}

// Turns a drag into a new size for the positions list. It applies only when two different parts
// are shown and positions, part 0, is one of them; otherwise the drag is ignored.
void ListsArea::SplitterDragged(int delta) {
  if (!onSplitterMoved || first_ == second_ || (first_ != 0 && second_ != 0)) return;
  const int size = sideBySide_ ? positions->width() : positions->height();
  // The first part grows with the drag, the second shrinks.
  const int moved = first_ == 0 ? size + delta : size - delta;
  // The size is sent together with the full length it is a part of. Nothing moves here: the new
  // division shows when the area is laid out again.
  onSplitterMoved(std::max(0, moved), sideBySide_ ? width() : height());
}

// Shows either one part over the whole area or two parts with a splitter. The arrangement is
// remembered because SplitterDragged needs it later to read a drag.
void ListsArea::LayOut(int page, bool sideBySide, int first, int second, int pPercent, int pPercentWidth) {
  sideBySide_ = sideBySide;
  first_ = first;
  second_ = second;
  // A part that is hidden keeps its last geometry.
  auto show = [&](int part, const Box& b) {
    parts[part]->setVisible(b.visible);
    if (b.visible) parts[part]->setGeometry(b.x, b.y, b.w, b.h);
  };
  // Hidden up front, so the single-list pages and a layout without a splitter need no further
  // step.
  splitter->hide();
  splitter->setCursor(sideBySide ? Qt::SizeHorCursor : Qt::SizeVerCursor);
  // Four page numbers stand for one list alone; any other page gives -1 and goes on to the
  // two-list layout.
  const int only = page == 13 ? 1 : page == 14 ? 2 : page == 15 ? 0 : page == 22 ? 3 : -1;
  if (only >= 0) {
    for (int i = 0; i < 4; ++i) show(i, i == only ? Box{0, 0, width(), height(), true} : Box{});
    return;
  }
  const TwoListLayout t = LayOutTwoLists(width(), height(), sideBySide, first, second, pPercent, pPercentWidth);
  for (int i = 0; i < 4; ++i) show(i, t.parts[i]);
  if (t.splitter.visible) {
    splitter->setGeometry(t.splitter.x, t.splitter.y, t.splitter.w, t.splitter.h);
    splitter->show();
  }
}

TradePanelView::TradePanelView(QWidget* parent) : QWidget(parent) {
  setObjectName("Panel7");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(236, 240, 248));
  setPalette(pal);
  // Without tracking, mouseMoveEvent would come only with a button held and the cursor could not
  // change over the edges.
  setMouseTracking(true);
  buildLoginPage();
  buildPages();
  // The banner is a child of the parent, not of this view, because it lies above the view's top
  // edge; it exists only if there is a parent.
  if (parent != nullptr) {
    banner = new BannerStrip(parent, *this);
    banner->hide();
  }
}

// Puts the strip directly above the docked panel: with the panel at y = 600 and a height of 10 it
// starts at 590. As a sibling it does not follow the view by itself, so the view's move, show and
// hide events and each layout call this. A height of 0 or a floating panel hides it.
void TradePanelView::PlaceBanner() {
  if (banner == nullptr) return;
  const int h = bannerHeightSource ? bannerHeightSource() : 10;
  const bool on = docked_ && isVisible() && h > 0;
  banner->setVisible(on);
  if (!on) return;
  banner->setGeometry(x(), y() - h, width(), h);
  banner->raise();
  banner->update();
}

TradePanelView::~TradePanelView() = default;

// Lays the login controls out once at fixed positions inside a group of fixed width. Later
// resizing moves only the group and the status line, not the single controls.
void TradePanelView::buildLoginPage() {
  loginForm_ = new QWidget(this);
  loginForm_->setObjectName("Panel11");
  auto* g = new QWidget(loginForm_);  // the centred group
  g->setObjectName("LoginGroup");
  g->setGeometry(0, 0, kGroupWidth, 176);
  Label(g, "交易服务器", 0, 4, 90);
  servers = new controls::TXPListBox(g);
  servers->setObjectName("XPListBox1");
  servers->setGeometry(0, 24, 150, 124);
  Label(g, "客户号:", 160, 26);
  account = new controls::TXPEdit(g);
  account->setObjectName("XPEdit4");
  account->setMaxLength(31);
  account->setGeometry(230, 26, 130, 22);
  Label(g, "交易密码:", 160, 54);
  password = new controls::TXPEdit(g);
  password->setObjectName("XPEdit5");
  password->setEchoMode(QLineEdit::Password);
  password->setMaxLength(63);
  password->setGeometry(230, 54, 130, 22);
  Label(g, "安全方式:", 160, 82);
  securityType = new controls::TXPComboBox(g);
  securityType->addItems({Q("验证码"), Q("动态密码")});
  securityType->setGeometry(230, 82, 80, 22);
  code = new controls::TXPEdit(g);
  code->setObjectName("XPEditSK1");
  code->setMaxLength(15);
  code->setGeometry(316, 82, 44, 22);
  auto* codePicture = new DrawnCodeWidget(g, drawn_);
  // A click on the picture replaces the code; the picture repaints from the same record.
  codePicture->onClick = [this] { SetDrawnCode(DrawNewCode()); };
  drawnCode = codePicture;
  drawnCode->setObjectName("PanelVerify");
  drawnCode->setGeometry(230, 104, 82, 24);
  // Only the drawn-code mode shows its picture; a dynamic password is typed alone.
  connect(securityType, &QComboBox::currentIndexChanged, this,
          [this](int index) { drawnCode->setVisible(index == 0); });
  static const char* modes[4] = {"普通", "键盘下单", "快单手", "套利"};
  for (int i = 0; i < 4; ++i) {
    uiButtons[i] = new controls::TXPRadioButton(g);
    uiButtons[i]->setText(Q(modes[i]));
    uiButtons[i]->setGeometry(160 + 74 * i, 128, 74, 20);
    connect(uiButtons[i], &QRadioButton::clicked, this,
            [this] { SetText(TradeText::kStatusLine, "电信、联通用户请分别登录电信、联通站点。", TextColor::kBlue); });
  }
  saveAccount = new controls::TXPCheckBox(g);
  saveAccount->setText(Q("保存客户号"));
  saveAccount->setGeometry(370, 26, 90, 22);
  loginButton = XPButton(g, "登录");
  loginButton->setObjectName("XPButton5");
  loginButton->setGeometry(230, 150, 64, 24);
  loginExit = XPButton(g, "退出");
  loginExit->setObjectName("XPButton6");
  loginExit->setGeometry(300, 150, 64, 24);
  softKey = new SoftKeyPicture(g);
  softKey->setGeometry(364, 55, 24, 20);
  static_cast<SoftKeyPicture*>(softKey)->onClick = [this] { keypad->show(); };
  keypad = new QWidget(g);
  keypad->setObjectName("PanelSoftKey");
  keypad->setGeometry(470, 26, 90, 124);
  keypad->hide();
  // The keys change the field in place: no copy of the password is made on the way.
  for (int i = 0; i < 10; ++i) {
    keys[i] = new controls::TXPButton(keypad);
    // Three keys to a row: key 4 sits at (30, 31), and key 9 alone at (0, 93), with the backspace
    // key to its right.
    keys[i]->setGeometry(30 * (i % 3), 31 * (i / 3), 28, 28);
    // The filter sees the focus leave a key, which decides whether the keypad stays open.
    keys[i]->installEventFilter(this);
    connect(keys[i], &QPushButton::clicked, this, [this, i] {
      // The keys obey the state of the password field, since EnableLoginInputs does not disable
      // them, and they stop at the keypad's own length limit.
      if (!password->isEnabled() || password->text().size() >= kKeypadPasswordMax) return;
      // Moves the caret to the end and drops any selection, so the digit is added and does not
      // replace marked text.
      password->end(false);
      // The digit is read from the key's caption, because SetKeypad may have put another digit on
      // the key than its number.
      password->insert(keys[i]->text().left(1));
    });
  }
  backspace = XPButton(keypad, "←退格");
  backspace->setGeometry(30, 93, 58, 28);
  backspace->installEventFilter(this);
  connect(backspace, &QPushButton::clicked, this, [this] {
    if (!password->isEnabled()) return;
    // Without this a selection would be deleted as a whole; so exactly the last character goes.
    password->end(false);
    password->backspace();
  });
  password->installEventFilter(this);
  disclaimer = new QLabel(Q("免责条款"), g);
  disclaimer->setObjectName("Label27");
  disclaimer->setGeometry(370, 152, 90, 20);
  disclaimer->setStyleSheet("color:rgb(0,0,255);text-decoration:underline;");
  disclaimer->setCursor(Qt::PointingHandCursor);
  // A label has no click signal; eventFilter turns the mouse release into the callback.
  disclaimer->installEventFilter(this);
  status = new QLabel(loginForm_);
  status->setObjectName("Label10");
  status->setAlignment(Qt::AlignCenter);
  // The callback is looked up at the click, so it can be set or replaced after the page is built.
  connect(loginButton, &QPushButton::clicked, this, [this] {
    if (onLogin) onLogin();
  });
  connect(loginExit, &QPushButton::clicked, this, [this] {
    if (onLoginExit) onLoginExit();
  });
}

// Creates everything outside the login page: the notice and check pages, the tree and tab strip,
// the command strip, the three order panels, the lists and the help page. Which of them is seen is
// left to Panel7Resize.
void TradePanelView::buildPages() {
  noticePage_ = new QWidget(this);
  noticePage_->setObjectName("Panel13");
  notice = new controls::TXPRichEdit(noticePage_);
  notice->setObjectName("XPRichEdit1");
  notice->setReadOnly(true);
  confirm = XPButton(noticePage_, "确认");
  noticeExit = XPButton(noticePage_, "退出");
  connect(confirm, &QPushButton::clicked, this, [this] {
    if (onConfirm) onConfirm();
  });
  connect(noticeExit, &QPushButton::clicked, this, [this] {
    if (onNoticeExit) onNoticeExit();
  });
  checkPage_ = new QWidget(this);
  checkPage_->setObjectName("Panel21");
  checkText = new QLabel(Q("为防止误触发，请检查以下各项“止损止盈”及“条件单”。要删除其中某项，点击其右侧的“删除”即可。"
                           "检查完毕请点击“确认”按钮。"),
                         checkPage_);
  checkText->setGeometry(8, 4, 900, 20);
  checkConfirm = XPButton(checkPage_, "确认");
  connect(checkConfirm, &QPushButton::clicked, this, [this] {
    if (onCheckConfirm) onCheckConfirm();
  });

  tree = new controls::TXPTreeView(this);
  tree->setObjectName("XPTreeView1");
  tree->setRootIsDecorated(false);  // a flat list of pages: no branch room
  for (const char* item :
       {"交易", "当日委托", "当日成交", "持仓", "条件单", "查询", "参数设置", "帮助及说明", "银期转帐", "交易统计"})
    new QTreeWidgetItem(tree, QStringList{Q(item)});
  tabs = new controls::TXPTabControl(this);
  tabs->setObjectName("XPTabControl1");
  for (const char* tab : {"F1 交易", "F2 当日委托", "F3 当日成交", "F4 持仓", "F5 条件单", "F6 查询", "F8 参数设置",
                          "F9 帮助及说明", "￥ 银期转帐"})
    tabs->addTab(Q(tab));
  // The tab strip has no report tab: its indexes are the tree's.
  auto changed = [this](int index) {
    // quiet_ is set while the code itself moves the selection; a negative index means no item is
    // current. Neither is a choice by the trader.
    if (quiet_ || index < 0) return;
    // A refused change puts tree and tabs back to the row of the page now laid out, quietly, so
    // that this does not ask again.
    if (onTreeChanging && !onTreeChanging(index)) {
      selectTreeQuietly(geometry_.treeIndex);
      return;
    }
    if (onTreeChanged) onTreeChanged(index);
  };
  // The tree and the tab strip end in the same handler, which works because equal indexes mean the
  // same page in both.
  connect(tree, &QTreeWidget::currentItemChanged, this,
          [this, changed](QTreeWidgetItem* item) { changed(tree->indexOfTopLevelItem(item)); });
  connect(tabs, &QTabBar::currentChanged, this, changed);

  // The strip asks for the name and the arrangement through these functions, so it needs no copy
  // that could go out of date.
  commands_ = new CommandStrip(
      this, [this] { return Text(TradeText::kInvestorName); }, [this] { return sideBySide_; });
  static const char* hints[4] = {"关闭", "浮动", "隐藏", "锁定"};
  static const char* glyphs[4] = {"×", "□", "_", "锁"};
  static const char* names[4] = {"XPButtonCmdClose", "XPButtonCmdFloat", "XPButtonCmdMinimize", "XPButtonCmdLock"};
  // The place in these arrays is the command number given to onCommand: 0 close, 1 float, 2 hide,
  // 3 lock. The hints, glyphs and object names have to keep the same order.
  for (int i = 0; i < 4; ++i) {
    commandButtons[i] = new controls::TXPButton(commands_);
    commandButtons[i]->setObjectName(names[i]);
    commandButtons[i]->Tag = i;
    commandButtons[i]->setFocusPolicy(Qt::TabFocus);  // a click leaves the focus where it was
    commandButtons[i]->setText(Q(glyphs[i]));
    commandButtons[i]->setToolTip(Q(hints[i]));
    commandButtons[i]->setGeometry(0, 21 * i, 21, 21);
    connect(commandButtons[i], &QPushButton::clicked, this, [this, i] {
      if (onCommand) onCommand(i);
    });
  }
  entry = new StandardOrderPanel(this, 0);
  keyboard = new KeyboardOrderPanel(this);
  fast = new FastOrderPanel(this);
  collapse = new ChevronButton(this);
  collapse->setObjectName("XPButton48");
  connect(collapse, &QPushButton::clicked, this, [this] {
    if (onCollapse) onCollapse();
  });
  lists = new ListsArea(this);
  // Shown in place of the page area for pages that are neither owned by others nor the help page.
  pageStandIn = new QLabel(this);
  pageStandIn->setAlignment(Qt::AlignCenter);
  helpPage = new QWidget(this);
  helpPage->setObjectName("Panel25");
  helpPage->setAutoFillBackground(true);
  QPalette white = helpPage->palette();
  white.setColor(QPalette::Window, Qt::white);
  helpPage->setPalette(white);
  for (QLabel** link : {&webLink, &helpLink}) {
    *link = new QLabel(helpPage);
    (*link)->setStyleSheet("color:rgb(0,0,255);text-decoration:underline;");
    (*link)->setCursor(Qt::PointingHandCursor);
    (*link)->installEventFilter(this);
  }
  webLink->setObjectName("Label38");
  helpLink->setObjectName("Label41");
  SetHelpTexts({"卡洛星盘 期货交易终端"}, "", "");
}

void TradePanelView::SetHelpTexts(const std::vector<std::string>& lines, const std::string& web,
                                  const std::string& help) {
  // The old lines are found by their object name, so any number of them can be replaced; they are
  // deleted at once so that none stays visible under the new ones.
  for (QLabel* old : helpPage->findChildren<QLabel*>("HelpLine")) delete old;
  int y = 12;
  for (const std::string& line : lines) {
    auto* l = new QLabel(Q(line), helpPage);
    l->setObjectName("HelpLine");
    l->setGeometry(16, y, 560, 20);
    // Needed because a child added to a parent that is already visible stays hidden until it is
    // shown itself.
    l->show();
    y += 24;
  }
  // Lines start at 12 and are 24 apart, and the links follow them: three lines lie at 12, 36 and
  // 60, the web link at 84 and the help link at 108. An empty link is hidden but its row stays
  // free.
  webLink->setText(Q(web));
  webLink->setGeometry(16, y, 560, 20);
  webLink->setVisible(!web.empty());
  helpLink->setText(Q(help));
  helpLink->setGeometry(16, y + 24, 560, 20);
  helpLink->setVisible(!help.empty());
}

// The keypad's circle is the password field, the ten keys and the backspace key; while the focus
// moves among these the keypad stays open.
bool TradePanelView::IsKeypadControl(const QObject* w) const {
  if (w == nullptr) return false;
  if (w == password || w == backspace) return true;
  return std::find(keys.begin(), keys.end(), w) != keys.end();
}

// Looks at where the focus is now, not at what lost it, so going from the password field to a key
// does not close the keypad.
void TradePanelView::KeypadFocusLeft() {
  if (!IsKeypadControl(QApplication::focusWidget())) keypad->hide();
}

// Serves two purposes: it closes the keypad when the focus leaves its controls, and it makes the
// labels that look like links answer a click. Focus events are passed on in any case; a click that
// reached a callback is used up.
bool TradePanelView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && IsKeypadControl(watched)) {
    // Another window taking the activation is no move of the focus on the page.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) KeypadFocusLeft();
  }
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == disclaimer && onDisclaimer) {
      onDisclaimer();
      return true;
    }
    if ((watched == webLink || watched == helpLink) && onOpenAddress) {
      // The address opened is the label's visible text, so SetHelpTexts has to be given the
      // address itself.
      onOpenAddress(static_cast<QLabel*>(watched)->text().toStdString());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TradePanelView::SetDrawnCode(const DrawnCode& c) {
  drawn_ = c;
  drawnCode->update();
}

// digitOfKey[i] is the digit shown on key i. The click handler reads the caption, so changing it
// here is enough to change what the key types.
void TradePanelView::SetKeypad(const std::array<int, 10>& digitOfKey) {
  for (int i = 0; i < 10; ++i) keys[i]->setText(QString::number(digitOfKey[i]));
}

// The exit button is left out and stays usable. The keypad needs no switching, since its handlers
// look at the password field.
void TradePanelView::EnableLoginInputs(bool on) {
  for (QWidget* w :
       std::initializer_list<QWidget*>{servers, account, password, code, securityType, saveAccount, loginButton})
    w->setEnabled(on);
  for (QRadioButton* b : uiButtons) b->setEnabled(on);
}

// Remembers each text before routing it, so Text() can answer also for controls whose widget lives
// on another page. The colour matters for the status line, the order hint and the texts passed on;
// the others ignore it.
void TradePanelView::SetText(TradeText control, const std::string& utf8, TextColor color) {
  texts_[control] = utf8;
  // The command strip draws the investor's name by asking Text(), so the new name shows only after
  // a repaint.
  if (control == TradeText::kInvestorName && commands_ != nullptr) commands_->update();
  const char* css = color == TextColor::kRed    ? "color:rgb(255,0,0);"
                    : color == TextColor::kBlue ? "color:rgb(0,0,255);"
                                                : "";
  switch (control) {
    case TradeText::kStatusLine:
      // Refusals stand out in the larger size; hints and progress are small.
      status->setText(Q(utf8));
      status->setStyleSheet(QString::fromLatin1(css) +
                            (color == TextColor::kRed ? "font-size:11pt;" : "font-size:9pt;"));
      break;
    case TradeText::kNotice:
      notice->setPlainText(Q(utf8));
      break;
    case TradeText::kConfirmButton:
      confirm->setText(Q(utf8));
      break;
    case TradeText::kExitButton:
      noticeExit->setText(Q(utf8));
      break;
    case TradeText::kOrderHint:
      entry->note->setText(Q(utf8));
      entry->note->setStyleSheet(css);
      break;
    case TradeText::kKeyboardVolume:
      keyboard->openable->setText(Q(utf8));
      break;
    case TradeText::kKeyboardFunds:
      keyboard->funds->setText(Q(utf8));
      break;
    case TradeText::kFastVolume:
      fast->openable->setText(Q(utf8));
      break;
    case TradeText::kFastFunds:
      fast->funds->setText(Q(utf8));
      break;
    default:
      // TradePanelPages sets this callback and gives the text to its queries or bank page, or
      // keeps it until that page is built.
      if (onOtherText) onOtherText(control, utf8, color);
      break;
  }
}

std::string TradePanelView::Text(TradeText control) const {
  const auto it = texts_.find(control);
  return it == texts_.end() ? std::string() : it->second;
}

void TradePanelView::ShowPage(int page) {
  sessionPage_ = page;
  // While locked the login page covers whatever the session asked for. The asked page stays in
  // sessionPage_, and onPageShown is told that one, not the page actually seen.
  page_ = locked_ ? tradepage::kLogin : page;
  Panel7Resize();
  if (onPageLaidOut) onPageLaidOut();
  if (onPageShown) onPageShown(page);
}

// Showing the remembered page again is enough for both directions: locking turns it into the login
// page, unlocking brings back the last page asked for, even one asked for while locked.
void TradePanelView::SetLocked(bool locked) {
  locked_ = locked;
  ShowPage(sessionPage_);
}

void TradePanelView::OrdersChanged() {
  if (refillOrders) refillOrders();
}

void TradePanelView::TradesChanged() {
  if (refillTrades) refillTrades();
}

void TradePanelView::SetDocked(bool docked) {
  docked_ = docked;
  Panel7Resize();
}

// Only stores the arrangement; it takes effect at the next Panel7Resize.
void TradePanelView::SetListLayout(bool sideBySide, int first, int second, int pPercent, int pPercentWidth) {
  sideBySide_ = sideBySide;
  first_ = first;
  second_ = second;
  pPercent_ = pPercent;
  pPercentWidth_ = pPercentWidth;
}

void TradePanelView::place(QWidget* w, const Box& b) {
  w->setVisible(b.visible);
  if (b.visible) w->setGeometry(b.x, b.y, b.w, b.h);
}

int TradePanelView::TreeRow() const { return tree->indexOfTopLevelItem(tree->currentItem()); }

void TradePanelView::SelectTreeRow(int index) { tree->setCurrentItem(tree->topLevelItem(index)); }

// Brings tree and tabs to the same row without telling the callbacks. The tree has ten rows and
// the strip nine tabs, so row 9 leaves the tab as it was.
void TradePanelView::selectTreeQuietly(int index) {
  quiet_ = true;
  SelectTreeRow(index);
  if (index >= 0 && index < tabs->count()) tabs->setCurrentIndex(index);
  quiet_ = false;
}

// Lays out the whole panel from the current state. The order matters: the boxes are computed
// first, widgets placed next, then the insides of the visible pages, which read the sizes just
// set; the banner and onLaidOut come last because they depend on the result.
void TradePanelView::Panel7Resize() {
  PanelState s;
  s.width = width();
  s.height = height();
  s.docked = docked_;
  s.page = page_;
  s.uiMode = uiMode_;
  s.collapsed = collapsed_;
  // The lists' present box is read before anything moves, since LayOutPanel takes it as an input.
  const Box previous{lists->x(), lists->y(), lists->width(), lists->height(), lists->isVisible()};
  geometry_ = LayOutPanel(s, previous);
  collapse->setToolTip(Q(collapsed_ ? "显示" : "隐藏"));
  static_cast<ChevronButton*>(collapse)->right = collapsed_;
  place(loginForm_, geometry_.loginForm);
  place(noticePage_, geometry_.noticePage);
  place(checkPage_, geometry_.checkPage);
  place(tree, geometry_.tree);
  place(tabs, geometry_.tabs);
  place(commands_, geometry_.commands);
  // Only the standard and keyboard modes show the entry area here; the
  // fast-order bar has its own place.
  place(entry, uiMode_ == 0 ? geometry_.entry : Box{});
  // The standard and keyboard panels share one box, and the mode decides which of them gets it
  // while the other is hidden.
  place(keyboard, uiMode_ == 1 ? geometry_.entry : Box{});
  place(fast, uiMode_ == 2 ? geometry_.fastBar : Box{});
  place(collapse, (uiMode_ == 0 || uiMode_ == 1) ? geometry_.collapse : Box{});
  const bool listPage = page_ == 12 || page_ == 13 || page_ == 14 || page_ == 15 || page_ == 22;
  const bool owned = ownedPages.count(page_) != 0;
  place(lists, listPage && !owned ? geometry_.lists : Box{});
  place(pageStandIn, owned || page_ == 19 ? Box{} : geometry_.pageControl);
  place(helpPage, page_ == 19 ? geometry_.pageControl : Box{});
  if (geometry_.pageControl.visible) pageStandIn->setText(Q(page_ == 16 ? "查询" : "银期转帐"));
  if (listPage && !owned) lists->LayOut(page_, sideBySide_, first_, second_, pPercent_, pPercentWidth_);
  // Panel11Resize: the group centred, the status line under it as wide.
  if (geometry_.loginForm.visible) {
    QWidget* group = loginForm_->findChild<QWidget*>("LoginGroup");
    // A form 900 wide puts the group at (900 - 560) / 2 = 170. One narrower than the group starts
    // at 0, so the left side stays in view and the right is cut.
    const int left = std::max(0, (loginForm_->width() - kGroupWidth) / 2);
    group->move(left, 4);
    status->setGeometry(left, 4 + group->height() + 2, kGroupWidth, 20);
  }
  // Panel13Resize.
  if (geometry_.noticePage.visible) {
    const int w = noticePage_->width(), h = noticePage_->height();
    notice->setGeometry(0, 0, w, std::max(0, h - 31));
    // Page 20 can only be confirmed, so its single button is centred; other notice pages get two
    // buttons, 71 pixels apart: at a width of 601 they start at 230 and 301.
    if (page_ == 20) {
      confirm->setGeometry((w - 64) / 2, h - 27, 64, 24);
      noticeExit->hide();
    } else {
      const int left = (w - 141) / 2;
      confirm->setGeometry(left, h - 27, 64, 24);
      noticeExit->setGeometry(left + 71, h - 27, 64, 24);
      noticeExit->show();
    }
  }
  if (geometry_.checkPage.visible) {
    const int w = checkPage_->width(), h = checkPage_->height();
    checkConfirm->setGeometry(w / 2 - 64 - 2, h - 30, 64, 24);
  }
  // Must be the quiet way: a normal selection would report a page change from within the layout. A
  // negative index leaves the selection alone.
  if (geometry_.treeIndex >= 0) selectTreeQuietly(geometry_.treeIndex);
  PlaceBanner();
  // Called when all boxes are final, because pages built by others are laid over them and raised.
  if (onLaidOut) onLaidOut();
  update();
}

void TradePanelView::resizeEvent(QResizeEvent*) { Panel7Resize(); }
// The banner lies outside this widget, so moving, showing and hiding have to carry it along by
// hand.
void TradePanelView::moveEvent(QMoveEvent*) { PlaceBanner(); }
void TradePanelView::showEvent(QShowEvent*) { PlaceBanner(); }
void TradePanelView::hideEvent(QHideEvent*) { PlaceBanner(); }

void TradePanelView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  // Docked, the panel has neither frame nor caption; the connection text is then drawn by the
  // banner strip.
  if (docked_) return;
  // Three one-pixel frames, the caption band, the caption text.
  const QColor frames[3] = {QColor(0, 19, 140), QColor(0, 30, 160), QColor(0, 72, 241)};
  for (int i = 0; i < 3; ++i) {
    p.setPen(frames[i]);
    // The extra minus one is there because drawRect's outline reaches one pixel beyond the given
    // size: at a width of 400 the frames span 0-399, 1-398 and 2-397.
    p.drawRect(i, i, width() - 1 - 2 * i, height() - 1 - 2 * i);
  }
  const QRect band(3, 3, width() - 6, 21);
  p.fillRect(band, QColor(0, 72, 241));
  QFont f(QStringLiteral("宋体"));
  f.setPixelSize(12);
  f.setBold(true);
  p.setFont(f);
  // The source, when set, is asked at each repaint; otherwise the stored state counts. A negative
  // state replaces the title with the banner text in red.
  const int state = connectionSource ? connectionSource() : connection_;
  p.setPen(state < 0 ? QColor(255, 0, 0) : QColor(255, 255, 255));
  const std::string text = state < 0 ? ConnectionBanner(state) : title_.substr(0, 63);
  p.drawText(QRect(band.left() + 4, band.top() + 5, band.width() - 8, 14), Qt::AlignLeft | Qt::AlignTop, Q(text));
}

// Starts a move or resize of the floating panel. What is under the mouse decides the kind of drag
// for its whole length, and 0 stands for none.
void TradePanelView::mousePressEvent(QMouseEvent* e) {
  if (docked_ || e->button() != Qt::LeftButton) return;
  dragHit_ = FloatingHitTest(e->position().toPoint().x(), e->position().toPoint().y(), width(), height());
  if (dragHit_ == kHitClient) dragHit_ = 0;
  // The start point is in screen coordinates and is kept with the starting geometry, because the
  // panel moves under the mouse and its own coordinates would change.
  dragStart_ = e->globalPosition().toPoint();
  dragGeometry_ = geometry();
}

// With no drag going on it only sets the cursor for the part under the mouse; during a drag it
// moves or resizes the panel.
void TradePanelView::mouseMoveEvent(QMouseEvent* e) {
  if (docked_) {
    unsetCursor();
    return;
  }
  if (dragHit_ == 0) {
    const int hit = FloatingHitTest(e->position().toPoint().x(), e->position().toPoint().y(), width(), height());
    switch (hit) {
      case kHitCaption:
        setCursor(Qt::SizeAllCursor);
        break;
      case kHitLeft:
      case kHitRight:
        setCursor(Qt::SizeHorCursor);
        break;
      case kHitTop:
      case kHitBottom:
        setCursor(Qt::SizeVerCursor);
        break;
      case kHitTopLeft:
      case kHitBottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
      case kHitTopRight:
      case kHitBottomLeft:
        setCursor(Qt::SizeBDiagCursor);
        break;
      default:
        unsetCursor();
    }
    return;
  }
  const QPoint d = e->globalPosition().toPoint() - dragStart_;
  // Each step starts again from the geometry at the press and applies the whole distance, so
  // nothing adds up and an edge stopped at the minimum follows again when the mouse comes back.
  QRect r = dragGeometry_;
  if (dragHit_ == kHitCaption) {
    r.translate(d);
  } else {
    // A corner passes two of these four tests, one sideways and one up or down: the top left
    // corner moves both the left and the top edge.
    if (dragHit_ == kHitLeft || dragHit_ == kHitTopLeft || dragHit_ == kHitBottomLeft) r.setLeft(r.left() + d.x());
    if (dragHit_ == kHitRight || dragHit_ == kHitTopRight || dragHit_ == kHitBottomRight) r.setRight(r.right() + d.x());
    if (dragHit_ == kHitTop || dragHit_ == kHitTopLeft || dragHit_ == kHitTopRight) r.setTop(r.top() + d.y());
    if (dragHit_ == kHitBottom || dragHit_ == kHitBottomLeft || dragHit_ == kHitBottomRight)
      r.setBottom(r.bottom() + d.y());
    // The floating panel's minimum tracking size; the edge held stops there
    // and the opposite edge stays where it is.
    const bool left = dragHit_ == kHitLeft || dragHit_ == kHitTopLeft || dragHit_ == kHitBottomLeft;
    const bool top = dragHit_ == kHitTop || dragHit_ == kHitTopLeft || dragHit_ == kHitTopRight;
    // A QRect's right edge is left + width - 1, so 320 pixels means right - 319: with the right
    // edge at 899 the left one stops at 580. The height works the same way with 265 and 264.
    if (r.width() < 320) {
      if (left)
        r.setLeft(r.right() - 319);
      else
        r.setWidth(320);
    }
    if (r.height() < 265) {
      if (top)
        r.setTop(r.bottom() - 264);
      else
        r.setHeight(265);
    }
  }
  setGeometry(r);
}

void TradePanelView::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  // F1 to F9 are passed on as 1 to 9. If the callback is unset or returns false, the key is
  // handled like any other below.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F9 && onFunctionKey && onFunctionKey(key - Qt::Key_F1 + 1)) {
    e->accept();
    return;
  }
  // A key the panel's controls left stays in the panel.
  if (MainWindowKey(*e))
    QWidget::keyPressEvent(e);
  else
    e->accept();
}

void TradePanelView::mouseReleaseEvent(QMouseEvent*) {
  // The new geometry is reported once, at the end of the drag, and not for the steps between.
  // Setting dragHit_ to 0 afterwards returns mouse moves to cursor changes.
  if (dragHit_ != 0 && onFloatingMoved) onFloatingMoved(geometry());
  dragHit_ = 0;
}

}  // namespace tradeui
