/*
 * Builds the order-entry widgets from custom Qt controls, placed at fixed pixel positions and
 * given object names. Input leaves through callback members such as onStep, onPreset and
 * onPanelClick; each call is guarded, so a callback that is not set does nothing. Small helpers
 * create the labels, fields and pop-ups, and an event filter on the volume and price fields opens
 * and closes those pop-ups. The contract combo moves through its stages as its owner calls
 * ShowProducts and then PickProduct. Order buttons paint themselves from public members, so a
 * change to one of those shows only after a repaint.
 */
#include "tradeui/OrderPanels.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <algorithm>
#include <cstring>

#include "controls/XPButton.h"
#include "controls/XPCheckBox.h"
#include "controls/XPComboBox.h"
#include "controls/XPEdit.h"
#include "controls/XPListBox.h"
#include "platform/text/GbkCodec.h"

namespace tradeui {
namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
// Colours travel as 0xRRGGBB: 0xFCDE8B splits into red 252, green 222 and blue 139. Bits above the
// lower 24 are ignored.
QColor Rgb(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
constexpr std::uint32_t kDisabledText = 0xACA899;
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x008000;

QLabel* Label(QWidget* parent, const char* text, int x, int y, int w = 44, int h = 20) {
  auto* l = new QLabel(Q(text), parent);
  l->setGeometry(x, y, w, h);
  return l;
}

QLineEdit* Edit(QWidget* parent, const char* name, int x, int y, int w, int h = 20) {
  auto* e = new controls::TXPEdit(parent);
  e->setObjectName(name);
  e->setGeometry(x, y, w, h);
  return e;
}

QComboBox* ListCombo(QWidget* parent, const char* name, std::initializer_list<const char*> items, int x, int y, int w) {
  auto* c = new controls::TXPComboBox(parent);
  c->setObjectName(name);
  for (const char* i : items) c->addItem(Q(i));
  c->setGeometry(x, y, w, 20);
  return c;
}

// A plain child widget does not paint its palette's Window colour unless autoFillBackground is on,
// so both settings are needed. The palette is copied and changed in one role, which leaves the
// text colours alone.
void Fill(QWidget* w, std::uint32_t rgb) {
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, Rgb(rgb));
  w->setPalette(pal);
}

// The five price words, hidden until the price field is clicked.
QListWidget* PriceWordList(QWidget* parent, const char* name, int x, int y, int w) {
  auto* list = new controls::TXPListBox(parent);
  list->setObjectName(name);
  for (const char* word : kPriceWords) list->addItem(Q(word));
  // The height is five rows of 16 pixels plus 4 for the frame, 84 in all. It does not follow the
  // length of kPriceWords, so a sixth word needs a new height here.
  list->setGeometry(x, y, w, 5 * 16 + 4);
  list->hide();
  return list;
}

// The nine volume presets, hidden until the volume field is clicked.
QWidget* Presets(QWidget* parent, const char* name, int x, int y, const std::function<void(const std::string&)>* pick) {
  // The caller hands over the address of its callback member, not a copy. It is read at the time
  // of the click, so the owner may set it after building the panel, but the member must stay in
  // place as long as the buttons can be clicked.
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  Fill(panel, 0xFFFFFF);
  static const char* captions[9] = {"1", "2", "3", "5", "10", "20", "50", "100", "200"};
  for (int i = 0; i < 9; ++i) {
    auto* b = new controls::TXPButton(panel);
    b->setText(captions[i]);
    // Three columns, 30 pixels apart, and rows 22 apart. Button 5 ("20") has column 2 and row 1,
    // so it sits at x 62, y 24; the last one ends at 90 by 66, inside the 94 by 70 panel.
    b->setGeometry(2 + 30 * (i % 3), 2 + 22 * (i / 3), 28, 20);
    QObject::connect(b, &QPushButton::clicked, panel, [panel, pick, i] {
      // Hidden before the callback runs, so the handler already finds the pop-up closed if it
      // moves the focus or opens something else.
      panel->hide();
      if (*pick) (*pick)(captions[i]);
    });
  }
  panel->setGeometry(x, y, 94, 70);
  panel->hide();
  return panel;
}

// A press on the field shows its pop-up (the presets, the price words).
class ShowOnPress : public QObject {
 public:
  // The filter is a child of the field, so Qt deletes it together with the field and nobody has to
  // keep the pointer. The pop-up must have a parent, since the press test reads that parent's
  // enabled state.
  ShowOnPress(QWidget* field, QWidget* popup) : QObject(field), popup_(popup) { field->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The parent of the pop-up is the order panel: while that panel is disabled, a press opens
    // nothing.
    if (event->type() == QEvent::MouseButtonPress && popup_->parentWidget()->isEnabled()) {
      popup_->show();
      popup_->raise();
    }
    // The list lies over the order buttons: once the trader types into the
    // field or leaves it, it goes, so a click meant for an order button never
    // picks an item instead.
    if (event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->text().isEmpty()) popup_->hide();
    // Qt has already set the new focus widget when FocusOut arrives. If the focus went into the
    // pop-up itself it must stay open, or the click on an item would be lost. No focus widget at
    // all, as when the application loses the focus, also closes it.
    if (event->type() == QEvent::FocusOut) {
      const QWidget* now = QApplication::focusWidget();
      if (now == nullptr || (now != popup_ && !popup_->isAncestorOf(now))) popup_->hide();
    }
    // The event is only observed: the field still gets it, so a press also places the cursor and a
    // key also types.
    return false;
  }

