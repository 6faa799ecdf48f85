// TQuoteOptionDlg, "参数设置": the display options. Three pages (界面 the
// layout and skin, 报价窗口 the quote list's selected row, 走势图和K线图 the
// charts and the items of their side panel). Most settings are written by
// OK, after the indicator names were checked; the zooms and the row style
// are written and applied as they change. GUI thread only.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "controls/XPListBox.h"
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

  QListWidget* XPListBox1;
  QWidget* Panel1;         // 走势图和K线图
  QWidget* Panel2;         // 报价窗口
  QWidget* Panel3;         // 界面
  QComboBox* XPComboBox4;  // layout
  QComboBox* XPComboBox5;  // skin
  QComboBox* XPComboBox2;  // wheel
  QSpinBox* XPEditF3;
  QCheckBox* XPCheckBoxF13;
  QCheckBox* XPCheckBoxF14;
  QCheckBox* XPCheckBoxHighLightLimit;
  QCheckBox* XPCheckBox2;
  QCheckBox* XPCheckBox3;
  QCheckBox* XPCheckBox7;
  QCheckBox* XPCheckBox10;
  QCheckBox* XPCheckBox14;
  QSpinBox* XPEditF4;
  QTabBar* XPTabControl1;
  controls::TXPCheckListBox* XPCheckListBox1;
  QPushButton* XPButton3;
  QPushButton* XPButton4;
  QGroupBox* GroupBox2;
  QCheckBox* XPCheckBox5;
  QCheckBox* XPCheckBox11;
  QCheckBox* XPCheckBox12;
  QCheckBox* XPCheckBox13;
  QComboBox* XPComboBox6;
  QGroupBox* GroupBox1;
  QCheckBox* XPCheckBox1;
  QCheckBox* XPCheckBox6;
  QCheckBox* XPCheckBox4;
  QCheckBox* XPCheckBox8;
  QCheckBox* XPCheckBox9;
  QLineEdit* XPEdit1;
  QLineEdit* XPEdit2;
  QComboBox* XPComboBox1;
  QComboBox* XPComboBox3;
  QCheckBox* XPCheckBox100;
  QPushButton* XPButton5;
  QPushButton* XPButton6;
  QPushButton* XPButton1;
  QPushButton* XPButton2;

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
