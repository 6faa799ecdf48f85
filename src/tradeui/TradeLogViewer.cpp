/*
 * Shows one day's trade log, one tab at a time, in a read-only memo. SetAccount only stores the
 * investor and day; it loads nothing, so the text appears when XPTabControl5Change next runs. That
 * handler asks TabFile for the path, reads the whole file and decodes it from GBK. An empty path
 * or a file that cannot be opened leaves the memo blank.
 */
#include "tradeui/TradeLogViewer.h"

#include <QResizeEvent>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "platform/text/GbkCodec.h"
#include "trade/TradeFiles.h"

namespace tradeui {

namespace {

// The resize margins follow from these: 7 on both sides makes 14, and 29 above plus 7 below makes
// 36.
constexpr int kMemoLeft = 7, kMemoTop = 29;

// Eight digits only, so the day cannot carry a separator or dots into the file path.
bool IsDay(const std::string& day) {
  return day.size() == 8 && std::all_of(day.begin(), day.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TradeLogViewer::TradeLogViewer(QWidget* parent, std::string dataPrefix)
    : QWidget(parent), dataPrefix_(std::move(dataPrefix)) {
  XPTabControl5 = new controls::TXPTabControl(this);
  for (const char* caption : {"全部", "快捷操作", "止损止盈", "条件单"}) XPTabControl5->addTab(QString::fromUtf8(caption));
  XPMemo2 = new controls::TXPMemo(XPTabControl5);
  XPMemo2->setReadOnly(true);
  XPMemo2->move(kMemoLeft, kMemoTop);
  XPTabControl5->OnChange = [this](QObject*) { XPTabControl5Change(); };
}

void TradeLogViewer::SetAccount(std::string investor, std::string tradingDay) {
  investor_ = std::move(investor);
  day_ = std::move(tradingDay);
}

std::string TradeLogViewer::TabFile(const std::string& dataPrefix, const std::string& investor,
                                    const std::string& day, int tab) {
  if (tab < 0 || tab > 3 || !IsDay(day)) return {};
  // Tab 1 gives '0', tab 3 gives '2'.
  const std::string name = tab == 0 ? day + "traderec.txt" : day + "tradere" + static_cast<char>('0' + tab - 1) + ".txt";
  const std::string folder = AccountFilePath(dataPrefix, investor, "tradelog");
  return folder.empty() ? std::string() : folder + "/" + name;
}

void TradeLogViewer::XPTabControl5Change() {
  XPMemo2->clear();
  XPMemo2->setFocus();
  const std::string path = TabFile(dataPrefix_, investor_, day_, XPTabControl5->TabIndex());
  if (path.empty()) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  XPMemo2->setPlainText(QString::fromStdString(platform::GbkToUtf8(text)));
  XPMemo2->appendPlainText(QString());
}

void TradeLogViewer::XPTabControl5Resize() {
  // Held at 0 while the control is smaller than its margins.
  XPMemo2->resize(std::max(0, XPTabControl5->width() - 14), std::max(0, XPTabControl5->height() - 36));
}

void TradeLogViewer::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  XPTabControl5->setGeometry(rect());
  XPTabControl5Resize();
}

}  // namespace tradeui