 private:
  QWidget* popup_;
};

QLineEdit* PriceEdit(QWidget* parent, const char* name, int x, int y, int w) {
  auto* e = new controls::TXPPriceEdit(parent);
  e->setObjectName(name);
  e->setGeometry(x, y, w, 20);
  return e;
}

QPushButton* Button(QWidget* parent, const char* caption) {
  auto* b = new controls::TXPButton(parent);
  b->setText(Q(caption));
  return b;
}

QCheckBox* CheckBox(QWidget* parent, const char* caption) {
  auto* c = new controls::TXPCheckBox(parent);
  c->setText(Q(caption));
  return c;
}

}  // namespace

// ---- UpDown.

UpDown::UpDown(QWidget* parent) : controls::TXPUpDown(parent) {
  // Without a focus of its own, a press on the spin leaves the cursor in the field being stepped.
  setFocusPolicy(Qt::NoFocus);
  // The spin stays at 0 in a range of -1 to 1: a press only gives its
  // direction, and the field is stepped as the panel steps it.
  Min = -1;
  Max = 1;
  // Every change is refused, so the position stays at 0 and there is room for a step both ways.
  // Had a step up been allowed, the position would rest at 1, the top of the range, with nowhere
  // to go on the next press.
  OnChanging = [this](controls::TObject*, int next, bool* allow) {
    *allow = false;
    if (onStep) onStep(next > 0 ? 1 : -1);
  };
}

// ---- ContractCombo.

ContractCombo::ContractCombo(QWidget* parent) : controls::TXPComboBox(parent) {
  setEditable(true);
  setMaxVisibleItems(12);
  // Pressing Enter on a typed code would otherwise add it as a new item, and the rows would no
  // longer match the product or contract list they were filled from.
  setInsertPolicy(QComboBox::NoInsert);
  // No inline completion: a code is what the trader typed, never a guess
  // after its first letter (which would move the focus on mid-code).
  setCompleter(nullptr);
  QFont f = font();
  f.setBold(true);
  setFont(f);
}

void ContractCombo::ShowListQuietly() {
  // showPopup is virtual and shared with a click on the arrow; the flag tells the two apart.
  // Without it, reopening the list would run onDropDown again, whose handler could replace the
  // contracts just filled in.
  quiet_ = true;
  showPopup();
  quiet_ = false;
}

void ContractCombo::ShowProducts(const std::vector<ContractNameList>& products) {
  // Taken before clear(), which empties the edit field along with the items.
  const QString kept = currentText();
  {
    // Blocks the combo's own signals while the items change, so the refill is not mistaken for a
    // choice by the trader. The inner braces end the block before the stage changes.
    const QSignalBlocker quiet(this);
    clear();
    for (const ContractNameList& p : products)
      addItem(QString::fromStdString(platform::GbkToUtf8(std::string(p.Label, strnlen(p.Label, 8)))));
    // Qt selects row 0 when the first item enters an empty combo. Going back to -1 undoes that but
    // also clears the edit text, so the typed text has to be restored after this line.
    setCurrentIndex(-1);
    setEditText(kept);
  }
  stage = 1;
}

bool ContractCombo::PickProduct(const std::vector<ContractNameList>& products,
                                const std::vector<CContractInfo>& contracts) {
  // Row numbers mean products in stage 1 only; in stage 2 the same index would be a contract. A
  // call in another stage changes nothing.
  if (stage != 1) return false;
  const int picked = currentIndex();
  if (picked < 0 || picked >= static_cast<int>(products.size())) {
    stage = 0;
    return false;
  }
  // The row is used directly as an index, so the list passed here must be the one ShowProducts was
  // given, in the same order.
  const ContractNameList& p = products[static_cast<std::size_t>(picked)];
  {
    const QSignalBlocker quiet(this);
    clear();
    // First and Last are both included and are clamped to the contract list. First 3 and Last 5
    // give contracts 3, 4 and 5, but only 3 and 4 when there are five contracts. A negative First
    // starts at 0, and a Last below First leaves the list empty.
    for (int i = std::max(p.First, 0); i <= p.Last && i < static_cast<int>(contracts.size()); ++i) {
      const char* code = contracts[static_cast<std::size_t>(i)].InstrumentID;
      addItem(QString::fromStdString(std::string(code, strnlen(code, 8))));
    }
    // No contract is preselected, and the edit field is left empty: unlike ShowProducts, this step
    // does not bring the old text back.
    setCurrentIndex(-1);
  }
  // Set before the list reopens, so that a choice made in the new list is not taken for another
  // product.
  stage = 2;
  ShowListQuietly();
  return true;
}

