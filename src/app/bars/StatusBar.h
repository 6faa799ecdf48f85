#pragma once
// The main window's status bar: index strip, news ticker, page name,
// connection indicator and the UTC+8 clock, painted on the skin's background.
// The pure parts (texts, colours, hit tests) are separate from the painting.

#include <QImage>
#include <QRect>
#include <QRegion>
#include <string>
#include <vector>

#include "app/skin/FrameSkin.h"

namespace app {

struct TickerItem;

inline constexpr int kIndicatorPanelWidth = 83;
inline constexpr int kClockPanelWidth = 36;
inline constexpr int kPageNamePanelWidth = 82;
inline constexpr int kTickerGap = 30;

// "HH:MM" in China Standard Time for the minute of the day in UTC.
std::string ClockText(int utcMinuteOfDay);

// One index of the strip: its figures as the panel draws them.
struct IndexFigures {
  std::uint32_t prevClose = 0, last = 0;
  float amount = 0.0f;
  int divisor = 1000;  // the name record's price divisor (0 or missing: 1000)
};
enum class Trend { kFlat, kUp, kDown };
struct IndexCell {
  std::string price, change, amount;  // UTF-8
  Trend trend = Trend::kFlat;
};
IndexCell FormatIndex(const IndexFigures& f);
bool operator==(const IndexCell& a, const IndexCell& b);
// Whether the strip shows the figures differently (a text or a colour): a
// pushed quote that changes nothing shown repaints nothing.
bool IndexCellChanged(const IndexFigures& before, const IndexFigures& after);
// The area of the strip that index 0, 1 or 2 (its label, figures and the
// separator after them) owns; the last runs to the strip's end. Each is
// painted alone, so a pushed quote repaints its index's area only.
QRect IndexCellRect(const QRect& strip, int index);

// The headline under the mouse in the ticker (x in the panel), or -1.
int TickerHit(const std::vector<TickerItem>& items, int offset, int panelWidth, int mouseX);
// Which index a double-click on the strip at x names (0, 1, 2).
int IndexAt(int x);

struct StatusBarState {
  IndexFigures index[3];
  const std::vector<TickerItem>* headlines = nullptr;
  int tickerOffset = 0;
  int indicatorTag = 0;
  std::string indicatorHint;  // the connection panel's hint, UTF-8
  int utcMinute = 0;
  std::string pageName;        // the current user page's name, GBK
  bool pageNameShown = false;  // the page-name panel is hidden in this layout
};

// Panel rectangles for a bar of the width and height.
struct StatusPanels {
  QRect strip, ticker, pageName, indicator, clock;  // pageName empty while hidden
};
StatusPanels LayOutStatusPanels(int width, int height, bool pageNameShown = false);
// Where the page pop-up opens for the page-name panel: right of it, one
// pixel above it (panel coordinates of the bar).
QPoint PageNameMenuPoint(const QRect& pageNamePanel);

class StatusBarPainter {
 public:
  void SetSkin(const FrameSkin* skin) {
    skin_ = skin;
    background_ = QImage();
  }
  // Paints the bar into `out` (resized to width x height when needed): the
  // panels (and the strip's index areas) `dirty` touches, or all of them when
  // `dirty` is empty or the picture, its size or the panels' layout is new.
  void Paint(QImage& out, int width, int height, const StatusBarState& state, const QRegion& dirty = QRegion());

 private:
  // True when the background was made anew.
  bool EnsureBackground(int width, int height);
  void Slice(QPainter& p, const QRect& r);
  // The index areas of the strip `r` that `dirty` touches (all of them: every one).
  void PaintStrip(QPainter& p, const QRect& r, const StatusBarState& s, bool all, const QRegion& dirty);
  void PaintTickerPanel(QPainter& p, const QRect& r, const StatusBarState& s);
  void PaintIndicator(QPainter& p, const QRect& r, int tag);
  void PaintClock(QPainter& p, const QRect& r, int minute);
  void PaintPageName(QPainter& p, const QRect& r, const std::string& name);

  const FrameSkin* skin_ = nullptr;
  QImage background_;
  StatusPanels panels_;
  bool pageNameShown_ = false;
};

}  // namespace app
