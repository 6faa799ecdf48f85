// The login page as the trader uses it: the trade password in its field and
// in the unlock, the soft keypad that follows the focus, the drawn code, the
// order-mode buttons and the status line; and the options dialog's sound,
// help and product lists. Against the stand-in broker library.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>

#include "TradingSessionFixture.h"
#include "controls/ControlSetLook.h"
#include "tradeui/TradeOptionsDialog.h"

namespace tradeui_testing {
namespace {

class LoginPageTest : public TradingSessionTest {
 protected:
  void Focus(QWidget* w) {
    frameWidget_->activateWindow();
    QApplication::setActiveWindow(frameWidget_.get());
    w->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), w);
  }
  static void Click(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
  }
  void WaitForLogin() {
    for (int i = 0; i < 40 && (session_->Model().page != 12 || session_->Model().reloginMark); ++i) Pump();
  }
  int StatusPoints() {
    View().status->ensurePolished();
    return View().status->font().pointSize();
  }
};

// The library has the password once the login is taken: the field is empty
// for the session and after an unlock, and the unlock still opens (with the
// right password only) after the server asked for a new login.
TEST_F(LoginPageTest, ThePasswordLeavesItsFieldAndTheUnlockOutlivesAServerReLogin) {
  LogIn();
  EXPECT_TRUE(View().password->text().isEmpty());
  session_->LockClick();
  View().password->setText("111111");
  session_->LoginClick();
  ASSERT_EQ(session_->Model().page, 12);
  EXPECT_TRUE(View().password->text().isEmpty()) << "after the unlock";

  pages_.clear();
  TradeEventSink::Command("relogin");
  Pump();
  WaitForLogin();
  ASSERT_EQ(session_->Model().page, 12);
  EXPECT_NE(std::find(pages_.begin(), pages_.end(), 0), pages_.end()) << "the server's request logged in again";
  EXPECT_TRUE(View().password->text().isEmpty()) << "the re-login puts no password into the field";
  session_->LockClick();
  View().password->setText("222222");
  session_->LoginClick();
  EXPECT_EQ(View().Text(TradeText::kStatusLine), "交易密码错误。");
  View().password->setText("111111");
  session_->LoginClick();
  EXPECT_EQ(session_->Model().page, 12) << "the password of the re-login unlocks";
  EXPECT_FALSE(session_->Locked());
}

// The keypad opens from its picture and stays while the focus is in the
// password or on a key; it goes when the focus moves anywhere else.
TEST_F(LoginPageTest, TheKeypadOpensFromItsPictureAndClosesWhenTheFocusLeaves) {
  TradePanelView& v = View();
  QWidget* picture = v.findChild<QWidget*>("ImageSoftKey");
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->isVisible());
  EXPECT_FALSE(v.keypad->isVisible()) << "closed until its picture is clicked";
  Click(picture);
  EXPECT_TRUE(v.keypad->isVisible());
  Focus(v.password);
  Focus(v.keys[3]);
  EXPECT_TRUE(v.keypad->isVisible()) << "from the password to a key";
  const QString digit = v.keys[3]->text();
  for (int i = 0; i < 70; ++i) v.keys[3]->click();
  EXPECT_EQ(v.password->text(), QString(63, digit[0])) << "the keypad types 63 digits at most";
  v.backspace->click();
  EXPECT_EQ(v.password->text().size(), 62);
  Focus(v.backspace);
  Focus(v.password);
  EXPECT_TRUE(v.keypad->isVisible()) << "from a key back to the password";
  Focus(v.account);
  EXPECT_FALSE(v.keypad->isVisible()) << "the focus left the password";
  Click(picture);
  Focus(v.keys[0]);
  Focus(v.code);
  EXPECT_FALSE(v.keypad->isVisible()) << "the focus left a key";
  // A disabled password takes no key.
  Click(picture);
  v.password->clear();
  v.password->setEnabled(false);
  v.keys[0]->click();
  EXPECT_TRUE(v.password->text().isEmpty());
}