void ContractCombo::showPopup() {
  // Runs before the list opens, so a handler that fills in the products has its items in place
  // when the pop-up is shown.
  if (!quiet_ && onDropDown) onDropDown();
  controls::TXPComboBox::showPopup();
}

void ContractCombo::focusOutEvent(QFocusEvent* e) {
  controls::TXPComboBox::focusOutEvent(e);
  // The list of the combo itself takes the focus while it is open.
  if (e->reason() == Qt::PopupFocusReason) return;
  // This path passes true every time, whatever moved the focus, as long as it was not a pop-up.
  if (onExit) onExit(true);
}

// ---- ColouredCombo.

ColouredCombo::ColouredCombo(QWidget* parent) : controls::TXPComboBox(parent) {
  QFont f = font();
  f.setBold(true);
  setFont(f);
}

void ColouredCombo::SetItemColour(int index, std::uint32_t rgb) {
  setItemData(index, Rgb(rgb), Qt::ForegroundRole);
  // The closed field takes its colour from the palette, not from the item data, so the current
  // item needs both. Nothing here follows a later change of selection: the colour must be set
  // again for the newly chosen item.
  if (index == currentIndex()) {
    QPalette pal = palette();
    pal.setColor(QPalette::ButtonText, Rgb(rgb));
    pal.setColor(QPalette::Text, Rgb(rgb));
    setPalette(pal);
  }
}

// ---- OrderButton.

OrderButton::OrderButton(QWidget* parent, const char* text, std::uint32_t colour, Style s)
    : controls::TXPButton(parent), caption(text), rgb(colour), style(s) {
  // The painting below draws the caption member, not the button text, so a later setText alone
  // does not change what the trader sees.
  setText(Q(text));
}

void OrderButton::mouseDoubleClickEvent(QMouseEvent* e) {
  // The second press of a double click is no second order: the button stays
  // up, so the release that follows clicks nothing.
  e->accept();
}

void OrderButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  // The focus colour is 0xFCDE8B, the same as the keyboard panel's block gets in SetBlockFocused,
  // so a focused button blends into its block. Otherwise the face member decides.
  p.fillRect(r, hasFocus() ? QColor(252, 222, 139) : Rgb(face));
  p.setPen(QColor(128, 128, 128));
  // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle given, so it
  // is shrunk by one to keep the frame within the button.
  p.drawRect(r.adjusted(0, 0, -1, -1));
  const QColor text = isEnabled() ? Rgb(rgb) : Rgb(kDisabledText);
  QFont f = font();
  switch (style) {
    // For a button 56 high the band is 56 * 5 / 14 = 20 pixels, the rule lies at y 22 and the
    // caption starts at y 27.
    case Style::kPriceLine: {
      // The price line over the top 5/14, a rule under it, the caption below.
      const int band = r.height() * 5 / 14;
      // The first character of the hint is a marker and is not drawn: "^3500.2" shows as 3500.2.
      // An empty hint or a lone marker leaves the band blank, while the rule and the caption keep
      // their places.
      if (hint.size() > 1) {
        QFont small(QStringLiteral("system"));
        small.setPixelSize(16);
        p.setFont(small);
        p.setPen(text);
        const QString line = Q(hint.substr(1));
        p.drawText(QRect(0, 0, r.width(), band), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine,
                   QFontMetrics(small).elidedText(line, Qt::ElideRight, r.width()));
      }
      p.setPen(Rgb(kDisabledText));
      p.drawLine(2, band + 2, r.width() - 3, band + 2);
      f.setBold(true);
      f.setPixelSize(16);
      p.setFont(f);
      p.setPen(text);
      p.drawText(QRect(0, band + 7, r.width(), r.height() - band - 7), Qt::AlignHCenter | Qt::AlignTop, Q(caption));
      break;
    }
    case Style::kKeyLabel: {
      int left = 6;
      // With a key shown, the caption is centred in the space right of x 12; without one it starts
      // from 6, so switching the key labels off shifts the caption a little.
      if (keyLabelShown && !keyLabel.empty()) {
        QFont key(QStringLiteral("system"));
        key.setPixelSize(16);
        key.setUnderline(true);
        p.setFont(key);
        p.setPen(isEnabled() ? QColor(0, 0, 0) : Rgb(kDisabledText));
        p.drawText(QRect(3, 0, 12, r.height()), Qt::AlignLeft | Qt::AlignVCenter, Q(keyLabel));
        left = 12;
      }
      f.setBold(true);
      p.setFont(f);
      p.setPen(text);
      if (hint.empty()) {
        p.drawText(QRect(left, 0, r.width() - left, r.height()), Qt::AlignHCenter | Qt::AlignVCenter, Q(caption));
      } else {
        p.drawText(QRect(left, 0, r.width() - left, r.height()), Qt::AlignCenter, Q(caption));
      }
      break;
    }
    case Style::kTwoColour: {
      QFont song(QStringLiteral("宋体"));
      song.setPixelSize(14);
      song.setBold(true);
      p.setFont(song);
      const QString c = Q(caption);
      const QFontMetrics m(song);
      const int cw = m.horizontalAdvance(c.left(1));
      // The row is centred as if it had three characters, each as wide as the first. With 14-pixel
      // characters on a 65-pixel button, x starts at (65 - 42) / 2 = 11 and the slots lie at 11,
      // 25 and 39. A caption of another length would be off centre.
      int x = (r.width() - 3 * cw) / 2;
      for (int i = 0; i < c.size(); ++i) {
        p.setPen(isEnabled() ? Rgb(i == 0 ? firstRgb : rgb) : Rgb(kDisabledText));
        p.drawText(QRect(x, 0, cw, r.height()), Qt::AlignCenter, c.mid(i, 1));
        x += cw;
      }
      break;
    }
    case Style::kPlain:
      p.setFont(f);
      p.setPen(text);
      p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, Q(caption));
      break;
  }
}

