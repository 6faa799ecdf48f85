#include "ChartText.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <map>
#include <vector>

namespace walk {
namespace {

// Fonts need an application object; the walk has none of its own.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "kalo_walk";
  static char* argv[] = {name, nullptr};
  // Kept to the end of the process: destroyed among the static objects it
  // would outlive the parts of Qt it needs.
  if (QCoreApplication::instance() == nullptr) new QGuiApplication(argc, argv);
}

using Mask = std::vector<std::vector<bool>>;

// The share of full strength (of 255) from which a pixel counts as ink.
constexpr int kInkLevel = 110;

// Ink of the strip: pixels whose colour differs clearly from its most common one.
Mask StripInk(const QImage& strip) {
  std::map<QRgb, int> counts;
  for (int y = 0; y < strip.height(); ++y)
    for (int x = 0; x < strip.width(); ++x) ++counts[strip.pixel(x, y) & 0xFFFFFF];
  const QRgb background =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  const int W = strip.width(), H = strip.height();
  std::vector<int> d(static_cast<std::size_t>(W * H));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const QRgb p = strip.pixel(x, y);
      d[static_cast<std::size_t>(y * W + x)] =
          std::max({std::abs(qRed(p) - qRed(background)), std::abs(qGreen(p) - qGreen(background)),
                    std::abs(qBlue(p) - qBlue(background))});
    }
  // Each text colour counts by its own strength: a pixel is ink when it
  // reaches about half of the strongest pixel near it, as for white text.
  Mask ink(static_cast<std::size_t>(H), std::vector<bool>(static_cast<std::size_t>(W)));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int near = 0;
      for (int yy = std::max(0, y - 2); yy <= std::min(H - 1, y + 2); ++yy)
        for (int xx = std::max(0, x - 2); xx <= std::min(W - 1, x + 2); ++xx)
          near = std::max(near, d[static_cast<std::size_t>(yy * W + xx)]);
      ink[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
          near > 64 && d[static_cast<std::size_t>(y * W + x)] * 255 > near * kInkLevel;
    }
  return ink;
}

// The text drawn white on black, cut to its ink's bounding box.
Mask TextInk(const std::string& utf8, int pixelSize, bool cjkOnly = false) {
  EnsureApplication();
  QFont font;
  if (cjkOnly)
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei")});
  else
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
  font.setPixelSize(pixelSize);
  font.setKerning(false);
  const QString text = QString::fromUtf8(utf8.c_str());
  QImage picture(pixelSize * (static_cast<int>(text.size()) + 2), pixelSize * 2, QImage::Format_RGB32);
  picture.fill(Qt::black);
  {
    QPainter p(&picture);
    p.setPen(Qt::white);
    p.setFont(font);
    p.drawText(QPoint(2, pixelSize + pixelSize / 2), text);
  }
  int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (qGray(picture.pixel(x, y)) > kInkLevel) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return {};
  Mask ink(static_cast<std::size_t>(bottom - top + 1), std::vector<bool>(static_cast<std::size_t>(right - left + 1)));
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      ink[static_cast<std::size_t>(y - top)][static_cast<std::size_t>(x - left)] =
          qGray(picture.pixel(x, y)) > kInkLevel;
  return ink;
}

double Mismatch(const QImage& strip, const Mask& text) {
  const Mask ink = StripInk(strip);
  if (text.empty() || ink.empty()) return 1;
  const int h = static_cast<int>(text.size()), w = static_cast<int>(text[0].size());
  const int H = static_cast<int>(ink.size()), W = static_cast<int>(ink[0].size());
  double best = 1;
  for (int dy = 0; dy + h <= H; ++dy)
    for (int dx = 0; dx + w <= W; ++dx) {
      int both = 0, either = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const bool a = text[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
          const bool b = ink[static_cast<std::size_t>(dy + y)][static_cast<std::size_t>(dx + x)];
          both += a && b ? 1 : 0;
          either += a || b ? 1 : 0;
        }
      if (either > 0) best = std::min(best, 1.0 - static_cast<double>(both) / either);
    }
  return best;
}

}  // namespace

double TextMismatch(const QImage& strip, const std::string& utf8, int pixelSize) {
  return Mismatch(strip, TextInk(utf8, pixelSize));
}

double CjkTextMismatch(const QImage& strip, const std::string& utf8, int pixelSize) {
  return Mismatch(strip, TextInk(utf8, pixelSize, true));
}

bool ShowsText(const QImage& strip, const std::string& utf8, int pixelSize) {
  return TextMismatch(strip, utf8, pixelSize) < 0.3;
}

}  // namespace walk
