// The order-entry widgets of the trading panel: the standard panel (UI
// modes 0 and 3), the keyboard panel (mode 1), the fast-order row (mode 2)
// and the quick-deal bar of the main window. They hold controls and draw
// them; every rule (what a change, a click or a key does) is the trade
// session's, reached through the callbacks. GUI thread only.
#pragma once

#include <QComboBox>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "controls/XPButton.h"
#include "controls/XPComboBox.h"
#include "controls/XPUpDown.h"
#include "tradeui/OrderEntryRules.h"

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;

namespace tradeui {

// A spin of two halves: +1 for the upper, -1 for the lower.
class UpDown : public controls::TXPUpDown {
 public:
  explicit UpDown(QWidget* parent);
  std::function<void(int direction)> onStep;
};

// A contract combo with its two-level drop-down: the product list first,
// then the contracts of the picked product. stage: 0 typing, 1 products
// shown, 2 contracts of one product shown.
class ContractCombo : public controls::TXPComboBox {
 public:
  explicit ContractCombo(QWidget* parent);
  int stage = 0;
  std::function<void()> onDropDown;
  std::function<void(bool byUser)> onExit;
  // Opens the list without asking for the product list again.
  void ShowListQuietly();
  // The product labels become the items (stage 1); the typed text stays.
  void ShowProducts(const std::vector<ContractNameList>& products);
  // In stage 1: the picked product's contracts become the items (stage 2) and
  // the list opens again; nothing picked sets stage 0. True when a product
  // was taken. The items change without change signals.
  bool PickProduct(const std::vector<ContractNameList>& products, const std::vector<CContractInfo>& contracts);
  void showPopup() override;

 protected:
  void focusOutEvent(QFocusEvent*) override;

 private:
  bool quiet_ = false;
};

// A combo whose items carry their own text colours (open/close, direction).
class ColouredCombo : public controls::TXPComboBox {
 public:
  explicit ColouredCombo(QWidget* parent);
  void SetItemColour(int index, std::uint32_t rgb);
};

// An order button: caption in its colour, a price line above it (the hint
// without its "^"), or a key label at its left (keyboard panel), or a caption
// whose first character has its own colour (quick-deal bar).
class OrderButton : public controls::TXPButton {
 public:
  enum class Style { kPriceLine, kKeyLabel, kTwoColour, kPlain };
  OrderButton(QWidget* parent, const char* caption, std::uint32_t rgb, Style style);
  std::string caption;
  std::uint32_t rgb;
  std::uint32_t firstRgb = 0;
  Style style;
  std::string hint;  // "^3500.2", "^0", ...
  std::string keyLabel;
  bool keyLabelShown = true;
  std::uint32_t face = 0xF4F4F4;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
};

// ---- The standard panel (Panel1012).
class StandardOrderPanel : public QWidget {
 public:
  StandardOrderPanel(QWidget* parent, int grapPriceMode);
  ContractCombo* contract = nullptr;  // ComboBox1001
  QComboBox* hedge = nullptr;         // ComboBoxHedge2
  ColouredCombo* offset = nullptr;    // ComboBox1002
  QLineEdit* volume = nullptr;        // XPEdit1001
  UpDown* volumeSpin = nullptr;       // UpDown1001
  QComboBox* kind = nullptr;          // ComboBox1005
  QLineEdit* price = nullptr;         // XPEdit1002
  UpDown* priceSpin = nullptr;        // XPUpDown1003
  QListWidget* priceList = nullptr;   // XPListBox1012
  QWidget* presets = nullptr;         // Panel22
  QPushButton* query = nullptr;       // XPButton1026
  QLabel* note = nullptr;             // Label1005
  QPushButton* reset = nullptr;       // XPButton1002
  OrderButton* buy = nullptr;         // XPButton1032
  OrderButton* sell = nullptr;        // XPButton1033
  QPushButton* condition = nullptr;   // XPButton128
  QCheckBox* autoOffset = nullptr;    // XPCheckBox2 (never shown)
  std::function<void(const std::string&)> onPreset;
  // The price lines of the two buttons.
  void SetHints(const std::string& buyHint, const std::string& sellHint);
  std::string BuyHint() const { return buy->hint; }
  std::string SellHint() const { return sell->hint; }
  void SetPanelColour(std::uint32_t rgb);
  // A click on the panel or its labels: the focus goes back into it.
  std::function<void()> onPanelClick;