// ---- StandardOrderPanel.

StandardOrderPanel::StandardOrderPanel(QWidget* parent, int grapPriceMode) : QWidget(parent) {
  setObjectName("Panel1012");
  // Needed for mouseMoveEvent below: without tracking, Qt reports moves only while a button is
  // held down.
  setMouseTracking(true);
  Fill(this, 0xFFFFFF);
  Label(this, "合 约:", 6, 6);
  contract = new ContractCombo(this);
  contract->setObjectName("ComboBox1001");
  contract->setGeometry(52, 5, 120, 20);
  hedge = ListCombo(this, "ComboBoxHedge2", {"投机", "保值"}, 178, 5, 62);
  Label(this, "开 平:", 6, 31);
  offset = new ColouredCombo(this);
  offset->setObjectName("ComboBox1002");
  // The price mode decides how many of the open/close choices are offered. They are taken from the
  // start of the table, so a row in the combo is also an index into kOffsetChoices.
  for (int i = 0; i < OffsetChoiceCount(grapPriceMode); ++i) {
    offset->addItem(Q(kOffsetChoices[i].text));
    offset->SetItemColour(i, kOffsetChoices[i].itemRgb);
  }
  offset->setGeometry(52, 30, 120, 20);
  autoOffset = CheckBox(this, "自动");
  autoOffset->setObjectName("XPCheckBox2");
  autoOffset->setGeometry(178, 30, 60, 20);
  autoOffset->hide();
  Label(this, "数 量:", 6, 56)->setObjectName("Label1003");
  volume = Edit(this, "XPEdit1001", 52, 55, 104);
  volume->setText("1");
  // The validator limits what can be typed, not what setText writes. An emptied field counts as
  // unfinished input and is not refused, so whoever reads the volume must cope with empty text.
  volume->setValidator(new QIntValidator(0, 99999, volume));
  volumeSpin = new UpDown(this);
  volumeSpin->setObjectName("UpDown1001");
  volumeSpin->setGeometry(156, 55, 16, 20);
  Label(this, "报 价:", 6, 81);
  kind = ListCombo(this, "ComboBox1005", {"1.限价", "3.市价"}, 52, 80, 120);
  Label(this, "价 格:", 6, 106)->setObjectName("Label11");
  price = PriceEdit(this, "XPEdit1002", 52, 105, 104);
  priceSpin = new UpDown(this);
  priceSpin->setObjectName("XPUpDown1003");
  priceSpin->setGeometry(156, 105, 16, 20);
  query = Button(this, "查可开数量");
  query->setObjectName("XPButton1026");
  query->setGeometry(178, 55, 100, 22);
  reset = Button(this, "复  位");
  reset->setObjectName("XPButton1002");
  reset->setGeometry(178, 80, 100, 22);
  condition = Button(this, "条件单");
  condition->setObjectName("XPButton128");
  condition->setGeometry(178, 105, 100, 22);
  buy = new OrderButton(this, "买入", kRed, OrderButton::Style::kPriceLine);
  buy->setObjectName("XPButton1032");
  buy->setGeometry(6, 134, 133, 56);
  sell = new OrderButton(this, "卖出", kGreen, OrderButton::Style::kPriceLine);
  sell->setObjectName("XPButton1033");
  sell->setGeometry(145, 134, 133, 56);
  note = new QLabel(this);
  note->setObjectName("Label1005");
  note->setGeometry(6, 194, 275, 20);
  priceList = PriceWordList(this, "XPListBox1012", 52, 126, 104);
  // The pop-ups are created after the other controls, so they lie above them in the stacking
  // order. They cover the rows below their field while open.
  presets = Presets(this, "Panel22", 52, 76, &onPreset);
  new ShowOnPress(volume, presets);
  new ShowOnPress(price, priceList);
}

