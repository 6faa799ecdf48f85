/*
 * Turns a test picture into a pass or a failure by holding it against a PNG, or rewrites that PNG
 * when an update is asked for. Both sides are brought to one pixel format first, so the comparison
 * depends on colour alone.
 */
#include "ControlsFixture.h"

#include <QDir>

namespace controls::testing {

::testing::AssertionResult MatchesGolden(const QImage& picture, const char* name) {
  const QString dir = qEnvironmentVariable("KALO_TEST_DATA_DIR");
  const QString path = QDir(dir).filePath(QString::fromUtf8(name) + ".png");
  const QImage actual = picture.convertToFormat(QImage::Format_RGB32);
  // Any non-empty value switches to writing: the picture replaces the golden image and passes
  // without being compared.
  if (!qEnvironmentVariableIsEmpty("KALO_UPDATE_GOLDEN")) {
    QDir().mkpath(dir);
    if (!actual.save(path)) return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
    return ::testing::AssertionSuccess();
  }
  QImage golden(path);
  if (golden.isNull()) return ::testing::AssertionFailure() << "no golden image " << path.toStdString();
  golden = golden.convertToFormat(QImage::Format_RGB32);
  // Sizes must agree first, because the loop reads golden at coordinates taken from actual.
  if (golden.size() != actual.size())
    return ::testing::AssertionFailure() << name << ": size " << actual.width() << "x" << actual.height() << ", golden "
                                         << golden.width() << "x" << golden.height();
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x)
      if ((actual.pixel(x, y) & 0xFFFFFF) != (golden.pixel(x, y) & 0xFFFFFF))
        return ::testing::AssertionFailure()
               << name << ": first difference at (" << x << ", " << y << "): " << std::hex
               << (actual.pixel(x, y) & 0xFFFFFF) << " vs " << (golden.pixel(x, y) & 0xFFFFFF);
  return ::testing::AssertionSuccess();
}

}  // namespace controls::testing
