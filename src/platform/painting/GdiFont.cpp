// GDI font descriptions to installed fonts. The terminal's faces are Windows
// ones ("宋体", "Tahoma", "Arial"); Chinese faces map to WenQuanYi Micro Hei,
// Latin ones to DejaVu, and every font falls back to the CJK face so GBK text
// never shows empty boxes.
#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/painting/GdiObject.h"
#include "platform/qt/QtApplication.h"
#include "platform/text/GbkQt.h"

namespace platform {
namespace {

constexpr char kCjkFamily[] = "WenQuanYi Micro Hei";
constexpr char kSansFamily[] = "DejaVu Sans";
constexpr char kSerifFamily[] = "DejaVu Serif";
constexpr char kMonoFamily[] = "DejaVu Sans Mono";
constexpr int kDefaultPixelSize = 12;  // lfHeight 0
constexpr int kMaxPixelSize = 2048;    // beyond any screen; keeps Qt's rasteriser sane

struct FaceRow {
  const char* windowsFace;  // compared case-insensitively
  const char* family;
};

// Faces named in the system's settings and code, and their close relatives.
constexpr FaceRow kFaces[] = {
    {"宋体", kCjkFamily},
    {"新宋体", kCjkFamily},
    {"黑体", kCjkFamily},
    {"楷体", kCjkFamily},
    {"楷体_GB2312", kCjkFamily},
    {"仿宋", kCjkFamily},
    {"仿宋_GB2312", kCjkFamily},
    {"微软雅黑", kCjkFamily},
    {"SimSun", kCjkFamily},
    {"NSimSun", kCjkFamily},
    {"SimHei", kCjkFamily},
    {"Microsoft YaHei", kCjkFamily},
    {"Tahoma", kSansFamily},
    {"Arial", kSansFamily},
    {"Verdana", kSansFamily},
    {"MS Sans Serif", kSansFamily},
    {"Microsoft Sans Serif", kSansFamily},
    {"MS Shell Dlg", kSansFamily},
    {"System", kSansFamily},
    {"Times New Roman", kSerifFamily},
    {"Courier New", kMonoFamily},
    {"Courier", kMonoFamily},
    {"Fixedsys", kMonoFamily},
    {"Lucida Console", kMonoFamily},
};

QString FamilyFor(const QString& face) {
  for (const FaceRow& row : kFaces) {
    if (face.compare(QString::fromUtf8(row.windowsFace), Qt::CaseInsensitive) == 0)
      return QString::fromUtf8(row.family);
  }
  // Unknown faces: a Chinese name most likely wants a Chinese font.
  const bool ascii = std::all_of(face.begin(), face.end(), [](QChar c) { return c.unicode() < 0x80; });
  return QString::fromUtf8(ascii ? kSansFamily : kCjkFamily);
}

// GDI's positive height is the cell (ascent + descent); Qt sizes the em.
int EmPixelsForCellHeight(QFont font, int cellHeight) {
  font.setPixelSize(100);
  const QFontMetricsF metrics(font);
  const qreal cell = metrics.ascent() + metrics.descent();
  if (cell <= 0) return cellHeight;
  return std::max(1, static_cast<int>(std::lround(cellHeight * 100.0 / cell)));
}

}  // namespace

QFont FontFromDescription(const LOGFONTA& d) {
  EnsureQtApplication();
  const QString face = QStringFromGbk(std::string_view(d.lfFaceName, strnlen(d.lfFaceName, sizeof d.lfFaceName)));
  QFont font;
  font.setFamilies({FamilyFor(face), QString::fromUtf8(kCjkFamily)});
  font.setWeight(static_cast<QFont::Weight>(std::clamp<LONG>(d.lfWeight == 0 ? FW_NORMAL : d.lfWeight, 100, 900)));
  font.setItalic(d.lfItalic != 0);
  font.setUnderline(d.lfUnderline != 0);
  font.setStrikeOut(d.lfStrikeOut != 0);
  font.setStyleStrategy(d.lfQuality == NONANTIALIASED_QUALITY ? QFont::NoAntialias : QFont::PreferDefault);
  font.setKerning(false);  // GDI places glyphs by their advances only
  if (d.lfHeight < 0) {
    font.setPixelSize(static_cast<int>(std::min<std::int64_t>(-static_cast<std::int64_t>(d.lfHeight), kMaxPixelSize)));
  } else if (d.lfHeight > 0) {
    font.setPixelSize(EmPixelsForCellHeight(font, std::min<LONG>(d.lfHeight, kMaxPixelSize)));
  } else {
    font.setPixelSize(kDefaultPixelSize);
  }
  return font;
}

struct FontFace::Advances {
  std::mutex lock;
  QHash<QString, int> widths;
  QHash<QString, QList<QGlyphRun>> glyphs;
};

std::shared_ptr<const FontFace> FontFace::For(const LOGFONTA& description) {
  // The description's bytes are the key, the face name cut at its end.
  LOGFONTA key = description;
  const std::size_t nameLength = strnlen(key.lfFaceName, sizeof key.lfFaceName);
  std::memset(key.lfFaceName + nameLength, 0, sizeof key.lfFaceName - nameLength);
  std::string bytes(reinterpret_cast<const char*>(&key), sizeof key);

  static std::mutex lock;
  // Kept to the end of the program: Qt's fonts must not outlive Qt.
  static auto* faces = new std::map<std::string, std::shared_ptr<const FontFace>>;
  std::lock_guard<std::mutex> guard(lock);
  if (const auto found = faces->find(bytes); found != faces->end()) return found->second;
  // Far more descriptions than any set of views uses; drop those no font object holds.
  constexpr std::size_t kFaces = 256;
  if (faces->size() >= kFaces) std::erase_if(*faces, [](const auto& entry) { return entry.second.use_count() == 1; });
  auto face = std::make_shared<FontFace>(FontFromDescription(key));
  face->advances_ = std::make_shared<Advances>();
  faces->emplace(std::move(bytes), face);
  return face;
}

int FontFace::advance(const QString& text) const {
  // Enough for every label and number a view shows at once; a view that
  // writes ever new texts starts the table again now and then.
  constexpr qsizetype kRemembered = 4096;
  std::lock_guard<std::mutex> guard(advances_->lock);
  QHash<QString, int>& widths = advances_->widths;
  if (const auto found = widths.constFind(text); found != widths.cend()) return *found;
  if (widths.size() >= kRemembered) widths.clear();
  const int width = metrics_.horizontalAdvance(text);
  widths.insert(text, width);
  return width;
}

QList<QGlyphRun> FontFace::glyphs(const QString& text) const {
  // Fewer than the widths: a text's glyphs weigh more than its width.
  constexpr qsizetype kRemembered = 2048;
  std::lock_guard<std::mutex> guard(advances_->lock);
  QHash<QString, QList<QGlyphRun>>& known = advances_->glyphs;
  if (const auto found = known.constFind(text); found != known.cend()) return *found;
  if (known.size() >= kRemembered) known.clear();
  // Laid out as a painter draws a text at a point: one line, left to right.
  QTextLayout layout(text, font_);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  QList<QGlyphRun> runs;
  if (line.isValid()) {
    runs = layout.glyphRuns();
    for (QGlyphRun& run : runs) {
      QList<QPointF> positions = run.positions();
      for (QPointF& p : positions) p.ry() -= line.ascent();
      run.setPositions(positions);
    }
  }
  known.insert(text, runs);
  return runs;
}

}  // namespace platform
