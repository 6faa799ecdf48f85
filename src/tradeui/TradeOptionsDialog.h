// The trading options dialog "交易参数设置": the account's scalar options
// (stored on OK), the per-product default volumes and automatic stop
// distances and the short contract names (stored at once), and the
// fast-order key slots. GUI thread only.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "trade/TradeSession.h"
#include "tradeui/TradeOptions.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabBar;
class QWidget;

namespace tradeui {

// A run of consecutive contract-table entries of one product: [first, last].
struct ProductRun {
  int first = 0;
  int last = 0;
  std::string product;  // GBK
};
std::vector<ProductRun> ProductRuns(const std::vector<CContractInfo>& table);

// The account's scalar options in their stored order; false when any write failed.
bool StoreTradeOptions(const TradeOptions& o, const std::string& accountIni, bool focusFieldShown);

// A fast-order key field's new text against the other fields (slots 0-14,
// one character each; 0 for empty): the message of a refusal, empty when
// the key is taken. `key` is already upper-cased.
std::string KeyClash(const std::array<char, 15>& keys, int slot, char key);

struct OptionsDialogContext {
  TradeOptions& options;
  int& uiMode;
  TradeSessionModel& model;
  std::string accountIni;
  std::string installIni;
  std::string shortcutFile;  // OptionShortcut.dat
  int backendKind = 0;
  // The online help page (empty: no help link) and how an address is opened.
  std::string helpAddress;
  std::function<void(const std::string& address)> openAddress;
};

class TradeOptionsDialog : public QDialog {
 public:
  explicit TradeOptionsDialog(QWidget* parent, OptionsDialogContext context);

  void SelectTab(int tab);
  int Tab() const;
  // OK: stores everything; false when a profile write failed (reported).
  bool Confirm();
  // "全部复位" of tabs 3-5.
  void ResetAll();
  // "修改" of tabs 4-6 and of tab 3 (quiet: no boxes, from OK).
  void ModifyVolumeOrShortName();
  void ModifyAutoStop(bool quiet = false);
  void DeleteShortName();
  // A key field's text was set (slot 0-14).
  void KeyEdited(int slot, const QString& text);
  void RefillProducts();
  // The deal sound's play and browse buttons, the help link.
  void PlaySoundClick();
  void BrowseSoundClick();
  void HelpClick();

  QTabBar* tabs = nullptr;
  QCheckBox* keyboardMode = nullptr;   // XPCheckBox30
  QCheckBox* floatUI = nullptr;        // XPCheckBox15, never shown
  QCheckBox* autoHide = nullptr;       // XPCheckBox16
  QCheckBox* quickDeal = nullptr;      // XPCheckBox17
  QCheckBox* expressOrder = nullptr;   // XPCheckBox14
  QCheckBox* timeOutBox = nullptr;     // XPCheckBox4
  QCheckBox* reOrderBox = nullptr;     // XPCheckBox27
  QSpinBox* timeOutField = nullptr;    // XPEdit7
  QSpinBox* reOrderField = nullptr;    // XPEdit9
  QCheckBox* timeOutSBox = nullptr;    // XPCheckBox22
  QCheckBox* reOrderSBox = nullptr;    // XPCheckBox29
  QComboBox* stopLPrice = nullptr;     // XPComboBox8
  QComboBox* stopPPrice = nullptr;     // XPComboBox7
  QCheckBox* offsetBuyBox = nullptr;   // XPCheckBox21
  QCheckBox* offsetSellBox = nullptr;  // XPCheckBox28
  QSpinBox* offsetBuyField = nullptr;
  QSpinBox* offsetSellField = nullptr;
  QListWidget* products = nullptr;        // XPListBox1 (tabs 4-6)
  QListWidget* autoStops = nullptr;       // XPListBox2
  QSpinBox* volumeField = nullptr;        // XPEdit16
  std::array<QSpinBox*, 3> stopFields{};  // XPEdit20, 22, 23
  QLineEdit* shortName = nullptr;         // XPEdit17
  QLineEdit* shortContract = nullptr;     // XPEdit18
  QPushButton* modify = nullptr;          // XPButton34
  QPushButton* remove = nullptr;          // XPButton35
  std::array<QLineEdit*, 15> keyFields{};

 private:
  struct BoxField {
    QCheckBox* box = nullptr;
    QSpinBox* field = nullptr;
    int fallback = 0;
  };
  BoxField boxField(QWidget* parent, const char* caption, int x, int y, int minimum, int maximum, int fallback,
                    const char* after);
  void load();
  void timeOutPair(QCheckBox* first, QSpinBox* firstField, QCheckBox* second, QSpinBox* secondField);
  void stopPriceKindRule();
  void refillShortNames();
  int boxValue(const BoxField& b) const;

  OptionsDialogContext ctx_;
  std::vector<QWidget*> panels_;
  std::vector<ProductRun> runs_;
  std::array<char, 15> keys_{};
  BoxField autoAdjust_, autoLock_, manualOffset_, priceOffset_, priceOffsetS_, priceOffsetSSell_;
  BoxField timeOut_, reOrder_, timeOutS_, reOrderS_;
  QCheckBox* sync_ = nullptr;
  QCheckBox* directCancel_ = nullptr;
  QCheckBox* clickToClose_ = nullptr;
  QCheckBox* resetUI_ = nullptr;
  QCheckBox* resetToOpen_ = nullptr;
  QCheckBox* resetToNow_ = nullptr;
  QCheckBox* useLastClose_ = nullptr;
  QCheckBox* fastClose_ = nullptr;
  QCheckBox* playSound_ = nullptr;
  QLineEdit* sound_ = nullptr;
  QComboBox* defaultPrice_ = nullptr;
  QComboBox* autopending_ = nullptr;
  QLabel* autopendingLabel_ = nullptr;
  QRadioButton* upDown_ = nullptr;
  QRadioButton* leftRight_ = nullptr;
  QComboBox* layOut1_ = nullptr;
  QComboBox* layOut2_ = nullptr;
  QCheckBox* autoCancel_ = nullptr;
  QComboBox* orderColor_ = nullptr;
  QCheckBox* refreshPrice_ = nullptr;
  QSpinBox* stopTrigger_ = nullptr;
  QSpinBox* stopTriggerP_ = nullptr;
  QComboBox* stopMethodL_ = nullptr;
  QComboBox* stopMethodP_ = nullptr;
  QComboBox* stopExpired_ = nullptr;
  QLabel* productLabel_ = nullptr;  // Label52
  QLabel* sideLabel_ = nullptr;     // Label53
  QWidget* volumePanel_ = nullptr;  // Panel19
  bool loading_ = false;
  int alpha_ = 0;
};

}  // namespace tradeui
