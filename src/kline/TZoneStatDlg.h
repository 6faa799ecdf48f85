// TZoneStatDlg, "区间统计": the statistics of a marked range of a K-line
// chart's bars (first and last price, extremes, volume, amount or open
// interest change, weighted average, change, amplitude and turnover), with
// arrow buttons that move the range's first and last bar one at a time. It
// tells the chart which range to mark, by value. The numbers come from
// ComputeZoneStats, which needs no window. GUI thread only.
#pragma once

#include <QLabel>
#include <cstdint>
#include <string>

#include "controls/XPButton.h"
#include "controls/XPEdit.h"
#include "controls/XPUpDown.h"
#include "market/MarketRecords.h"
#include "market/STKPTR.h"
#include "platform/windows/TForm.h"

// What the statistics read of the instrument and its market.
struct ZoneStatInstrument {
  int market = 0;
  int marketType = 0;
  std::uint32_t divisor = 1;
  int decimals = 2;
  bool hasFinance = false;    // the market keeps finance records
  double tradableShares = 0;  // in 10 000 shares; 0 unknown
};

// The ten fields in dialog order: 期初价 最高价 最低价 期末价 成交量 成交额
// 加权均价 区间涨幅 区间振幅 区间换手 (UTF-8).
struct ZoneStatResult {
  int first = -1, last = -1;  // bar indices; -1 not found
  std::uint32_t foundStart = 0, foundEnd = 0;
  std::string count;        // "共%u个"
  std::string amountLabel;  // "成交额", or "仓差" on futures markets
  std::string fields[10];
  bool turnoverSet = false;  // false: the turnover field keeps its text
};

// Statistics of the bars from start to end (market times). A start on a time
// without a bar moves forward, an end backward (by days for agent kinds 7
// and above, by minutes below) while start < end.
ZoneStatResult ComputeZoneStats(const KLineBar* bars, std::uint32_t count, int agentKind,
                                const ZoneStatInstrument& instrument, std::uint32_t start, std::uint32_t end);

class TZoneStatDlg : public platform::TForm {
 public:
  // Times in the reference zone of the instrument's market; timeAxis holds a
  // time per bar. The owner receives 2555 with the found range, by value.
  TZoneStatDlg(QWidget* owner, HWND chart, std::uint32_t barCount, std::uint32_t end, std::uint32_t start,
               const KLineBar* bars, const std::uint32_t* timeAxis, int agentKind, STKPTR instrument);

  void Compute();
  // The arrows: 1 moves the bar later, -1 earlier; the up-down itself never moves.
  void XPUpDown1ChangingEx(int direction);
  void XPUpDown2ChangingEx(int direction);

  const ZoneStatResult& Result() const { return result_; }
  static bool IsOpen();

  controls::TXPEdit* XPEdit1;
  controls::TXPEdit* XPEdit2;
  controls::TXPUpDown* XPUpDown1;
  controls::TXPUpDown* XPUpDown2;
  controls::TXPPriceEdit* XPPriceEdit[10];
  QLabel* Labels[10];
  QLabel* Label14;
  QLabel* Label13;
  controls::TXPButton* XPButton1;

  ~TZoneStatDlg() override;

 private:
  void ToReferZone();

  HWND chart_;
  std::uint32_t barCount_;
  std::uint32_t start_, end_;
  const KLineBar* bars_;
  const std::uint32_t* axis_;
  int agentKind_;
  STKPTR instrument_;
  ZoneStatInstrument info_;
  ZoneStatResult result_;
};