void StandardOrderPanel::SetHints(const std::string& buyHint, const std::string& sellHint) {
  // The hint is a plain member the button does not watch, so each button needs an update() to show
  // it. The text is kept with its leading marker, which BuyHint and SellHint hand back as well.
  buy->hint = buyHint;
  sell->hint = sellHint;
  buy->update();
  sell->update();
}

void StandardOrderPanel::SetPanelColour(std::uint32_t rgb) { Fill(this, rgb); }

void StandardOrderPanel::mousePressEvent(QMouseEvent*) {
  if (onPanelClick) onPanelClick();
}

// Moving the pointer onto the bare panel closes both pop-ups, even if their field still has the
// focus.
void StandardOrderPanel::mouseMoveEvent(QMouseEvent*) {
  presets->hide();
  priceList->hide();
}

// ---- KeyboardOrderPanel.

KeyboardOrderPanel::KeyboardOrderPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("Panel12");
  setMouseTracking(true);
  Fill(this, 0xFFFFFF);
  Label(this, "合 约:", 6, 6);
  contract = new ContractCombo(this);
  contract->setObjectName("ComboBox1");
  contract->setGeometry(52, 5, 120, 20);
  hedge = ListCombo(this, "ComboBoxHedge", {"投机", "保值"}, 178, 5, 62);
  Label(this, "资 金:", 6, 30)->setObjectName("Label5");
  funds = Edit(this, "XPEdit6", 52, 29, 120);
  funds->setReadOnly(true);
  Label(this, "可 开:", 178, 30, 40)->setObjectName("Label9");
  openable = Edit(this, "XPEdit7", 218, 29, 62);
  openable->setReadOnly(true);
  Label(this, "数 量:", 6, 54)->setObjectName("Label3");
  volume = Edit(this, "XPEdit1", 52, 53, 104);
  volume->setText("1");
  volume->setValidator(new QIntValidator(0, 99999, volume));
  volumeSpin = new UpDown(this);
  volumeSpin->setObjectName("UpDown1");
  volumeSpin->setGeometry(156, 53, 16, 20);
  Label(this, "报 价:", 6, 78)->setObjectName("Label17");
  kind = ListCombo(this, "ComboBox5", {"1.限价", "3.市价"}, 52, 77, 120);
  Label(this, "价 格:", 6, 102)->setObjectName("Label2");
  price = PriceEdit(this, "XPEdit2", 52, 101, 104);
  priceSpin = new UpDown(this);
  priceSpin->setObjectName("XPUpDown3");
  priceSpin->setGeometry(156, 101, 16, 20);
  auto* quotes = new QWidget(this);
  quotes->setObjectName("Panel19");
  quotes->setGeometry(178, 53, 104, 68);
  Label(quotes, "买 价:", 0, 2)->setObjectName("Label19");
  Label(quotes, "卖 价:", 0, 36)->setObjectName("Label31");
  QFont arial(QStringLiteral("Arial"));
  arial.setBold(true);
  arial.setPixelSize(14);
  bid = Label(quotes, "", 0, 18, 104, 16);
  bid->setObjectName("Label20");
  bid->setFont(arial);
  bid->setStyleSheet("color:rgb(0,128,0);");
  ask = Label(quotes, "", 0, 52, 104, 16);
  ask->setObjectName("Label36");
  ask->setFont(arial);
  ask->setStyleSheet("color:rgb(255,0,0);");
  // A QLabel has no click signal, so presses on the two quotes are caught in eventFilter.
  bid->installEventFilter(this);
  ask->installEventFilter(this);
  block = new QWidget(this);
  block->setObjectName("OwnerDrawPanel1");
  Fill(block, 0xFFFFFF);
  block->setGeometry(4, 124, 280, 92);
  for (int i = 0; i < 6; ++i) {
    const KeyboardButton& k = kKeyboardButtons[i];
    orders[i] = new OrderButton(block, k.caption, k.buy ? kRed : kGreen, OrderButton::Style::kKeyLabel);
    orders[i]->keyLabel = std::to_string(k.digit);
    // Two rows of three, 93 pixels apart across and 33 down: button 4 lies at x 95, y 35. The
    // three fixed buttons follow at y 68 with the same column step.
    orders[i]->setGeometry(2 + 93 * (i % 3), 2 + 33 * (i / 3), 90, 32);
    orders[i]->installEventFilter(this);
  }
  static const char* bottom[3][3] = {
      {"全部撤单", "^0", "XPButton38"}, {"查可开", "^.", "XPButton39"}, {"条件单", "^8", "XPButton58"}};
  // Holds the addresses of the three members, so the loop can store each new button in its own
  // member. The order must match the rows of the caption table.
  OrderButton** keySlots[3] = {&cancelAll, &query, &condition};
  for (int i = 0; i < 3; ++i) {
    auto* b = new OrderButton(block, bottom[i][0], 0x000000, OrderButton::Style::kKeyLabel);
    b->setObjectName(bottom[i][2]);
    b->hint = bottom[i][1];
    // Skips the marker, so "^0" gives the key label 0.
    b->keyLabel = std::string(bottom[i][1] + 1);
    b->setGeometry(2 + 93 * i, 68, 90, 22);
    b->installEventFilter(this);
    *keySlots[i] = b;
  }
  static const char* names[6] = {"XPButton33", "XPButton34", "XPButton37", "XPButton32", "XPButton2", "XPButton35"};
  // Names go by position in kKeyboardButtons; reordering that table without this one would give
  // buttons each other's names.
  for (int i = 0; i < 6; ++i) orders[i]->setObjectName(names[i]);
  priceList = PriceWordList(this, "XPListBox2", 52, 122, 104);
  presets = Presets(this, "Panel24", 52, 74, &onPreset);
  new ShowOnPress(volume, presets);
  new ShowOnPress(price, priceList);
}

