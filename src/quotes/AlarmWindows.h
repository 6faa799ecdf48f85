// The windows on the alarm engine: the settings window TAlartfm ("预警设置",
// every alarm with its limits and state; add, modify, delete, clear, the two
// options), the condition editor TModifyAlert ("修改预警条件", modal, the
// five limits and the sound of one alarm; the quote list and the charts add
// alarms through it too) and the fired-alarm window TAlarmWin ("预警系统",
// fired alarms newest first, the trend chart of one, stopping the sounds).
// The settings and fired windows are single instances that stay on top and
// hide when closed. GUI thread only.
#pragma once

#include <QLabel>
#include <QMenuBar>
#include <functional>
#include <vector>

#include "controls/XPButton.h"
#include "controls/XPCheckBox.h"
#include "controls/XPEdit.h"
#include "controls/XPStringGrid.h"
#include "platform/windows/TForm.h"
#include "quotes/AlarmData.h"

namespace quotes {

class TAlartfm;
class TAlarmWin;

// The single instances (null until first shown).
extern TAlartfm* AlarmSettingsWindow;
extern TAlarmWin* FiredAlarmWindow;

// What the windows ask of the main window beyond the quote host: the trend
// chart of an instrument, and its menu item 预警设置(&S).
struct AlarmWindowHooks {
  std::function<void(const STKPTR&)> openTrend;
  std::function<void()> showSettings;
};
AlarmWindowHooks& AlarmHooks();

// The grid of both windows: a string grid that reports double clicks and
// Esc, and paints the state marks of one column.
class AlarmGrid : public controls::TXPStringGrid {
 public:
  explicit AlarmGrid(QWidget* owner) : TXPStringGrid(owner) {}
  std::function<void()> onDoubleClick;
  std::function<void()> onEscape;
  int markColumn = -1;  // cells with text: "  " fired, " " armed
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The cell's rectangle in the viewport (empty when scrolled away).
  QRect CellRect(int col, int row) const;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class TModifyAlert : public platform::TForm {
 public:
  TModifyAlert(QWidget* owner, const AlarmData& record);

  void OkClick();  // 确定
  void CheckClick(int limit);
  void BrowseClick();  // 浏览...
  void PlayClick();
  // Esc in the editor or any of its controls cancels it, as 取消 does.
  bool eventFilter(QObject* watched, QEvent* e) override;

  AlarmData Record;  // the copy; read back after OK
  QLabel* Label5;
  controls::TXPCheckBox* Check[kAlarmLimitCount];
  controls::TXPPriceEdit* Edit[kAlarmLimitCount];
  controls::TXPEdit* SoundEdit;
  controls::TXPButton* PlayButton;
  controls::TXPButton* BrowseButton;
  controls::TXPButton* OkButton;
  controls::TXPButton* CancelButton;
};

class TAlartfm : public platform::TForm {
 public:
  explicit TAlartfm(QWidget* owner);

  void FillGrid();
  void AddClick();      // 添加, 添加行(&A)
  void ModifyClick();   // 修改, a double click
  void DeleteClick();   // 删除, 删除行(&D)
  void ClearClick();    // 清空列表
  void RecordsClick();  // 报警记录
  void ToolBarClick();  // 工具栏(&T)

  QMenuBar* Menu;
  QAction* ToolBarItem;
  QWidget* ToolBar;
  controls::TXPButton* AddButton;
  controls::TXPButton* ModifyButton;
  controls::TXPButton* DeleteButton;
  controls::TXPButton* ClearButton;
  controls::TXPButton* RecordsButton;
  AlarmGrid* BaseGrid;
  controls::TXPCheckBox* SoundCheck;
  controls::TXPCheckBox* PopupCheck;

 protected:
  void reject() override { hide(); }
  void resizeEvent(QResizeEvent* e) override;

 private:
  void LayOut();
  // The alarm of the grid's current row; -1 for none.
  int CurrentAlarm() const;
};

class TAlarmWin : public platform::TForm {
 public:
  TAlarmWin();

  void FillGrid();
  void StopSoundClick();  // 中止声音
  void TrendClick();      // 查看走势
  void SettingsClick();   // 设置

  AlarmGrid* Grid;
  std::vector<STKPTR> Instruments;  // row r + 1 <-> entry r
  controls::TXPButton* StopButton;
  controls::TXPButton* TrendButton;
  controls::TXPButton* SettingsButton;
  controls::TXPButton* CloseButton;
  QLabel* Note;

 protected:
  void reject() override { hide(); }
};

// The settings window: created once, shown, its grid refilled.
void ShowAlarmSettings(QWidget* owner);
// The fired-alarm window: refilled or created, then shown.
void ShowFiredAlarms();
// An alarm fired (UM_ALARM_FIRED): the fired list shown, an open settings
// window refilled.
void OnAlarmFired();
// A new alarm for the instrument, edited in the condition editor ("加入预警"
// of the quote list and the charts). The alarm's index, -1 when none was
// added (no engine, cancelled, or 100 alarms).
int AddAlarmFor(QWidget* owner, const STKPTR& instrument);
// Closes and deletes both windows (the main window's close).
void CloseAlarmWindows();

}  // namespace quotes
