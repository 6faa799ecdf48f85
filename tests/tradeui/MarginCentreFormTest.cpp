// The margin-centre form against a local HTTPS stub: the form posts the
// login data URL-encoded to the configured address and shows the answer; a
// plain-HTTP address sends nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTextBrowser>
#include <cstdlib>

#include "platform/qt/QtApplication.h"
#include "trade/AutoOrderText.h"
#include "tradeui/MarginCentreForm.h"

namespace {

using namespace tradeui;

QByteArray ReadData(const char* name) {
  const char* dir = std::getenv("KALO_TEST_DATA_DIR");
  QFile f(QString::fromStdString(std::string(dir ? dir : ".") + "/" + name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One HTTPS request answered with a small page; the request is kept whole.
class HttpsStub {
 public:
  HttpsStub() {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    certificate = QSslCertificate(ReadData("stub-cert.pem"));
    ssl.setLocalCertificate(certificate);
    ssl.setPrivateKey(QSslKey(ReadData("stub-key.pem"), QSsl::Rsa));
    server.setSslConfiguration(ssl);
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [this] {
      auto* socket = static_cast<QSslSocket*>(server.nextPendingConnection());
      QObject::connect(socket, &QSslSocket::readyRead, [this, socket] {
        request += socket->readAll();
        const int end = request.indexOf("\r\n\r\n");
        if (end < 0) return;
        const int lengthAt = request.toLower().indexOf("content-length:");
        const int length =
            lengthAt < 0
                ? 0
                : request.mid(lengthAt + 15, request.indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toInt();
        if (request.size() < end + 4 + length) return;
        const QByteArray page = QString::fromUtf8("<html><body><p>登录成功</p></body></html>").toUtf8();
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
            QByteArray::number(page.size()) + "\r\n\r\n" + page);
        socket->disconnectFromHost();
      });
    });
  }
  bool Listen() { return server.listen(QHostAddress::LocalHost, 0); }
  QSslServer server;
  QSslCertificate certificate;
  QByteArray request;
};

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
  form.TrustCertificates({stub.certificate});
  form.Post();
  ASSERT_TRUE(WaitFor([&] { return form.Finished(); }));
  const std::string request = stub.request.toStdString();
  EXPECT_EQ(request.rfind("POST /centre/loginByKey.do HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
  EXPECT_NE(request.find("\r\n\r\ncompanyID=9999&userid=80001&keyid=7&passwd=p%26w%3D1%2B2%25&pcompinfo=VX"),
            std::string::npos);
  EXPECT_EQ(form.Browser()->toPlainText().toStdString(), "登录成功");
}

TEST(MarginCentreForm, APlainHttpAddressSendsNothing) {
  platform::EnsureQtApplication();
  MarginCentreForm form(nullptr, Login(), 1, MarginLoginUrl("http://127.0.0.1:1/"));
  form.Post();
  EXPECT_TRUE(form.Finished());
  EXPECT_EQ(form.Browser()->toPlainText().toStdString(), "保证金监控中心的地址无效（只允许 https 地址）。");
}

}  // namespace
