/*
 * Keeps one QTextBrowser behind Impl and sends links through follow, whether clicked or passed to
 * FollowLink. Open sets the browser's source, against which later relative links are resolved.
 * Paint and Show resize the same widget, so the latest of them decides its layout.
 */
#include "platform/shell/HtmlReportView.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

#include "platform/files/FileApi.h"
#include "platform/painting/Dc.h"
#include "platform/qt/QtApplication.h"
#include "platform/shell/ShellHost.h"

namespace platform {

class HtmlReportView::Impl {
 public:
  Impl() {
    // A widget can't be built before the Qt application exists, so this comes first.
    EnsureQtApplication();
    browser_ = std::make_unique<QTextBrowser>();
    // With its own navigation off, the browser only reports a click through anchorClicked, leaving
    // the decision to follow.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    QObject::connect(browser_.get(), &QTextBrowser::anchorClicked, browser_.get(),
                     [this](const QUrl& url) { follow(url); });
  }

  bool open(const std::string& path) {
    const std::string resolved = ResolvePath(path);
    const QFileInfo info(QString::fromStdString(resolved));
    if (!info.isFile() || !info.isReadable()) return false;
    browser_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    // A file that loads as an empty document also counts as a failure.
    return !browser_->document()->isEmpty();
  }

  void follow(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == "http" || scheme == "https") {
      if (ShellHost* shell = CurrentShellHost()) shell->OpenUrl(url.toString().toStdString());
    } else if (url.isLocalFile() || url.isRelative()) {
      // Resolved against the open report, so "page2.html" means the file beside it. A fragment is
      // not part of the local file name, so "page2.html#total" still passes the file check.
      const QUrl target = browser_->source().resolved(url);
      if (target.isLocalFile() && QFileInfo(target.toLocalFile()).isFile()) browser_->setSource(target);
    }
  }

  void paint(HDC dc, int x, int y, int width, int height) {
    if (!dc || width <= 0 || height <= 0) return;
    browser_->resize(width, height);
    dc->surface().paint(QRect(x, y, width, height), [&](QPainter& painter) {
      // The widget renders from its own origin, so the painter is moved to the target corner.
      painter.translate(x, y);
      browser_->render(&painter);
    });
  }

  QTextBrowser& browser() { return *browser_; }

 private:
  std::unique_ptr<QTextBrowser> browser_;
};

HtmlReportView::HtmlReportView() : impl_(std::make_unique<Impl>()) {}
HtmlReportView::~HtmlReportView() = default;
bool HtmlReportView::Open(const std::string& path) { return impl_->open(path); }
void HtmlReportView::Paint(HDC dc, int x, int y, int width, int height) { impl_->paint(dc, x, y, width, height); }
void HtmlReportView::FollowLink(const std::string& url) { impl_->follow(QUrl(QString::fromStdString(url))); }

void HtmlReportView::Show(int width, int height) {
  impl_->browser().resize(width, height);
  impl_->browser().show();
}

void HtmlReportView::Hide() { impl_->browser().hide(); }

}  // namespace platform