TEST_F(LoginPageTest, TheDrawnCodeRedrawsOnAClickAndFollowsTheSecurityType) {
  TradePanelView& v = View();
  const std::string first = v.Drawn().digits;
  driver_.Clock().advance(1);
  Click(v.drawnCode);
  EXPECT_NE(v.Drawn().digits, first);
  EXPECT_EQ(v.Drawn().digits.size(), 4u);
  ASSERT_EQ(v.securityType->count(), 2);
  v.securityType->setCurrentIndex(1);
  EXPECT_FALSE(v.drawnCode->isVisible()) << "a dynamic password has no drawn code";
  EXPECT_TRUE(v.code->isVisible());
  v.securityType->setCurrentIndex(0);
  EXPECT_TRUE(v.drawnCode->isVisible());
}

// Refusals are red in the larger size, the hints blue in the smaller; a
// click on an order mode brings the hint back.
TEST_F(LoginPageTest, TheStatusLineSizesAndTheOrderModeButtons) {
  session_->LoginClick();
  EXPECT_EQ(View().Text(TradeText::kStatusLine), "登录失败。请填写用户号及交易密码。");
  EXPECT_EQ(StatusPoints(), 11);
  View().uiButtons[1]->click();
  EXPECT_EQ(View().Text(TradeText::kStatusLine), "电信、联通用户请分别登录电信、联通站点。");
  EXPECT_EQ(StatusPoints(), 9);
  EXPECT_NE(View().status->styleSheet().indexOf("0,0,255"), -1) << "blue";
}

// A minimal wave file: RIFF, a format chunk and an empty data chunk.
void WriteWave(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out << "RIFF";
  u32(36);
  out << "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(8000);
  u32(8000);
  u16(1);
  u16(8);
  out << "data";
  u32(0);
}

TEST_F(LoginPageTest, TheOptionsDialogPlaysAndPicksTheDealSoundOpensItsHelpAndColoursTheStops) {
  fs::create_directories(paths_.dataPrefix + "80001");
  const std::string account = paths_.dataPrefix + "80001/Consign.ini";
  WritePrivateProfileString("AutoBuyStop", "rb", "5,0,0", account.c_str());
  WritePrivateProfileString("Help", "HelpAddress", "https://help.example.com/trade.htm",
                            session_->InstallIni().c_str());
  const std::string wave = folder_.path("deal.wav");
  WriteWave(wave);
  LogIn();
  driver_.Dialogs().Clear();
  bool ran = false;
  driver_.Dialogs().AnswerDialog("TOptionDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    ran = true;
    auto& d = *static_cast<TradeOptionsDialog*>(call.dialog);
    d.show();
    auto* play = d.findChild<QPushButton*>("XPButton3");
    auto* browse = d.findChild<QPushButton*>("XPButton4");
    auto* sound = d.findChild<QLineEdit*>("XPEdit1");
    auto* help = d.findChild<QLabel*>("Label55");
    ASSERT_NE(play, nullptr);
    ASSERT_NE(browse, nullptr);
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(browse->text().toStdString(), "浏览...");
    // A missing file is said; an empty field plays nothing.
    sound->setText(QString::fromStdString(folder_.path("none.wav")));
    play->click();
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), "指定的声音文件不存在。  ");
    sound->clear();
    play->click();
    driver_.CommonDialogs().AnswerFile(wave);
    browse->click();
    ASSERT_EQ(driver_.CommonDialogs().FileRequests().size(), 1u);
    EXPECT_EQ(driver_.CommonDialogs().FileRequests()[0].title, "选择提示声音");
    EXPECT_TRUE(driver_.CommonDialogs().FileRequests()[0].mustExist);
    EXPECT_EQ(sound->text().toStdString(), wave);
    driver_.Shell().Clear();
    play->click();
    int played = 0;
    for (const auto& e : driver_.Shell().Events())
      played += e.kind == platform::ShellRecorder::Kind::kSound && e.target == wave;
    EXPECT_EQ(played, 1);

    // The help opens the page at the tab's anchor.
    auto opened = [&](const std::string& address) {
      for (const auto& e : driver_.Shell().Events()) {
        if (e.target == address) return true;
        for (const auto& a : e.args)
          if (a == address) return true;
      }
      return false;
    };
    EXPECT_TRUE(help->isVisible());
    driver_.Shell().Clear();
    emit help->linkActivated("#");
    EXPECT_TRUE(opened("https://help.example.com/trade.htm#option1"));
    d.SelectTab(4);
    emit help->linkActivated("#");
    EXPECT_TRUE(opened("https://help.example.com/trade.htm#defvol"));

    // The automatic stops: a side with a stop shows in blue, the others white.
    d.SelectTab(3);
    int buy = -1;
    for (int i = 0; i < d.autoStops->count(); ++i)
      if (d.autoStops->item(i)->text().contains("rb") && i % 2 == 0) buy = i;
    ASSERT_GE(buy, 0);
    d.autoStops->clearSelection();
    d.autoStops->setCurrentRow(-1);
    d.autoStops->scrollToItem(d.autoStops->item(buy));
    const QImage list = d.autoStops->viewport()->grab().toImage();
    const QRect buyRow = d.autoStops->visualItemRect(d.autoStops->item(buy));
    const QRect sellRow = d.autoStops->visualItemRect(d.autoStops->item(buy + 1));
    EXPECT_EQ(QColor(list.pixel(buyRow.right() - 4, buyRow.center().y())), QColor(185, 218, 255));
    EXPECT_EQ(QColor(list.pixel(sellRow.right() - 4, sellRow.center().y())), QColor(Qt::white));
    // Rows are 8 pixels taller than their text; a selection in a list without
    // the focus is drawn in the button face.
    EXPECT_GE(buyRow.height(), d.autoStops->fontMetrics().height() + 8);
    d.autoStops->setCurrentRow(buy + 1);
    ASSERT_FALSE(d.autoStops->hasFocus());
    const QImage chosen = d.autoStops->viewport()->grab().toImage();
    EXPECT_EQ(QColor(chosen.pixel(sellRow.right() - 4, sellRow.center().y())),
              d.autoStops->palette().color(QPalette::Button));
    d.SelectTab(4);
    ASSERT_GT(d.products->count(), 0);
    EXPECT_GE(d.products->visualItemRect(d.products->item(0)).height(), d.products->fontMetrics().height() + 8);
    d.hide();
  });
  session_->TreeChanging(6);
  EXPECT_TRUE(ran);
}