 protected:
  void mouseMoveEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
};

// ---- The keyboard panel (Panel12).
class KeyboardOrderPanel : public QWidget {
 public:
  explicit KeyboardOrderPanel(QWidget* parent);
  ContractCombo* contract = nullptr;  // ComboBox1
  QComboBox* hedge = nullptr;         // ComboBoxHedge
  QLineEdit* funds = nullptr;         // XPEdit6
  QLineEdit* openable = nullptr;      // XPEdit7
  QLineEdit* volume = nullptr;        // XPEdit1
  UpDown* volumeSpin = nullptr;       // UpDown1
  QComboBox* kind = nullptr;          // ComboBox5
  QLineEdit* price = nullptr;         // XPEdit2
  UpDown* priceSpin = nullptr;        // XPUpDown3
  QLabel* bid = nullptr;              // Label20
  QLabel* ask = nullptr;              // Label36
  QListWidget* priceList = nullptr;   // XPListBox2
  QWidget* presets = nullptr;         // Panel24
  QWidget* block = nullptr;           // OwnerDrawPanel1
  // In kKeyboardButtons order.
  std::array<OrderButton*, 6> orders{};
  OrderButton* cancelAll = nullptr;  // XPButton38
  OrderButton* query = nullptr;      // XPButton39
  OrderButton* condition = nullptr;  // XPButton58
  std::function<void(const std::string&)> onPreset;
  std::function<void(QLabel*)> onPriceLabelClick;
  void ShowKeyLabels(bool on);
  // The block's colour while one of its buttons has the focus.
  void SetBlockFocused(bool focused);
  std::function<void()> onPanelClick;

 protected:
  void mouseMoveEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// ---- The fast-order row (PanelF22).
class FastOrderPanel : public QWidget {
 public:
  explicit FastOrderPanel(QWidget* parent);
  QWidget* left = nullptr;              // PanelF24
  QWidget* keys = nullptr;              // PanelF25
  QWidget* right = nullptr;             // PanelF29
  ContractCombo* contract = nullptr;    // XPComboBoxF1
  ColouredCombo* direction = nullptr;   // XPComboBoxF9
  ColouredCombo* offset = nullptr;      // XPComboBoxF10
  QLabel* priceLabel = nullptr;         // LabelF51
  QLineEdit* price = nullptr;           // XPPriceEditF7
  UpDown* priceSpin = nullptr;          // XPUpDownF12
  QLabel* volumeLabel = nullptr;        // LabelF52
  QLineEdit* volume = nullptr;          // XPEditF19
  UpDown* volumeSpin = nullptr;         // XPUpDownF13
  OrderButton* send = nullptr;          // XPButtonF53
  QCheckBox* maskKeys = nullptr;        // XPCheckBoxF4
  QCheckBox* oneClick = nullptr;        // XPCheckBoxF5
  std::array<QLabel*, 4> keyLabels{};   // slots 5, 6, 7, 8 (LabelF57, F58, F60, F59)
  std::array<QLineEdit*, 2> ticks{};    // XPEditF20 (top), XPEditF21 (bottom)
  std::array<UpDown*, 2> tickSpins{};   // XPUpDownF14, XPUpDownF15
  std::array<QLabel*, 2> tickLabels{};  // LabelF83, LabelF84
  QLabel* funds = nullptr;              // LabelF65
  QLabel* openable = nullptr;           // LabelF66
  OrderButton* query = nullptr;         // XPButtonF54
  OrderButton* lock = nullptr;          // XPButtonF55
  std::function<void(int row)> onTickLabelDoubleClick;
  void SetColour(int orderColor);
  // Lays the row out for the one-click layout on or off.
  void LayOutOneClick(bool on);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Whether a key the order fields left goes on to the main window: only the
// function keys, Alt combinations and the modifiers themselves do, so a quote
// hot key or the keyboard wizard never fires while the trader types an order.
bool MainWindowKey(const QKeyEvent& e);

// ---- The quick-deal bar (PanelQuickDeal), in the main window.
class QuickDealBar : public QWidget {
 public:
  explicit QuickDealBar(QWidget* parent);
  static constexpr int kHeight = 22;
  ContractCombo* contract = nullptr;  // XPComboBox8
  QLineEdit* volume = nullptr;        // XPEdit12
  UpDown* volumeSpin = nullptr;       // XPUpDown1
  QLineEdit* price = nullptr;         // XPPriceEdit2
  UpDown* priceSpin = nullptr;        // XPUpDown2
  // In kQuickDealButtons order.
  std::array<OrderButton*, 6> buttons{};

 protected:
  void keyPressEvent(QKeyEvent*) override;
};

}  // namespace tradeui