void KeyboardOrderPanel::ShowKeyLabels(bool on) {
  for (OrderButton* b : orders) b->keyLabelShown = on;
  for (OrderButton* b : {cancelAll, query, condition}) b->keyLabelShown = on;
  block->update();
}

void KeyboardOrderPanel::SetBlockFocused(bool focused) { Fill(block, focused ? 0xFCDE8B : 0xFFFFFF); }

void KeyboardOrderPanel::mousePressEvent(QMouseEvent*) {
  if (onPanelClick) onPanelClick();
}

void KeyboardOrderPanel::mouseMoveEvent(QMouseEvent*) {
  presets->hide();
  priceList->hide();
}

bool KeyboardOrderPanel::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == bid || watched == ask) && event->type() == QEvent::MouseButtonPress) {
    if (onPriceLabelClick) onPriceLabelClick(static_cast<QLabel*>(watched));
    // The press ends here and does not go on to the panel, so a click on a quote does not also run
    // onPanelClick.
    return true;
  }
  // On both events the question is where the focus is now, not which button sent it. Moving from
  // one button to another in the block therefore keeps the colour, and leaving the block clears
  // it.
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    QWidget* now = QApplication::focusWidget();
    SetBlockFocused(now != nullptr && block->isAncestorOf(now));
  }
  return QWidget::eventFilter(watched, event);
}

// ---- FastOrderPanel.