// Every tab of the options dialog, pictured with its number fields enabled:
// the tab strip's buttons, check boxes, radio buttons, edits, number fields,
// combo boxes and lists wear the control set's look.
TEST_F(LoginPageTest, TheOptionsDialogsTabsWearTheControlSetsLook) {
  LogIn();
  std::vector<std::string> stockLooking;
  bool ran = false;
  driver_.Dialogs().AnswerDialog("TOptionDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    ran = true;
    auto& d = *static_cast<TradeOptionsDialog*>(call.dialog);
    d.show();
    for (QCheckBox* box : {d.timeOutBox, d.offsetBuyBox, d.offsetSellBox, d.reOrderSBox}) box->setChecked(true);
    for (int tab = 0; tab < 7; ++tab) {
      d.SelectTab(tab);
      QCoreApplication::processEvents();
      const std::string file = "options_tab" + std::to_string(tab) + ".png";
      const QImage shot = d.grab().toImage().convertToFormat(QImage::Format_RGB32);
      shot.save(QString::fromStdString((fs::current_path() / file).string()));
      for (const std::string& found : controlstest::StockLooking(d, shot)) stockLooking.push_back(file + ": " + found);
    }
    d.hide();
  });
  session_->TreeChanging(6);
  EXPECT_TRUE(ran);
  EXPECT_EQ(stockLooking, std::vector<std::string>{});
}

// Without a help address the link is hidden.
TEST_F(LoginPageTest, TheOptionsDialogHidesItsHelpWithoutAnAddress) {
  LogIn();
  bool ran = false;
  driver_.Dialogs().AnswerDialog("TOptionDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    ran = true;
    auto& d = *static_cast<TradeOptionsDialog*>(call.dialog);
    d.show();
    auto* help = d.findChild<QLabel*>("Label55");
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->isVisible());
    d.hide();
  });
  session_->TreeChanging(6);
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace tradeui_testing
