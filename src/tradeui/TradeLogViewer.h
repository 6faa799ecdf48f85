// The trade log's viewer page: the tabs "全部", "快捷操作", "止损止盈" and
// "条件单" over one read-only memo. Each tab shows the day's text file of its
// kind of event from the investor's tradelog folder (this program does not
// write those files; whatever writes them puts them there). GUI thread only.
#pragma once

#include <QWidget>
#include <string>

#include "controls/XPEdit.h"
#include "controls/XPTabControl.h"

namespace tradeui {

class TradeLogViewer : public QWidget {
 public:
  // dataPrefix: the user data folder with its trailing separator.
  TradeLogViewer(QWidget* parent, std::string dataPrefix);

  // The logged-in investor and the trading day (yyyymmdd) the tabs read.
  void SetAccount(std::string investor, std::string tradingDay);

  // The file a tab reads: "<prefix><investor>/tradelog/<day>traderec.txt" for
  // tab 0, "<day>tradere<'0' + tab - 1>.txt" for tabs 1 to 3; empty when the
  // investor or the day could name another folder.
  static std::string TabFile(const std::string& dataPrefix, const std::string& investor, const std::string& day,
                             int tab);

  // A tab chosen: the memo empties, takes the focus and shows the tab's file
  // followed by an empty line; a file that cannot be read leaves it empty.
  void XPTabControl5Change();
  // The memo follows the tab control: 14 pixels narrower, 36 lower.
  void XPTabControl5Resize();

  controls::TXPTabControl* XPTabControl5;
  controls::TXPMemo* XPMemo2;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  std::string dataPrefix_, investor_, day_;
};

}  // namespace tradeui