FastOrderPanel::FastOrderPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("PanelF22");
  left = new QWidget(this);
  left->setObjectName("PanelF24");
  left->setGeometry(0, 0, 681, 30);
  Label(left, "合约:", 4, 5, 34)->setObjectName("LabelF48");
  contract = new ContractCombo(left);
  contract->setObjectName("XPComboBoxF1");
  contract->setGeometry(38, 5, 96, 20);
  direction = new ColouredCombo(left);
  direction->setObjectName("XPComboBoxF9");
  direction->addItems({Q("1.买入"), Q("3.卖出")});
  direction->SetItemColour(0, kRed);
  direction->SetItemColour(1, kGreen);
  direction->setGeometry(140, 5, 76, 20);
  offset = new ColouredCombo(left);
  offset->setObjectName("XPComboBoxF10");
  offset->addItems({Q("1.开仓"), Q("2.平今"), Q("3.平仓")});
  offset->SetItemColour(0, 0x000000);
  offset->SetItemColour(1, 0x0000FF);
  offset->SetItemColour(2, 0xD200D2);
  offset->setGeometry(222, 5, 76, 20);
  priceLabel = Label(left, "价格:", 306, 5, 34);
  priceLabel->setObjectName("LabelF51");
  price = PriceEdit(left, "XPPriceEditF7", 340, 5, 76);
  priceSpin = new UpDown(left);
  priceSpin->setObjectName("XPUpDownF12");
  priceSpin->setGeometry(416, 5, 16, 20);
  volumeLabel = Label(left, "数量:", 440, 5, 34);
  volumeLabel->setObjectName("LabelF52");
  volume = Edit(left, "XPEditF19", 474, 5, 44);
  volume->setText("1");
  volume->setValidator(new QIntValidator(0, 100, volume));
  volumeSpin = new UpDown(left);
  volumeSpin->setObjectName("XPUpDownF13");
  volumeSpin->setGeometry(518, 5, 16, 20);
  send = new OrderButton(left, "下单", 0x000000, OrderButton::Style::kPlain);
  send->setObjectName("XPButtonF53");
  send->setGeometry(539, 4, 50, 22);
  maskKeys = CheckBox(left, "屏蔽行情快捷键");
  maskKeys->setObjectName("XPCheckBoxF4");
  maskKeys->setChecked(true);
  maskKeys->setGeometry(594, 0, 110, 15);
  oneClick = CheckBox(left, "一键下单");
  oneClick->setObjectName("XPCheckBoxF5");
  oneClick->setGeometry(594, 15, 110, 15);

  keys = new QWidget(this);
  keys->setObjectName("PanelF25");
  keys->setGeometry(0, 30, 681, 30);
  QFont bold = font();
  bold.setBold(true);
  // Each row pairs a buy and a sell with a price side: the top row buys at the ask and sells at
  // the bid, the bottom row buys at the bid and sells at the ask.
  static const char* rowText[2][2] = {{"卖价", "买价"}, {"买价", "卖价"}};
  static const char* names[4] = {"LabelF57", "LabelF58", "LabelF60", "LabelF59"};
  for (int row = 0; row < 2; ++row) {
    const int y = row * 15;
    Label(keys, rowText[row][0], 4, y, 30, 15);
    // Slots 0 and 1 are the buy keys of the top and bottom rows, slots 2 and 3 the sell keys. The
    // names given further down follow this numbering.
    keyLabels[row] = Label(keys, "", 34, y, 14, 15);
    auto* buyWord = Label(keys, "买进", 50, y, 30, 15);
    buyWord->setStyleSheet("color:rgb(255,0,0);");
    Label(keys, rowText[row][1], 100, y, 30, 15);
    keyLabels[2 + row] = Label(keys, "", 130, y, 14, 15);
    auto* sellWord = Label(keys, "卖出", 146, y, 30, 15);
    sellWord->setStyleSheet("color:rgb(0,128,128);");
    tickLabels[row] = Label(keys, "超价点数", 196, y, 56, 15);
    tickLabels[row]->setObjectName(row == 0 ? "LabelF83" : "LabelF84");
    tickLabels[row]->installEventFilter(this);
    ticks[row] = Edit(keys, row == 0 ? "XPEditF20" : "XPEditF21", 254, y, 36, 15);
    ticks[row]->setValidator(new QIntValidator(0, 999, ticks[row]));
    tickSpins[row] = new UpDown(keys);
    tickSpins[row]->setObjectName(row == 0 ? "XPUpDownF14" : "XPUpDownF15");
    tickSpins[row]->setGeometry(290, y, 14, 15);
  }
  for (int i = 0; i < 4; ++i) {
    keyLabels[i]->setObjectName(names[i]);
    keyLabels[i]->setFont(bold);
    keyLabels[i]->setStyleSheet("color:rgb(0,0,255);");
  }
  // The second row belongs to the one-click layout and stays hidden until LayOutOneClick(true)
  // shows it.
  keys->hide();

  right = new QWidget(this);
  right->setObjectName("PanelF29");
  right->setGeometry(690, 0, 300, 30);
  Label(right, "可用资金:", 0, 5, 60)->setObjectName("LabelF61");
  funds = Label(right, "", 60, 5, 90);
  funds->setObjectName("LabelF65");
  funds->setFont(bold);
  funds->setStyleSheet("color:rgb(0,0,255);");
  Label(right, "可    开:", 150, 5, 50)->setObjectName("LabelF62");
  openable = Label(right, "", 200, 5, 40);
  openable->setObjectName("LabelF66");
  query = new OrderButton(right, "查询", 0x000000, OrderButton::Style::kPlain);
  query->setObjectName("XPButtonF54");
  query->setGeometry(240, 4, 44, 22);
  lock = new OrderButton(right, "锁系统", 0x000000, OrderButton::Style::kPlain);
  lock->setObjectName("XPButtonF55");
  // Starts at the same point as the query button, so the two overlap if both are shown.
  lock->setGeometry(240, 4, 56, 22);
  lock->hide();
}

void FastOrderPanel::SetColour(int orderColor) {
  // Values other than 0 and 1 give the third background here, but the button face below has a
  // colour of its own only for 1 and 2. A value of 3 would pair the third background with the
  // default face.
  const std::uint32_t rgb = orderColor == 0 ? 0xFFFFFF : orderColor == 1 ? 0xCDD6EE : 0xC3C1C2;
  for (QWidget* w : {left, keys, right}) Fill(w, rgb);
  const std::uint32_t face = orderColor == 1 ? 0xECEFF9 : orderColor == 2 ? 0xD8D6D7 : 0xF4F4F4;
  for (OrderButton* b : {send, query, lock}) {
    b->face = face;
    b->update();
  }
}

