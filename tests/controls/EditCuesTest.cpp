// The cue text of an empty edit and links in a read-only text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextEdit>

#include "controls/EditCues.h"
#include "platform/qt/QtApplication.h"

namespace {

// Counts pixels whose red, green and blue each lie within 29 of 128, so 99 to 157, in a grab of
// the widget. The smoothed edges of black glyphs can fall in that range too, so the tests compare
// counts instead of expecting zero.
int GreyPixels(QWidget& w) {
  const QImage image = w.grab().toImage();
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      n += qAbs(qRed(p) - 128) < 30 && qAbs(qGreen(p) - 128) < 30 && qAbs(qBlue(p) - 128) < 30;
    }
  return n;
}

TEST(EditCues, CueShowsOnlyWhileTheEditIsEmpty) {
  platform::EnsureQtApplication();
  QLineEdit edit;
  edit.resize(120, 22);
  QPalette pal = edit.palette();
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Text, Qt::black);
  edit.setPalette(pal);
  // The baseline is taken before the cue is installed, so greys from the edit's own frame cancel
  // out.
  const int plain = GreyPixels(edit);
  controls::InstallCueText(&edit, QString::fromUtf8(" 请选择合约"));
  EXPECT_GT(GreyPixels(edit), plain + 20);
  // With text the edit looks as one without a cue.
  QLineEdit twin;
  twin.resize(120, 22);
  twin.setPalette(pal);
  twin.setText("cu2405");
  edit.setText("cu2405");
  EXPECT_EQ(GreyPixels(edit), GreyPixels(twin));
  edit.clear();  // Delete or Backspace down to nothing shows it again
  EXPECT_GT(GreyPixels(edit), plain + 20);
}

TEST(EditCues, LinkUnderTheCharacter) {
  const QString text = "statement: http://bank.example/a?b=1 and HTTPS://X.example end file://etc";
  struct Row {
    int position;
    const char* link;
  };
  // The first link fills positions 11 to 35. Position 36, the space just after it, still yields
  // the link, while 37 does not. Position 66 lies in the file address, and 999 is past the end.
  const Row rows[] = {{0, ""},
                      {11, "http://bank.example/a?b=1"},
                      {25, "http://bank.example/a?b=1"},
                      {36, "http://bank.example/a?b=1"},
                      {37, ""},
                      {45, "HTTPS://X.example"},
                      {66, ""},
                      {999, ""}};
  for (const Row& r : rows) EXPECT_EQ(controls::LinkAt(text, r.position).toStdString(), r.link) << r.position;
}

TEST(EditCues, LeftClickOnALinkOpensItLongOnesAreRefused) {
  platform::EnsureQtApplication();
  QTextEdit edit;
  edit.setReadOnly(true);
  edit.resize(600, 200);
  const QString longLink = "http://x.example/" + QString(600, 'a');
  edit.setPlainText("see http://bank.example/ok here\n" + longLink);
  std::vector<std::string> opened;
  int tooLong = 0;
  controls::InstallTextLinks(
      &edit, [&](const std::string& a) { opened.push_back(a); }, [&] { ++tooLong; });
  edit.show();
  // Only a press is sent, so links must act without waiting for the release. The caret's rectangle
  // is in viewport coordinates, and two pixels to the right lands on the character after it.
  auto click = [&](int block, int column, Qt::MouseButton button) {
    QTextCursor c(edit.document()->findBlockByNumber(block));
    c.setPosition(c.position() + column);
    const QPoint p = edit.cursorRect(c).center() + QPoint(2, 0);
    QMouseEvent press(QEvent::MouseButtonPress, p, edit.viewport()->mapToGlobal(p), button, button, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &press);
  };
  click(0, 8, Qt::LeftButton);
  click(0, 8, Qt::RightButton);
  click(0, 1, Qt::LeftButton);
  // One entry proves that neither the right click nor the click on "see" opened anything.
  EXPECT_EQ(opened, std::vector<std::string>{"http://bank.example/ok"});
  // This link has 617 characters.
  click(1, 3, Qt::LeftButton);
  EXPECT_EQ(tooLong, 1);
}

}  // namespace
