// TQuoteOptionDlg, "参数设置": the display options. Three pages (界面 the
// layout and skin, 报价窗口 the quote list's selected row, 走势图和K线图 the
// charts and the items of their side panel). Most settings are written by
// OK, after the indicator names were checked; the zooms and the row style
// are written and applied as they change. GUI thread only.
#pragma once

#include <QGroupBox>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "controls/XPButton.h"
#include "controls/XPCheckBox.h"
#include "controls/XPComboBox.h"
#include "controls/XPEdit.h"
#include "controls/XPListBox.h"
#include "controls/XPTabControl.h"
#include "controls/XPUpDown.h"
#include "platform/windows/TForm.h"

class CVxIndexManager;

namespace app {

class TQuoteOptionDlg : public platform::TForm {
 public:
  static constexpr int kItemLists = 7;
  static constexpr int kItemsPerList = 32;

  // `skinRoot` holds the skins (".\skin"); `indicators` checks the names.
  TQuoteOptionDlg(QWidget* parent, HWND mainWindow, const CVxIndexManager* indicators,
                  std::string skinRoot = ".\\skin");

  // What the opener fills (the main window: every control from the settings).
  void FillFromSettings();
  void SetMarketType(int type) { marketType_ = type; }  // 255: no instrument
  void SetItemList(int tab, const std::uint8_t items[kItemsPerList]);
  // A chart view's 属性: the chart page alone, the dialog narrowed to it and
  // its buttons moved under it.
  void ShowChartPageOnly();
  // The quote-board item list of a chart view (tab 0), disabled with its move
  // buttons when the view's items are locked.
  void ShowChartItems(const std::uint8_t items[kItemsPerList], bool locked);
  // The item numbers of the ticked entries, in list order, zero-filled.
  void TickedItems(std::uint8_t out[kItemsPerList]) const;

  // ---- published handlers
  void XPListBox1Click();
  void XPComboBox4Change();
  void XPButton6Click();  // 颜色和字体
  void XPEditF4Change();  // side-panel bid/ask zoom
  void XPEditF3Change();  // quote list selected-row zoom
  void XPCheckBoxF13Click();
  void XPTabControl1Changing();
  void XPTabControl1Change();
  void XPButton3Click();  // 上移
  void XPButton4Click();  // 下移
  void XPButton5Click();  // 恢复为初始值
  bool XPButton1Click();  // 确定: false when a check kept the dialog open

  // Applied at once by the main window.
  std::function<void()> repaintChartQuoteBoards;
  std::function<void()> applyQuoteListSettings;

  controls::TXPListBox* XPListBox1;
  QWidget* Panel1;         // 走势图和K线图
  QWidget* Panel2;         // 报价窗口
  QWidget* Panel3;         // 界面
  controls::TXPComboBox* XPComboBox4;  // layout
  controls::TXPComboBox* XPComboBox5;  // skin
  controls::TXPComboBox* XPComboBox2;  // wheel
  controls::TXPEdit* XPEditF3;
  controls::TXPUpDown* XPUpDownF2;
  controls::TXPCheckBox* XPCheckBoxF13;
  controls::TXPCheckBox* XPCheckBoxF14;
  controls::TXPCheckBox* XPCheckBoxHighLightLimit;
  controls::TXPCheckBox* XPCheckBox2;
  controls::TXPCheckBox* XPCheckBox3;
  controls::TXPCheckBox* XPCheckBox7;
  controls::TXPCheckBox* XPCheckBox10;
  controls::TXPCheckBox* XPCheckBox14;
  controls::TXPEdit* XPEditF4;
  controls::TXPUpDown* XPUpDownF1;
  controls::TXPTabControl* XPTabControl1;
  controls::TXPCheckListBox* XPCheckListBox1;
  controls::TXPButton* XPButton3;
  controls::TXPButton* XPButton4;
  QGroupBox* GroupBox2;
  controls::TXPCheckBox* XPCheckBox5;
  controls::TXPCheckBox* XPCheckBox11;
  controls::TXPCheckBox* XPCheckBox12;
  controls::TXPCheckBox* XPCheckBox13;
  controls::TXPComboBox* XPComboBox6;
  QGroupBox* GroupBox1;
  controls::TXPCheckBox* XPCheckBox1;
  controls::TXPCheckBox* XPCheckBox6;
  controls::TXPCheckBox* XPCheckBox4;
  controls::TXPCheckBox* XPCheckBox8;
  controls::TXPCheckBox* XPCheckBox9;
  controls::TXPEdit* XPEdit1;
  controls::TXPEdit* XPEdit2;
  controls::TXPComboBox* XPComboBox1;
  controls::TXPComboBox* XPComboBox3;
  controls::TXPCheckBox* XPCheckBox100;
  controls::TXPButton* XPButton5;
  controls::TXPButton* XPButton6;
  controls::TXPButton* XPButton1;
  controls::TXPButton* XPButton2;

 private:
  QString ItemLabel(int item) const;
  bool CheckIndicators(const std::string& text, bool main);
  void Error(const std::string& text);
  void AddItem(int item, bool ticked);

  HWND mainWindow_;
  const CVxIndexManager* indicators_;
  std::string skinRoot_;
  int marketType_ = 255;
  int shownTab_ = 0;
  bool attached_ = true;  // the change handlers act (detached while filling)
  std::array<std::array<std::uint8_t, kItemsPerList>, kItemLists> lists_{};
};

// The period codes of the default-period list, in list order.
int DefaultPeriodCode(int index);
int DefaultPeriodIndex(int code);

}  // namespace app
