#include "tradeui/MarginCentreForm.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTextBrowser>
#include <cstring>

#include "platform/security/SecretWipe.h"

namespace tradeui {

namespace {

QByteArray FieldBytes(const char* field, std::size_t width) {
  return QByteArray(field, static_cast<int>(strnlen(field, width)));
}

void Wipe(QByteArray& bytes) {
  if (!bytes.isEmpty()) platform::WipeSecret(bytes.data(), static_cast<std::size_t>(bytes.size()));
  bytes.clear();
}

// Wipes the bytes where they are, also when a request still shares them (it
// is over by then): detaching first would wipe only a fresh copy.
void WipeShared(QByteArray& bytes) {
  if (!bytes.isEmpty())
    platform::WipeSecret(const_cast<char*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
  bytes.clear();
}

}  // namespace

QByteArray MarginFormBody(const CfmmcLoginInfo& info, std::uint32_t n) {
  QByteArray password = FieldBytes(info.Password, sizeof info.Password);
  QByteArray body;
  // Room for every field at once: the body never moves, so no copy of the
  // password is left behind in freed memory.
  body.reserve(1024);
  body += "companyID=" + QUrl::toPercentEncoding(FieldBytes(info.BrokerID, sizeof info.BrokerID));
  body += "&userid=" + QUrl::toPercentEncoding(FieldBytes(info.UserID, sizeof info.UserID));
  body += "&keyid=" + QByteArray::number(info.KeyID);
  QByteArray encoded = QUrl::toPercentEncoding(password);
  body += "&passwd=";
  body += encoded;
  Wipe(encoded);
  Wipe(password);
  body += "&pcompinfo=VX&productinfo=KLX&productversion=";
  body += QUrl::toPercentEncoding("V" + QByteArray::number(n / 10000000) + "." +
                                  QByteArray::number((n % 10000000) / 10000) + "." + QByteArray::number(n % 10000));
  return body;
}

QUrl MarginLoginUrl(const std::string& base) {
  QUrl url(QString::fromStdString(base));
  if (!url.isValid() || url.scheme().compare("https", Qt::CaseInsensitive) != 0 || url.host().isEmpty()) return {};
  QString path = url.path();
  if (!path.endsWith('/')) path += '/';
  url.setPath(path + "loginByKey.do");
  return url;
}

MarginCentreForm::MarginCentreForm(QWidget* parent, const CfmmcLoginInfo& info, std::uint32_t buildNumber,
                                   QUrl loginUrl)
    : QDialog(parent), info_(info), build_(buildNumber), url_(std::move(loginUrl)) {
  setObjectName("TQueryCFMMCForm");
  setWindowTitle(QString::fromUtf8("保证金监控中心"));
  resize(883, 709);
  browser_ = new QTextBrowser(this);
  browser_->setObjectName("CppWebBrowser1");
  // The centre's page is shown as text and pictures only, without scripts;
  // its links are fetched here, within the centre's address.
  browser_->setOpenLinks(false);
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { Follow(link); });
  close_ = new controls::TXPButton(this);
  close_->setText(QString::fromUtf8("关闭"));
  close_->setObjectName("CloseButton");
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  layOut();
  network_ = new QNetworkAccessManager(this);
}

MarginCentreForm::MarginCentreForm(QWidget* parent, const CfmmcLoginInfo& info, std::uint32_t buildNumber,
                                   const std::string& base)
    : MarginCentreForm(parent, info, buildNumber, MarginLoginUrl(base)) {
  noAddress_ = base.empty();
}

// The page above, the close button below it at the right.
void MarginCentreForm::layOut() {
  constexpr int kButtonWidth = 75, kButtonHeight = 25, kGap = 8;
  const int bottom = height() - kButtonHeight - 2 * kGap;
  browser_->setGeometry(0, 0, width(), std::max(0, bottom));
  close_->setGeometry(width() - kButtonWidth - kGap, bottom + kGap, kButtonWidth, kButtonHeight);
}

void MarginCentreForm::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  layOut();
}

MarginCentreForm::~MarginCentreForm() {
  platform::WipeSecret(&info_, sizeof info_);
  WipeShared(body_);
}

void MarginCentreForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  layOut();
  Post();
}

void MarginCentreForm::Post() {
  if (posted_) return;
  posted_ = true;
  if (noAddress_) {
    browser_->setPlainText(QString::fromUtf8("未设置保证金监控中心的地址，无法查询。"));
    finished_ = true;
    return;
  }
  if (!url_.isValid()) {
    browser_->setPlainText(QString::fromUtf8("保证金监控中心的地址无效（只允许 https 地址）。"));
    finished_ = true;
    return;
  }
  QNetworkRequest post = request(url_);
  post.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
  // The request shares these bytes until it is over; they are wiped then.
  body_ = MarginFormBody(info_, build_);
  QNetworkReply* reply = network_->post(post, body_);
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    WipeShared(body_);
    showReply(reply);
  });
}

QNetworkRequest MarginCentreForm::request(const QUrl& url) const {
  QNetworkRequest r(url);
  r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  r.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // No redirect may take the form anywhere but https.
  r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  if (!extraCa_.isEmpty()) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(extraCa_);
    r.setSslConfiguration(ssl);
  }
  return r;
}

void MarginCentreForm::showReply(QNetworkReply* reply) {
  reply->deleteLater();
  finished_ = true;
  if (reply->error() != QNetworkReply::NoError) {
    browser_->setPlainText(QString::fromUtf8("无法连接保证金监控中心：") + reply->errorString());
    return;
  }
  page_ = reply->url();
  browser_->setHtml(QString::fromUtf8(reply->readAll()));
}

void MarginCentreForm::Follow(const QUrl& link) {
  if (!page_.isValid() || !finished_) return;
  const QUrl target = page_.resolved(link);
  // The session's pages only: https at the centre's own host and port.
  if (target.scheme().compare("https", Qt::CaseInsensitive) != 0 ||
      target.host().compare(url_.host(), Qt::CaseInsensitive) != 0 || target.port(443) != url_.port(443))
    return;
  finished_ = false;
  QNetworkReply* reply = network_->get(request(target.adjusted(QUrl::RemoveFragment)));
  connect(reply, &QNetworkReply::finished, this, [this, reply] { showReply(reply); });
}

}  // namespace tradeui
