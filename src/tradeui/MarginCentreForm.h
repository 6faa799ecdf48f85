// The margin-monitoring centre's investor login: the login data the trade
// library delivers, posted as a URL-encoded HTML form over HTTPS to the
// configured address, and the centre's answer shown in the form. Without an
// address nothing is sent; a failure is said once in the form, which its own
// close button closes. The answer's links lead to the centre's further pages
// (lists run over several). Nothing of the login data is written to disk or to a
// log. GUI thread only.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QSslCertificate>
#include <QUrl>
#include <cstdint>
#include <string>

#include "controls/XPButton.h"
#include "trade/TradeRecords.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTextBrowser;

namespace tradeui {

// The form body: every field URL-encoded.
QByteArray MarginFormBody(const CfmmcLoginInfo& info, std::uint32_t buildNumber);
// The login address under the configured base (https only); invalid when the
// base is not an https address.
QUrl MarginLoginUrl(const std::string& base);

class MarginCentreForm : public QDialog {
 public:
  MarginCentreForm(QWidget* parent, const CfmmcLoginInfo& info, std::uint32_t buildNumber, QUrl loginUrl);
  // The centre at a configured base address; an empty one: no centre is configured.
  MarginCentreForm(QWidget* parent, const CfmmcLoginInfo& info, std::uint32_t buildNumber, const std::string& base);
  ~MarginCentreForm() override;
  // Posts the login (also when the form is shown).
  void Post();
  // A link of the shown page: another page of the centre's answer (the next
  // page of a list), fetched in the login's session. Only https pages of the
  // centre's own address are followed.
  void Follow(const QUrl& link);
  // Certificates trusted besides the system's (a test's own stub).
  void TrustCertificates(const QList<QSslCertificate>& certificates) { extraCa_ = certificates; }
  QTextBrowser* Browser() const { return browser_; }
  controls::TXPButton* CloseButton() const { return close_; }
  bool Finished() const { return finished_; }

 protected:
  void showEvent(QShowEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void layOut();
  QNetworkRequest request(const QUrl& url) const;
  void showReply(QNetworkReply* reply);

  CfmmcLoginInfo info_{};
  QByteArray body_;  // the form as posted, password included: wiped when the post is over
  std::uint32_t build_;
  QUrl url_;
  QUrl page_;  // the page shown (links are read against it)
  QList<QSslCertificate> extraCa_;
  QNetworkAccessManager* network_ = nullptr;
  QTextBrowser* browser_ = nullptr;
  controls::TXPButton* close_ = nullptr;
  bool noAddress_ = false;
  bool posted_ = false;
  bool finished_ = false;
};

}  // namespace tradeui
