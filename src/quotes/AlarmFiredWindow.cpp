// TAlarmWin: the fired alarms, newest first, with time, price and reason.
#include <QFontMetrics>
#include <QHeaderView>
#include <cstdio>

#include "core/PackedTime.h"
#include "market/ReferZoneTable.h"
#include "quotes/AlarmWindowKit.h"
#include "quotes/AlarmWindows.h"

namespace quotes {

using alarmkit::Q;

namespace {

// The firing time in the reference zone of the instrument's market and class.
QString FiredTimeText(const AlarmData& a) {
  // firedAt is local clock time and is converted before display, so the date shown can differ from
  // the local one.
  const std::uint32_t t = SystemTimeToReferZone(&ReferZones(), a.instrument.market, a.instrument.cls, a.firedAt);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", PackedYear(t), PackedMonth(t), PackedDay(t),
                PackedHour(t), PackedMinute(t));
  return QString::fromLatin1(text);
}

}  // namespace

// Builds the window once and fills it. Esc and the close button only hide it, so ShowFiredAlarms
// can use the same window again.
TAlarmWin::TAlarmWin() : platform::TForm(nullptr, 0) {
  setObjectName("TAlarmWin");
  setWindowTitle(Q("预警系统"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  QFont font = this->font();
  font.setPixelSize(12);
  setFont(font);
  Instruments.reserve(kMaxAlarms);
  Grid = new AlarmGrid(this);
  Grid->setColumnCount(4);
  Grid->setRowCount(2);
  Grid->FixedRows = 1;
  Grid->FixedCols = 0;
  Grid->RowSelect = true;
  Grid->onEscape = [this] { hide(); };
  Grid->onDoubleClick = [this] { TrendClick(); };
  const QFontMetrics fm(Grid->font());
  const char* titles[] = {"商品名称", "报警时间", "当前价格", "报警原因"};
  const char* samples[] = {"商品代码", "0000-00-00 00:00", "00000.00", "超过价格上限"};
  const int margins[] = {10, 30, 20, 10};
  int sum = 0;
  for (int c = 0; c < 4; ++c) {
    const int w = fm.horizontalAdvance(Q(samples[c]));
    sum += w;
    // Each column is as wide as its sample text plus a margin, measured in the grid's font. The
    // margins add up to 70 and the grid is sum + 92 wide, which leaves 22 pixels beside the
    // columns.
    Grid->setColumnWidth(c, w + margins[c]);
    Grid->SetCell(c, 0, Q(titles[c]));
  }
  Grid->verticalHeader()->setDefaultSectionSize(fm.height() + 4);
  const int width = sum + 100;
  StopButton = alarmkit::NewButton(this, "中止声音");
  TrendButton = alarmkit::NewButton(this, "查看走势");
  SettingsButton = alarmkit::NewButton(this, "设置");
  CloseButton = alarmkit::NewButton(this, "关闭");
  Note = new QLabel(Q("提示: 已经报警过的项目，不会继续报警。          除非再次对其进行设置。"), this);
  Note->setWordWrap(true);
  connect(StopButton, &QPushButton::clicked, this, [this] { StopSoundClick(); });
  connect(TrendButton, &QPushButton::clicked, this, [this] { TrendClick(); });
  connect(SettingsButton, &QPushButton::clicked, this, [this] { SettingsClick(); });
  connect(CloseButton, &QPushButton::clicked, this, [this] { hide(); });
  const int height = 300;
  Grid->setGeometry(4, 4, width - 8, height - 80);
  const int buttonsY = height - 70, step = (width - 8) / 4;
  StopButton->setGeometry(4, buttonsY, step - 6, 25);
  TrendButton->setGeometry(4 + step, buttonsY, step - 6, 25);
  SettingsButton->setGeometry(4 + 2 * step, buttonsY, step - 6, 25);
  CloseButton->setGeometry(4 + 3 * step, buttonsY, step - 6, 25);
  Note->setGeometry(6, buttonsY + 30, width - 12, 36);
  setFixedSize(width, height);
  FillGrid();
}

// Rebuilds the grid and Instruments together: grid row r belongs to Instruments[r - 1], and
// TrendClick relies on that.
void TAlarmWin::FillGrid() {
  Instruments.clear();
  const int n = AlarmEngine != nullptr ? AlarmEngine->Count() : 0;
  std::vector<int> fired;
  // Walking from the end puts the alarms added last at the top; firedAt plays no part in the
  // order.
  for (int i = n - 1; i >= 0; --i) {
    if (AlarmEngine->Item(i).fired != 0) fired.push_back(i);
  }
  // One data row stays even when nothing has fired: three fired alarms give 4 rows, none gives 2.
  Grid->setRowCount(1 + std::max<int>(static_cast<int>(fired.size()), 1));
  // Clears the first data row, which would otherwise keep its old text when no alarm is left to
  // overwrite it.
  for (int c = 0; c < 4; ++c) Grid->SetCell(c, 1, QString());
  int row = 1;
  for (int i : fired) {
    const AlarmData& a = AlarmEngine->Item(i);
    const STKNAME* name = AlarmNameRecord(a.instrument);
    Grid->SetCell(0, row, alarmkit::NameOf(name));
    Grid->SetCell(1, row, FiredTimeText(a));
    const STKREAL* quote = AlarmQuoteRecord(a.instrument);
    QString price;
    // The price stays blank without a quote, a name record or a usable divisor; the alarm is still
    // listed.
    if (quote != nullptr && name != nullptr && name->priceDivisor != 0)
      price = alarmkit::PriceText(static_cast<double>(quote->last) / name->priceDivisor, name->decimals);
    Grid->SetCell(2, row, price);
    Grid->SetCell(3, row, Q(AlarmReasonText(a.fired)));
    Instruments.push_back(a.instrument);
    ++row;
  }
  Grid->viewport()->update();
}

void TAlarmWin::StopSoundClick() {
  if (AlarmEngine != nullptr) AlarmEngine->StopSounds();
}

void TAlarmWin::TrendClick() {
  const int row = Grid->currentRow();
  // Rejects the title row, no selection, and the blank row of an empty list, where Instruments has
  // size 0.
  if (row < 1 || row > static_cast<int>(Instruments.size())) return;
  // This is a copy, so it stays valid even if the hook leads to FillGrid, which clears
  // Instruments.
  const STKPTR instrument = Instruments[row - 1];
  if (AlarmNameRecord(instrument) == nullptr) return;
  if (AlarmHooks().openTrend) AlarmHooks().openTrend(instrument);
  hide();
}

void TAlarmWin::SettingsClick() {
  // This window stays on top, so it is hidden before the settings are shown.
  hide();
  if (AlarmHooks().showSettings) AlarmHooks().showSettings();
}

void ShowFiredAlarms() {
  // The constructor fills the grid itself, so only a window that already exists needs refreshing.
  if (FiredAlarmWindow != nullptr)
    FiredAlarmWindow->FillGrid();
  else
    FiredAlarmWindow = new TAlarmWin();
  FiredAlarmWindow->show();
  FiredAlarmWindow->raise();
}

// The settings window lists the same alarms, so it is refreshed as well, but only while it is
// visible.
void OnAlarmFired() {
  ShowFiredAlarms();
  if (AlarmSettingsWindow != nullptr && AlarmSettingsWindow->isVisible()) AlarmSettingsWindow->FillGrid();
}

}  // namespace quotes
