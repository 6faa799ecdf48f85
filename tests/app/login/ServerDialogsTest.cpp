// The server and proxy settings dialog, the server dialog and the password
// dialog.
#include "LoginTestSupport.h"
#include "app/login/ServerList.h"
#include "app/login/TChangeDiag.h"
#include "app/login/TForm_AddSrv.h"
#include "app/login/TQuoteNetworkDlg.h"
#include "platform/text/GbkQt.h"

namespace login_test {
namespace {

using app::TForm_AddSrv;
using app::TQuoteNetworkDlg;

// The tests drive the dialogs by calling their click handlers directly. A dialog or message box
// that a handler opens takes its answer from the scripted driver, so the answer has to be queued
// before the click.
class ServerDialogsTest : public LoginTest {
 protected:
  // The next server dialog is answered OK with these details.
  void AnswerServerDialog(const char* name, const char* address, const char* port, bool secondNetwork,
                          std::string* caption = nullptr) {
    // The callback runs later, when the dialog opens, and has copied just the pointers. The
    // strings and the caption target must therefore outlive the click that opens the dialog.
    driver().Dialogs().AnswerDialog("TForm_AddSrv", IDOK, [=](const platform::ModalDialogCall& call) {
      auto* form = static_cast<TForm_AddSrv*>(static_cast<platform::TForm*>(call.dialog));
      // Recorded before the fields are overwritten, so it holds what the dialog showed on opening:
      // title, name, port and network, for example "修改服务器|S1|7001|2".
      if (caption)
        *caption = call.caption + "|" + form->Edit_Co->text().toStdString() + "|" + form->Edit1->text().toStdString() +
                   "|" + (form->RadioButton2->isChecked() ? "2" : "1");
      form->Edit_Co->setText(QString::fromUtf8(name));
      form->Edit_IP->setText(address);
      form->Edit1->setText(port);
      (secondNetwork ? form->RadioButton2 : form->RadioButton1)->setChecked(true);
    });
  }
  // The list as OK writes it and the login dialog reads it back.
  app::ServerTable Saved(TQuoteNetworkDlg& d) {
    // This presses OK, so it rewrites the settings files as a side effect. The dialog object stays
    // usable, and a test may go on editing and save again.
    d.XPButton2Click();
    app::ServerTable table{};
    app::ReadServerTable(table);
    return table;
  }
  std::vector<std::string> Names(TQuoteNetworkDlg& d) {
    std::vector<std::string> names;
    // toStdString gives UTF-8, so the names compare directly with the Chinese literals in the
    // tests.
    for (int i = 0; i < d.ListBox1->count(); ++i) names.push_back(d.ListBox1->item(i)->text().toStdString());
    return names;
  }
};

TEST_F(ServerDialogsTest, AddingInsertsAtTheSelectionWithItsLoginSettings) {
  // The extra lines land in [RIGHT] after the generated servers, and their suffix 2 ties them to
  // S2 at 10.0.0.2.
  WriteServers(4, "login2=L2\r\nloginport2=7002\r\nGC2=relay2\r\nGCPort2=443\r\n");
  TQuoteNetworkDlg d(nullptr);
  // The dialog is not shown in these tests, so isVisible would be false whatever the state.
  // isVisibleTo tells whether the control would appear along with its parent.
  EXPECT_TRUE(d.XPCheckBox1->isVisibleTo(&d));  // a server has a relay host
  d.ListBox1->setCurrentRow(2);
  AnswerServerDialog("新站", "9.9.9.9", "7709", true);
  d.N2Click();
  EXPECT_EQ(Names(d), (std::vector<std::string>{"S0", "S1", "新站", "S2", "S3"}));
  EXPECT_EQ(d.ListBox1->currentRow(), 2);
  const app::ServerTable saved = Saved(d);
  // The answered dialog supplies name, address, port and network. L2, 7002 and relay2 are the
  // values S2 held when it was selected at index 2, while S2 itself moves down to index 3.
  const app::ServerEntry& added = saved[2];
  EXPECT_STREQ(added.address, "9.9.9.9");
  EXPECT_EQ(added.port, 7709);
  EXPECT_EQ(added.network, 2);
  EXPECT_STREQ(added.loginServer, "L2");
  EXPECT_EQ(added.loginPort, 7002);
  EXPECT_STREQ(added.relayHost, "relay2");
  EXPECT_STREQ(saved[3].address, "10.0.0.2");
}

TEST_F(ServerDialogsTest, AddingToAFullListDoesNothing) {
  // 32 servers fill the list. No answer is queued, and the empty dialog record shows that the
  // click returned before opening one.
  WriteServers(32);
  TQuoteNetworkDlg d(nullptr);
  EXPECT_FALSE(d.XPCheckBox1->isVisibleTo(&d));
  d.N2Click();
  EXPECT_TRUE(driver().Dialogs().Dialogs().empty());
  EXPECT_EQ(d.ListBox1->count(), 32);
}

TEST_F(ServerDialogsTest, ModifyingAndDeletingServers) {
  // S1 starts on network 2 and port 7001, so both the values shown on opening and the change to
  // network 1 and port 7100 can be told from defaults.
  WriteServers(3, "Network1=2\r\nsvrport1=7001\r\n");
  TQuoteNetworkDlg d(nullptr);
  d.ListBox1->setCurrentRow(1);
  std::string shown;
  AnswerServerDialog("改", "8.8.8.8", "7100", false, &shown);
  d.XPButton1Click();
  EXPECT_EQ(shown, "修改服务器|S1|7001|2");
  EXPECT_EQ(Names(d), (std::vector<std::string>{"S0", "改", "S2"}));
  const app::ServerTable saved = Saved(d);
  EXPECT_EQ(saved[1].network, 1);
  EXPECT_EQ(saved[1].port, 7100);

  // Answering no must leave the three rows alone. The selection is then moved to row 2 to delete
  // the last line.
  driver().Dialogs().AnswerBox(IDNO);
  d.N3Click();
  EXPECT_EQ(d.ListBox1->count(), 3);
  d.ListBox1->setCurrentRow(2);
  driver().Dialogs().AnswerBox(IDYES);
  d.N3Click();
  EXPECT_EQ(BoxTexts().back(), "删除选中的服务器？  ");
  EXPECT_EQ(Names(d), (std::vector<std::string>{"S0", "改"}));
  EXPECT_EQ(d.ListBox1->currentRow(), 0);  // deleting the last line selects the first
  // No row is selected here on purpose: the previous delete left row 0 current, so this one
  // removes S0 and 改 becomes entry 0.
  driver().Dialogs().AnswerBox(IDYES);
  d.N3Click();
  EXPECT_EQ(Names(d), (std::vector<std::string>{"改"}));
  EXPECT_STREQ(Saved(d)[0].address, "8.8.8.8");
}

TEST_F(ServerDialogsTest, OkWritesTheListAndTheProxySettings) {
  // A remembered index of 2 would point past the two servers left after the delete, so OK has to
  // drop lastindex as well as the old svraddr2 key.
  WriteServers(3, "lastindex=2\r\n");
  TQuoteNetworkDlg d(nullptr);
  d.ListBox1->setCurrentRow(0);
  driver().Dialogs().AnswerBox(IDYES);
  d.N3Click();
  d.CheckBox3->setChecked(true);
  // setChecked does not emit clicked, so the handler is called by hand to bring the dependent
  // controls up to date.
  d.CheckBox3Click();
  EXPECT_TRUE(d.XPRadioButton2->isChecked());  // HTTP when no type was chosen
  d.XPRadioButton3->setChecked(true);
  d.CheckBox2->setChecked(true);
  d.CheckBox3Click();
  d.Edit_proxy_add->setText("127.0.0.1");
  // The leading zero shows that the port is stored as a number: 01081 comes back as 1081.
  d.Edit_proxy_port->setText("01081");
  d.Edit_Proxy_user->setText("pu");
  d.Edit_Proxy_Pass->setText("proxypw");
  d.XPButton2Click();
  EXPECT_EQ(InstallIni("RIGHT", "lastindex"), "");
  EXPECT_EQ(InstallIni("RIGHT", "company0"), "S1");
  EXPECT_EQ(InstallIni("RIGHT", "svraddr2"), "");
  EXPECT_EQ(UserIni("ProxyServer", "UseProxy"), "1");
  EXPECT_EQ(UserIni("ProxyServer", "Port"), "1081");
  EXPECT_EQ(UserIni("ProxyServer", "CertUser"), "1");
  EXPECT_EQ(UserIni("ProxyServer", "GreenWay"), "0");
  // The file holds the password in protected form, and ReadProxySettings turns it back into plain
  // text.
  EXPECT_TRUE(platform::IsProtectedText(UserIni("ProxyServer", "Password")));
  EXPECT_EQ(app::ReadProxySettings().password, "proxypw");

  TQuoteNetworkDlg reopened(nullptr);  // reads back what was written
  EXPECT_TRUE(reopened.XPRadioButton3->isChecked());
  EXPECT_EQ(reopened.Edit_Proxy_Pass->text(), "proxypw");
  reopened.CheckBox3->setChecked(false);
  reopened.CheckBox3Click();
  reopened.XPButton2Click();
  EXPECT_EQ(UserIni("ProxyServer", "UseProxy"), "0");
}

TEST_F(ServerDialogsTest, ProxyEnablingRules) {
  WriteServers(1);
  const std::string user = UserFile("SERVER.INI");
  // Written before the dialog is built, because the constructor loads the settings. CertUser is
  // left out so that its default shows later.
  WritePrivateProfileString("ProxyServer", "Version", "1", user.c_str());
  WritePrivateProfileString("ProxyServer", "UseProxy", "0", user.c_str());
  TQuoteNetworkDlg d(nullptr);
  EXPECT_FALSE(d.Edit_proxy_add->isEnabled());
  EXPECT_FALSE(d.CheckBox2->isEnabled());
  EXPECT_FALSE(d.Edit_Proxy_user->isEnabled());
  EXPECT_EQ(d.Edit_proxy_port->text(), "1080");
  d.CheckBox3->setChecked(true);
  d.CheckBox3Click();
  EXPECT_TRUE(d.Edit_proxy_add->isEnabled());
  EXPECT_TRUE(d.CheckBox2->isEnabled());
  EXPECT_TRUE(d.CheckBox2->isChecked());  // CertUser defaults to 1 here
  EXPECT_TRUE(d.Edit_Proxy_Pass->isEnabled());
  d.XPRadioButton4->setChecked(true);  // SOCKS 4 has no authentication
  d.CheckBox3Click();
  EXPECT_FALSE(d.CheckBox2->isChecked());
  EXPECT_FALSE(d.CheckBox2->isEnabled());
  EXPECT_FALSE(d.Edit_Proxy_user->isEnabled());
}

TEST_F(ServerDialogsTest, ServerDialogNeedsANameAndAnAddress) {
  WriteServers(0);
  TForm_AddSrv form(nullptr);
  EXPECT_EQ(form.Edit1->text(), "13130");
  EXPECT_TRUE(form.RadioButton1->isChecked());
  // With both fields empty just the name is reported. The second click, with a name, reports the
  // address, and the result stays 0 until both are filled.
  form.Button1Click();
  form.Edit_Co->setText("A");
  form.Button1Click();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"服务器名称不能为空。  ", "服务器地址不能为空。  "}));
  EXPECT_EQ(form.result(), 0);
  form.Edit_IP->setText("1.1.1.1");
  form.Button1Click();
  EXPECT_EQ(form.result(), IDOK);

  // Write replaces the whole file, and a new form is built to pick up the setting.
  Write("bin/SERVER.INI", "[Server]\r\nNOJH=1\r\n");
  TForm_AddSrv single(nullptr);
  EXPECT_FALSE(single.RadioButton2->isVisibleTo(&single));
  EXPECT_FALSE(single.Edit1->isVisibleTo(&single));
  EXPECT_TRUE(single.Edit_IP->isVisibleTo(&single));
}

