// The server message dialog, the pop-up and the information-mine window on
// real files in an install tree: links, the update notice's first close, the
// disclaimer's one button, the pop-up's picture regions and its reminder, the
// information-mine index and list lines.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "controls/XPButton.h"
#include "controls/XPEdit.h"
#include "info/InfoMine.h"
#include "info/ServerMessages.h"
#include "market/MarketTestEnv.h"
#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"
#include "net/MessageFiles.h"
#include "platform/files/FileApi.h"
#include "platform/qt/QtApplication.h"
#include "platform/shell/ShellRecorder.h"
#include "platform/text/GbkCodec.h"

namespace {

class MessageWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    platform::SetShellHost(&shell_);
  }
  void TearDown() override {
    info::CloseServerMessageWindows();
    info::CloseInfoMineWindow();
    platform::SetShellHost(nullptr);
  }
  // Writes a message file of a kind (UTF-8 text stored as GBK).
  void Write(char kind, const std::string& utf8) {
    std::ofstream(platform::ResolvePath(net::MessageFile(kind)), std::ios::binary) << platform::Utf8ToGbk(utf8);
  }
  static std::string Shown(QTextEdit* edit) { return edit->toPlainText().toStdString(); }

  MarketTestEnv env_;
  platform::ShellRecorder shell_;
};

TEST_F(MessageWindowsTest, DialogTakesTheLinkLineAndOpensOnlyWebAddresses) {
  struct Case {
    const char* file;
    std::string link;
    const char* shown;
  } cases[] = {
      {"URL:http://a.example/notes\r\n维护通知", "http://a.example/notes", "维护通知"},
      {"url:http://a.example/\r\n小写不是链接", "", "url:http://a.example/\n小写不是链接"},
      {"URL:\r\n只有文字", "", "只有文字"},
  };
  for (const Case& c : cases) {
    Write('a', c.file);
    info::TSysMsgDlg* d = info::ShowServerMessage(nullptr, 'a', "系统消息");
    EXPECT_EQ(d->Link(), c.link) << c.file;
    EXPECT_EQ(Shown(d->XPRichEdit1), c.shown) << c.file;
    EXPECT_EQ(d->XPButton2->isVisibleTo(d), !c.link.empty()) << c.file;
  }
  // A link of 600 characters keeps its first 507.
  Write('a', "URL:http://" + std::string(600, 'x') + "\r\ntext");
  EXPECT_EQ(info::ShowServerMessage(nullptr, 'a', "系统消息")->Link().size(), 507u);

  Write('a', "URL:http://a.example/notes\r\ntext");
  info::TSysMsgDlg* d = info::ShowServerMessage(nullptr, 'a', "系统消息");
  d->XPButton2Click();
  ASSERT_EQ(shell_.Events().size(), 1u);
  EXPECT_EQ(shell_.Events()[0].kind, platform::ShellRecorder::Kind::kUrl);
  EXPECT_EQ(shell_.Events()[0].target, "http://a.example/notes");

  // A link line naming a program is never started.
  Write('a', "URL:IEXPLORE.EXE\r\ntext");
  shell_.Clear();
  info::ShowServerMessage(nullptr, 'a', "系统消息")->XPButton2Click();
  EXPECT_TRUE(shell_.Events().empty());
}

