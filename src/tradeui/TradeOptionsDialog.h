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

#include "controls/XPButton.h"
#include "controls/XPCheckBox.h"
#include "controls/XPComboBox.h"
#include "controls/XPEdit.h"
#include "controls/XPListBox.h"
#include "controls/XPRadioButton.h"
#include "controls/XPTabControl.h"
#include "controls/XPUpDown.h"
#include "trade/TradeSession.h"
#include "tradeui/TradeOptions.h"

class QLabel;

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

// A number field of the dialog: an edit for the number with the up-down
// beside it. The number read back is the one typed, within the range (text
// that is not a number reads as 0).
class NumberField : public QWidget {
 public:
  NumberField(QWidget* parent, int minimum, int maximum, const char* editName, const char* upDownName);
  int value() const;
  void setValue(int value);
  void setMinimum(int minimum);
  controls::TXPEdit* Edit() const { return edit_; }
  controls::TXPUpDown* UpDown() const { return upDown_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  controls::TXPEdit* edit_;
  controls::TXPUpDown* upDown_;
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

  controls::TXPTabControl* tabs = nullptr;         // XPTabControl1
  controls::TXPCheckBox* keyboardMode = nullptr;   // XPCheckBox30
  controls::TXPCheckBox* floatUI = nullptr;        // XPCheckBox15, never shown
  controls::TXPCheckBox* autoHide = nullptr;       // XPCheckBox16
  controls::TXPCheckBox* quickDeal = nullptr;      // XPCheckBox17
  controls::TXPCheckBox* expressOrder = nullptr;   // XPCheckBox14
  controls::TXPCheckBox* timeOutBox = nullptr;     // XPCheckBox4
  controls::TXPCheckBox* reOrderBox = nullptr;     // XPCheckBox27
  NumberField* timeOutField = nullptr;             // XPEdit7
  NumberField* reOrderField = nullptr;             // XPEdit9
  controls::TXPCheckBox* timeOutSBox = nullptr;    // XPCheckBox22
  controls::TXPCheckBox* reOrderSBox = nullptr;    // XPCheckBox29
  controls::TXPComboBox* stopLPrice = nullptr;     // XPComboBox8
  controls::TXPComboBox* stopPPrice = nullptr;     // XPComboBox7
  controls::TXPCheckBox* offsetBuyBox = nullptr;   // XPCheckBox21
  controls::TXPCheckBox* offsetSellBox = nullptr;  // XPCheckBox28
  NumberField* offsetBuyField = nullptr;           // XPEdit2
  NumberField* offsetSellField = nullptr;          // XPEdit11
  controls::TXPListBox* products = nullptr;        // XPListBox1 (tabs 4-6)
  controls::TXPListBox* autoStops = nullptr;       // XPListBox2
  NumberField* volumeField = nullptr;              // XPEdit16
  std::array<NumberField*, 3> stopFields{};        // XPEdit20, 22, 23
  controls::TXPEdit* shortName = nullptr;          // XPEdit17
  controls::TXPEdit* shortContract = nullptr;      // XPEdit18
  controls::TXPButton* modify = nullptr;           // XPButton34
  controls::TXPButton* remove = nullptr;           // XPButton35
  std::array<controls::TXPEdit*, 15> keyFields{};  // XPEditF24 .. XPEditF22, by slot

 private:
  struct BoxField {
    controls::TXPCheckBox* box = nullptr;
    NumberField* field = nullptr;
    int fallback = 0;
  };
  // Names: the box's, the field's edit's and its up-down's.
  BoxField boxField(QWidget* parent, const char* caption, int x, int y, int minimum, int maximum, int fallback,
                    const char* after, std::array<const char*, 3> names);
  void load();
  void timeOutPair(controls::TXPCheckBox* first, NumberField* firstField, controls::TXPCheckBox* second,
                   NumberField* secondField);
  void stopPriceKindRule();
  void refillShortNames();
  int boxValue(const BoxField& b) const;

  OptionsDialogContext ctx_;
  std::vector<QWidget*> panels_;
  std::vector<ProductRun> runs_;
  std::array<char, 15> keys_{};
  BoxField autoAdjust_, autoLock_, manualOffset_, priceOffset_, priceOffsetS_, priceOffsetSSell_;
  BoxField timeOut_, reOrder_, timeOutS_, reOrderS_;
  controls::TXPCheckBox* sync_ = nullptr;
  controls::TXPCheckBox* directCancel_ = nullptr;
  controls::TXPCheckBox* clickToClose_ = nullptr;
  controls::TXPCheckBox* resetUI_ = nullptr;
  controls::TXPCheckBox* resetToOpen_ = nullptr;
  controls::TXPCheckBox* resetToNow_ = nullptr;
  controls::TXPCheckBox* useLastClose_ = nullptr;
  controls::TXPCheckBox* fastClose_ = nullptr;
  controls::TXPCheckBox* playSound_ = nullptr;
  controls::TXPEdit* sound_ = nullptr;
  controls::TXPComboBox* defaultPrice_ = nullptr;
  controls::TXPComboBox* autopending_ = nullptr;
  QLabel* autopendingLabel_ = nullptr;
  controls::TXPRadioButton* upDown_ = nullptr;
  controls::TXPRadioButton* leftRight_ = nullptr;
  controls::TXPComboBox* layOut1_ = nullptr;
  controls::TXPComboBox* layOut2_ = nullptr;
  controls::TXPCheckBox* autoCancel_ = nullptr;
  controls::TXPComboBox* orderColor_ = nullptr;
  controls::TXPCheckBox* refreshPrice_ = nullptr;
  NumberField* stopTrigger_ = nullptr;
  NumberField* stopTriggerP_ = nullptr;
  controls::TXPComboBox* stopMethodL_ = nullptr;
  controls::TXPComboBox* stopMethodP_ = nullptr;
  controls::TXPComboBox* stopExpired_ = nullptr;
  QLabel* productLabel_ = nullptr;  // Label52
  QLabel* sideLabel_ = nullptr;     // Label53
  QWidget* volumePanel_ = nullptr;  // Panel19
  bool loading_ = false;
  int alpha_ = 0;
};

}  // namespace tradeui