void FastOrderPanel::LayOutOneClick(bool on) {
  // The fields are locked while one-click is on, but oneClick itself is not in the list, so the
  // trader can still switch the mode off. The volume spin and the tick spins stay enabled too.
  for (QWidget* w : std::initializer_list<QWidget*>{contract, direction, offset, price, volume, ticks[0], ticks[1]})
    w->setEnabled(!on);
  maskKeys->setEnabled(!on);
  keys->setVisible(on);
  for (QWidget* w : std::initializer_list<QWidget*>{direction, offset, priceLabel, price, priceSpin, send})
    w->setVisible(!on);
  if (on) {
    // Takes the place of the direction combo. A hidden widget keeps its geometry, so direction and
    // priceSpin can serve as anchors in both layouts.
    volumeLabel->move(direction->x() + 2, volumeLabel->y());
  } else {
    volumeLabel->move(priceSpin->x() + priceSpin->width() + 8, volumeLabel->y());
  }
  // Each control is placed from the one before it, so the order of the moves matters. With
  // one-click on, the label goes to x 142, the field to 178, the spin to 222 and the check boxes
  // to 243. With it off, these are 440, 476, 520 and 596, and the send button takes 541 in
  // between.
  volume->move(volumeLabel->x() + volumeLabel->width() + 2, volume->y());
  volumeSpin->move(volume->x() + volume->width(), volumeSpin->y());
  const int checks =
      on ? volumeSpin->x() + volumeSpin->width() + 5 : volumeSpin->x() + volumeSpin->width() + 5 + send->width() + 5;
  if (!on) send->move(volumeSpin->x() + volumeSpin->width() + 5, send->y());
  maskKeys->move(checks, maskKeys->y());
  oneClick->move(checks, oneClick->y());
  // With one-click on, the strip shrinks to just past the check boxes: 243 + 110 + 5 = 358 pixels.
  left->resize(on ? checks + maskKeys->width() + 5 : 681, left->height());
}

bool FastOrderPanel::eventFilter(QObject* watched, QEvent* event) {
  // Row 0 is the top tick label and row 1 the bottom one. A double click is consumed only when a
  // handler is set; otherwise it goes on to the label.
  if (event->type() == QEvent::MouseButtonDblClick) {
    for (int row = 0; row < 2; ++row)
      if (watched == tickLabels[row] && onTickLabelDoubleClick) {
        onTickLabelDoubleClick(row);
        return true;
      }
  }
  return QWidget::eventFilter(watched, event);
}

// Alt counts with any key, Ctrl only by itself: Alt+B gives true, Ctrl+B gives false, and the bare
// press of Ctrl gives true.
bool MainWindowKey(const QKeyEvent& e) {
  const int key = e.key();
  return (key >= Qt::Key_F1 && key <= Qt::Key_F12) || (e.modifiers() & Qt::AltModifier) || key == Qt::Key_Shift ||
         key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

// ---- QuickDealBar.

QuickDealBar::QuickDealBar(QWidget* parent) : QWidget(parent) {
  setObjectName("PanelQuickDeal");
  Fill(this, 0xECF0F8);
  contract = new ContractCombo(this);
  contract->setObjectName("XPComboBox8");
  contract->setGeometry(2, 1, 90, 20);
  Label(this, "数量:", 96, 1, 32)->setObjectName("Label37");
  volume = Edit(this, "XPEdit12", 128, 1, 44);
  volume->setText("1");
  volume->setValidator(new QIntValidator(0, 99999, volume));
  volumeSpin = new UpDown(this);
  volumeSpin->setObjectName("XPUpDown1");
  volumeSpin->setGeometry(172, 1, 14, 20);
  Label(this, "价格:", 190, 1, 32)->setObjectName("Label39");
  price = PriceEdit(this, "XPPriceEdit2", 222, 1, 70);
  priceSpin = new UpDown(this);
  priceSpin->setObjectName("XPUpDown2");
  priceSpin->setGeometry(292, 1, 14, 20);
  static const char* names[6] = {"XPButton42", "XPButton45", "XPButton47", "XPButton43", "XPButton44", "XPButton46"};
  for (int i = 0; i < 6; ++i) {
    const QuickDealButton& q = kQuickDealButtons[i];
    buttons[i] = new OrderButton(this, q.caption, q.restRgb, OrderButton::Style::kTwoColour);
    buttons[i]->firstRgb = q.firstRgb;
    buttons[i]->setObjectName(names[i]);
    // The buttons stand side by side without gaps, each 65 wide from x 312, so the sixth runs from
    // 637 to 702.
    buttons[i]->setGeometry(312 + 65 * i, 0, 65, kHeight);
  }
}

// Gets the keys its child fields did not use. The base class ignores the event, which lets Qt pass
// it on to the parent; accepting it stops it here, so a stray letter in the price field goes no
// further.
void QuickDealBar::keyPressEvent(QKeyEvent* e) {
  if (MainWindowKey(*e))
    QWidget::keyPressEvent(e);
  else
    e->accept();
}

}  // namespace tradeui