TEST_F(MessageWindowsTest, AddressesInARichTextOpenOnAClick) {
  // The rich text of the information-mine window and the message windows.
  controls::TXPRichEdit edit;
  edit.resize(400, 120);
  edit.show();
  info::ShowLinkedText(&edit, platform::GBK("详见 www.example.org 及 ftp://files.example/ 说明"));
  info::OpenLinksOnClick(&edit, 0);
  const auto release = [&](QPoint at) {
    QMouseEvent up(QEvent::MouseButtonRelease, at, edit.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(edit.viewport(), &up);
  };
  // The first point of the first line that lies on a link.
  QPoint onLink(-1, -1);
  const int y = edit.cursorRect(QTextCursor(edit.document())).center().y();
  for (int x = 0; x < 400 && onLink.x() < 0; ++x)
    if (!edit.anchorAt(QPoint(x, y)).isEmpty()) onLink = QPoint(x + 2, y);
  ASSERT_GE(onLink.x(), 0) << "the web address is a link";
  release(QPoint(2, y));  // plain text
  EXPECT_TRUE(shell_.Events().empty());
  release(onLink);
  ASSERT_EQ(shell_.Events().size(), 1u);
  EXPECT_EQ(shell_.Events()[0].target, "http://www.example.org");
}

TEST_F(MessageWindowsTest, UpdateNoticeTurnsIntoSystemMessagesOnItsFirstClose) {
  Write('u', "URL:http://a.example/log#1\r\n欢迎");
  Write('a', "系统消息正文");
  info::TSysMsgDlg* d = info::ShowServerMessage(nullptr, 'u', "欢迎使用");
  EXPECT_TRUE(d->XPButton2->isVisibleTo(d));
  d->Button1->click();
  EXPECT_EQ(d->Kind(), 'a');
  EXPECT_EQ(d->windowTitle().toStdString(), "系统消息");
  EXPECT_EQ(Shown(d->XPRichEdit1), "系统消息正文");
  EXPECT_FALSE(d->XPButton2->isVisibleTo(d));
  EXPECT_TRUE(d->isVisible());
  d->Button1->click();
  EXPECT_FALSE(d->isVisible());

  // Per user: the files the service and the program write are not in the program folder.
  EXPECT_FALSE(std::filesystem::exists(env_.tree.path("bin/update.txt")));
  EXPECT_NE(net::MessageFile('a').find(Settings().userFolder), std::string::npos);
}

TEST_F(MessageWindowsTest, DisclaimerHasOnlyItsOkButton) {
  std::ofstream(env_.tree.path("bin/notice.txt"), std::ios::binary) << platform::Utf8ToGbk("URL:http://x/\r\n免责");
  info::TSysMsgDlg* d = info::ShowServerMessage(nullptr, 'c', "免责公告");
  EXPECT_EQ(d->Button1->text().toStdString(), "确定");
  EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(d->Link(), "");  // no link rule for the disclaimer
  EXPECT_EQ(Shown(d->XPRichEdit1), "URL:http://x/\n免责");
  // A missing file shows an empty text.
  std::filesystem::remove(env_.tree.path("bin/notice.txt"));
  EXPECT_EQ(Shown(info::ShowServerMessage(nullptr, 'c', "免责公告")->XPRichEdit1), "");
}

TEST_F(MessageWindowsTest, PopupRegionsOfThePicture) {
  struct Case {
    int x, y;
    info::PopupRegion region;
  } cases[] = {
      {10, 10, info::PopupRegion::kTitle},     {366, 21, info::PopupRegion::kTitle},
      {368, 10, info::PopupRegion::kNone},     {369, 0, info::PopupRegion::kClose},
      {390, 19, info::PopupRegion::kClose},    {312, 258, info::PopupRegion::kView},
      {382, 277, info::PopupRegion::kView},    {7, 261, info::PopupRegion::kReminder},
      {94, 273, info::PopupRegion::kReminder}, {200, 150, info::PopupRegion::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(info::HitPopup(c.x, c.y), c.region) << c.x << "," << c.y;
}

TEST_F(MessageWindowsTest, PopupNewsRuleAndPaintedOverButtons) {
  Write('b', "NEWS:\r\n铜价大涨");
  info::TQQMsgDlg* p = info::ShowInstantMessage(nullptr, info::TQQMsgDlg::kNewsFlash);
  EXPECT_EQ(Shown(p->XPRichEdit1), "铜价大涨");
  // No link: the "查看" button is painted over; not the slow-network notice: the reminder box too.
  const QRgb over = qRgb(231, 243, 248);
  EXPECT_EQ(p->Picture().pixel(340, 268), over);
  EXPECT_EQ(p->Picture().pixel(12, 266), over);
  // A click where the button was does nothing.
  p->ImageClick(340, 268);
  EXPECT_TRUE(shell_.Events().empty());

  Write('b', "URL:http://a.example/slow\r\n网络繁忙");
  p = info::ShowInstantMessage(nullptr, info::TQQMsgDlg::kSlowNetwork);
  EXPECT_EQ(Shown(p->XPRichEdit1), "网络繁忙");
  EXPECT_NE(p->Picture().pixel(340, 268), over);
  p->ImageClick(340, 268);
  ASSERT_EQ(shell_.Events().size(), 1u);
  EXPECT_EQ(shell_.Events()[0].target, "http://a.example/slow");
  p->ImageClick(380, 10);  // close box
  EXPECT_FALSE(p->isVisible());
}

// The reminder box shows its green tick.
bool ReminderTicked(const info::TQQMsgDlg* p) { return p->Picture().pixel(16, 264) == qRgb(33, 161, 33); }

TEST_F(MessageWindowsTest, ReminderOfTheSlowNetworkNoticeIsStoredAsToday) {
  const std::string setting = UserFile("SETTING.INI");
  const std::uint32_t today = info::TodayNumber();
  Write('b', "网络繁忙");
  info::TQQMsgDlg* p = info::ShowInstantMessage(nullptr, info::TQQMsgDlg::kSlowNetwork);
  EXPECT_FALSE(ReminderTicked(p));
  EXPECT_EQ(p->Picture().pixel(12, 266), qRgb(255, 255, 255));
  p->ImageClick(12, 266);
  EXPECT_TRUE(ReminderTicked(p));
  EXPECT_EQ(p->Picture().pixel(16, 264), qRgb(33, 161, 33));
  EXPECT_EQ(p->Picture().pixel(12, 270), qRgb(33, 161, 33));
  p->ImageClick(50, 268);  // the label toggles too
  EXPECT_FALSE(ReminderTicked(p));
  EXPECT_EQ(p->Picture().pixel(16, 264), qRgb(255, 255, 255));
  p->ImageClick(12, 266);
  p->close();
  EXPECT_EQ(mkt::ProfileInt(setting, "PARAMETER", "Networkblocked", 0), static_cast<int>(today));

  // A pop-up made up to the stored date starts ticked; a later stored date is kept.
  mkt::WriteProfileString(setting, "PARAMETER", "Networkblocked", std::to_string(today + 1));
  p = info::ShowInstantMessage(nullptr, info::TQQMsgDlg::kSlowNetwork);
  EXPECT_TRUE(ReminderTicked(p));
  p->close();
  EXPECT_EQ(mkt::ProfileInt(setting, "PARAMETER", "Networkblocked", 0), static_cast<int>(today + 1));

  // Other kinds never store the reminder.
  mkt::WriteProfileString(setting, "PARAMETER", "Networkblocked", "0");
  p = info::ShowInstantMessage(nullptr, 7);
  p->ImageClick(12, 266);
  EXPECT_FALSE(ReminderTicked(p));
  p->close();
  EXPECT_EQ(mkt::ProfileInt(setting, "PARAMETER", "Networkblocked", 0), 0);
}

// One 256-byte information-mine entry.
std::string Entry(int date, int time, const std::string& title, int offset, int length) {
  std::string e(info::kInfoMineEntry, '\0');
  std::memcpy(&e[3], &date, 4);
  std::memcpy(&e[7], &time, 4);
  std::memcpy(&e[11], title.data(), std::min<std::size_t>(title.size(), 64));
  std::memcpy(&e[75], "item", 4);
  std::memcpy(&e[155], &offset, 4);
  std::memcpy(&e[159], &length, 4);
  return e;
}

TEST_F(MessageWindowsTest, InformationMineLinesAndTheLastEntriesOfAnIndex) {
  struct Case {
    int kind;
    std::string entry;
    std::string line;
  } cases[] = {
      {2, Entry(20261214, 93000, platform::Utf8ToGbk("业绩预告"), 0, 200),
       platform::Utf8ToGbk("2026.12.14 业绩预告 (100字)")},
      {3, Entry(20261214, 93005, "Notice", 10, 7), "09:30:05 Notice (3\xD7\xD6)"},
      {3, Entry(20261214, 140000, "Whole", -1, 500), "14:00:00 Whole (0\xD7\xD6)"},
      {2, Entry(20261201, 0, std::string(70, 'T'), 0, 0), "2026.12.01 " + std::string(63, 'T') + " (0\xD7\xD6)"},
  };
  for (Case& c : cases) {
    c.entry[74] = 0;  // as the list does before it builds the line
    EXPECT_EQ(info::InfoMineLine(reinterpret_cast<const unsigned char*>(c.entry.data()), c.kind), c.line);
  }

  // 300 entries: the last 128 are read, oldest first.
  const std::string index = env_.tree.path("user/mine.idx");
  {
    std::ofstream out(index, std::ios::binary);
    for (int i = 0; i < 300; ++i) out << Entry(20260000 + i, 0, "t" + std::to_string(i), 0, 2);
  }
  std::vector<unsigned char> entries;
  ASSERT_EQ(info::ReadInfoMineEntries(index, &entries), 128u);
  int date;
  std::memcpy(&date, entries.data() + 3, 4);
  EXPECT_EQ(date, 20260172);
  std::memcpy(&date, entries.data() + 127 * info::kInfoMineEntry + 3, 4);
  EXPECT_EQ(date, 20260299);
  EXPECT_EQ(info::ReadInfoMineEntries(env_.tree.path("user/none.idx"), &entries), 0u);
}

}  // namespace