TEST_F(ServerDialogsTest, PasswordRules) {
  struct Row {
    const char* current;
    const char* fresh;
    const char* confirm;
    bool library;
    const char* message;  // null: accepted
  };
  // The accepted lengths run from 6 to 11: 5 and 12 letters are refused. The current password is
  // compared with case, except when a library is installed to check it.
  const Row rows[] = {
      {"old123", "abcdef", "abcdef", false, nullptr},
      {"old123", "abcdefghijk", "abcdefghijk", false, nullptr},
      {"OLD123", "abcdef", "abcdef", false, "输入的“当前密码”不正确，请重新输入。  "},
      {"anything", "abcdef", "abcdef", true, nullptr},
      {"old123", "abcdef", "abcdeg", false, "两次输入的“新密码”不相同，请重新输入。  "},
      {"old123", "abcde", "abcde", false, "输入的“新密码”太短，请重新输入。  "},
      {"old123", "abcdefghijkl", "abcdefghijkl", false, "输入的“新密码”太长，请重新输入。  "},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.current) + "/" + r.fresh);
    driver().Dialogs().Clear();
    // The plus turns the lambda into a function pointer, which gives both branches of the
    // conditional a common type. The library is process-wide state, so each row sets it again.
    AccountLibrary::Install(
        r.library ? +[](char*, const char*, const char*, const char*, int, int) { return 0; } : nullptr, nullptr);
    app::TChangeDiag d(nullptr);
    d.UserName = "trader";
    d.CurrentPassword = "old123";
    // Called by hand since the dialog is not shown. It copies UserName into Edit1, so the name
    // must be set first.
    d.FormShow();
    EXPECT_EQ(d.Edit1->text(), "trader");
    d.Edit2->setText(r.current);
    d.Edit3->setMaxLength(32);  // as if pasted past the edit's limit
    d.Edit4->setMaxLength(32);
    d.Edit3->setText(r.fresh);
    d.Edit4->setText(r.confirm);
    d.Button1Click();
    if (!r.message) {
      EXPECT_TRUE(BoxTexts().empty());
      EXPECT_EQ(d.result(), IDOK);
      continue;
    }
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{r.message});
    EXPECT_EQ(d.result(), 0);
    // A refusal clears the field at fault and keeps the other: a wrong current password empties
    // Edit2, while a bad new one empties Edit3.
    const bool currentWrong = std::string(r.message).find("当前") != std::string::npos;
    EXPECT_EQ(d.Edit2->text().isEmpty(), currentWrong);
    EXPECT_EQ(d.Edit3->text().isEmpty(), !currentWrong);
  }
}

}  // namespace
}  // namespace login_test
