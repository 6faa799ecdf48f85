// The margin-centre form against a local HTTPS stub: the form posts the
// login data URL-encoded to the configured address and shows the answer; a
// plain-HTTP address sends nothing; a picture of the form.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTextBrowser>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "controls/ControlSetLook.h"
#include "platform/qt/QtApplication.h"
#include "trade/AutoOrderText.h"
#include "tradeui/MarginCentreForm.h"

namespace {

using namespace tradeui;

// Without KALO_TEST_DATA_DIR the name is looked up in the current directory. A file that cannot be
// opened gives an empty array, so a missing certificate shows only later, as a null
// QSslCertificate.
QByteArray ReadData(const char* name) {
  const char* dir = std::getenv("KALO_TEST_DATA_DIR");
  QFile f(QString::fromStdString(std::string(dir ? dir : ".") + "/" + name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// HTTPS requests answered with small pages; the requests are kept whole.
// Paged: the login's answer sets a session cookie and links to a second page.
class HttpsStub {
 public:
  // The handlers capture this, so the stub must stay at its address while it serves. They run only
  // while the test pumps the Qt event loop, since the stub has no thread of its own.
  explicit HttpsStub(bool paged = false) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    certificate = QSslCertificate(ReadData("stub-cert.pem"));
    ssl.setLocalCertificate(certificate);
    ssl.setPrivateKey(QSslKey(ReadData("stub-key.pem"), QSsl::Rsa));
    server.setSslConfiguration(ssl);
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [this, paged] {
      // QSslServer creates a QSslSocket for each connection, so the cast down from QTcpSocket
      // holds.
      auto* socket = static_cast<QSslSocket*>(server.nextPendingConnection());
      QObject::connect(socket, &QSslSocket::readyRead, [this, socket, paged] {
        // TCP may deliver one request in several pieces, so each socket gathers its bytes in its
        // own buffer until the request is complete.
        QByteArray& in = buffers[socket];
        in += socket->readAll();
        const int end = in.indexOf("\r\n\r\n");
        // The headers are not complete yet; the next readyRead appends to the same buffer and
        // tries again.
        if (end < 0) return;
        const int lengthAt = in.toLower().indexOf("content-length:");
        // The 15 skips "content-length:", and lowering the case moves no byte, so the position
        // also fits the original text. "Content-Length: 12" leaves " 12", which is trimmed and
        // read as 12. Without the header, as in a GET, the body counts as empty.
        const int length =
            lengthAt < 0 ? 0 : in.mid(lengthAt + 15, in.indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toInt();
        // The 4 covers the blank line that ends the headers. Answering before the whole body is
        // there would store a cut request.
        if (in.size() < end + 4 + length) return;
        requests.push_back(in);
        if (request.isEmpty()) request = in;
        const bool first = in.startsWith("POST");
        QByteArray page = QString::fromUtf8("<html><body><p>登录成功</p></body></html>").toUtf8();
        QByteArray cookie;
        if (paged && first) {
          page = QString::fromUtf8("<html><body><p>第一页</p><a href=\"list.do?page=2\">下一页</a></body></html>")
                     .toUtf8();
          // Path=/ makes the cookie valid for the second page too, and Secure limits it to https.
          cookie = "Set-Cookie: session=s42; Path=/; Secure\r\n";
        } else if (paged) {
          page = QString::fromUtf8("<html><body><p>第二页</p></body></html>").toUtf8();
        }
        // The page is already UTF-8, so its size is a count of bytes, as Content-Length requires;
        // a count of Chinese characters would be too small.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n" + cookie +
                      "Content-Length: " + QByteArray::number(page.size()) + "\r\n\r\n" + page);
        // The socket closes only after the answer has been written out. The second page is
        // therefore asked for over a new connection with a buffer of its own.
        socket->disconnectFromHost();
      });
    });
  }
  // Port 0 lets the system choose a free port; the tests read it back from serverPort for their
  // addresses.
  bool Listen() { return server.listen(QHostAddress::LocalHost, 0); }
  QSslServer server;
  QSslCertificate certificate;
  QByteArray request;  // the first
  std::vector<QByteArray> requests;
  std::map<QSslSocket*, QByteArray> buffers;
};

// Form and stub share this thread, so waiting means pumping events. After ten seconds the loop
// gives up, and the last call of done decides the result.
bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

CfmmcLoginInfo Login() {
  CfmmcLoginInfo info{};
  autoorder::SetField(info.BrokerID, "9999");
  autoorder::SetField(info.UserID, "80001");
  info.KeyID = 7;
  // The characters &, =, + and % all have a meaning in URL-encoded data, so an unencoded password
  // would change the fields that arrive.
  autoorder::SetField(info.Password, "p&w=1+2%");
  return info;
}

TEST(MarginCentreForm, PostsTheEncodedLoginOverHttpsAndShowsTheAnswer) {
  platform::EnsureQtApplication();
  if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
  HttpsStub stub;
  ASSERT_TRUE(stub.Listen());
  ASSERT_FALSE(stub.certificate.isNull());
  const QUrl url = MarginLoginUrl("https://127.0.0.1:" + std::to_string(stub.server.serverPort()) + "/centre");
  MarginCentreForm form(nullptr, Login(), 20041234, url);
  // The certificate is handed over before Post, because the request that Post starts already needs
  // it.
  form.TrustCertificates({stub.certificate});
  form.Post();
  ASSERT_TRUE(WaitFor([&] { return form.Finished(); }));
  const std::string request = stub.request.toStdString();
  // Searching backwards from position 0 can match only at the start, so this checks the request
  // line itself.
  EXPECT_EQ(request.rfind("POST /centre/loginByKey.do HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
  // The leading blank line pins companyID as the first field of the body. In the password &
  // becomes %26, = becomes %3D, + becomes %2B and % becomes %25. The text after VX is left
  // unchecked.
  EXPECT_NE(request.find("\r\n\r\ncompanyID=9999&userid=80001&keyid=7&passwd=p%26w%3D1%2B2%25&pcompinfo=VX"),
            std::string::npos);
  EXPECT_EQ(form.Browser()->toPlainText().toStdString(), "登录成功");
}

// The answer runs over pages: a link of the shown page fetches the next one
// in the login's session; a link away from the centre's address fetches nothing.
TEST(MarginCentreForm, TheAnswerIsPagedThroughItsLinks) {
  platform::EnsureQtApplication();
  if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
  HttpsStub stub(true);
  ASSERT_TRUE(stub.Listen());
  const std::string base = "https://127.0.0.1:" + std::to_string(stub.server.serverPort());
  MarginCentreForm form(nullptr, Login(), 20041234, MarginLoginUrl(base + "/centre"));
  form.TrustCertificates({stub.certificate});
  form.Post();
  ASSERT_TRUE(WaitFor([&] { return form.Finished(); }));
  EXPECT_NE(form.Browser()->toPlainText().indexOf(QString::fromUtf8("第一页")), -1);
  // The signal stands in for a mouse click. The relative link resolves against the login's
  // address, so /centre/loginByKey.do leads to /centre/list.do.
  emit form.Browser()->anchorClicked(QUrl("list.do?page=2"));
  // Finished was already true after the login, so the number of requests is awaited with it.
  ASSERT_TRUE(WaitFor([&] { return form.Finished() && stub.requests.size() == 2; }));
  // The stub stores a request before it answers, so the second page's text needs a wait of its
  // own.
  ASSERT_TRUE(WaitFor([&] { return form.Browser()->toPlainText().contains(QString::fromUtf8("第二页")); }));
  const std::string second = stub.requests[1].toStdString();
  EXPECT_EQ(second.rfind("GET /centre/list.do?page=2 HTTP/1.1\r\n", 0), 0u) << second;
  EXPECT_NE(second.find("session=s42"), std::string::npos) << "in the login's session";
  // Elsewhere, or plain http to the same host: nothing is fetched.
  emit form.Browser()->anchorClicked(QUrl("https://elsewhere.invalid/list.do"));
  emit form.Browser()->anchorClicked(QUrl("http://127.0.0.1:" + QString::number(stub.server.serverPort()) + "/x"));
  QElapsedTimer wait;
  // A request that is not sent gives no event to wait for, so events are pumped for a fixed 300 ms
  // before counting.
  wait.start();
  while (wait.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(stub.requests.size(), 2u);
  EXPECT_TRUE(form.Finished());
}

TEST(MarginCentreForm, APlainHttpAddressSendsNothing) {
  platform::EnsureQtApplication();
  MarginCentreForm form(nullptr, Login(), 1, MarginLoginUrl("http://127.0.0.1:1/"));
  // No event is pumped between Post and the checks, so the refusal must be complete when Post
  // returns.
  form.Post();
  EXPECT_TRUE(form.Finished());
  EXPECT_EQ(form.Browser()->toPlainText().toStdString(), "保证金监控中心的地址无效（只允许 https 地址）。");
}

// Without a configured centre the form says so; its close button wears the
// control set's look and closes it.
TEST(MarginCentreForm, WithoutAnAddressItSaysSoAndIsPictured) {
  platform::EnsureQtApplication();
  const std::filesystem::path folder = std::filesystem::current_path();
  MarginCentreForm form(nullptr, Login(), 1, std::string());
  form.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(form.Browser()->toPlainText().toStdString(), "未设置保证金监控中心的地址，无法查询。");
  const QImage shot = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(shot.save(QString::fromStdString((folder / "margin_centre_form.png").string()), "PNG"));
  // Comparing with an empty list makes a failure print the entries that StockLooking returned.
  EXPECT_EQ(controlstest::StockLooking(form, shot), std::vector<std::string>{});
  form.CloseButton()->click();
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
