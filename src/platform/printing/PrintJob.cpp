/*
 * Prints by drawing each page into an image through a DC and painting that image onto the printer
 * when the page is finished. The installed host confirms the dialog and sets up the printer. A job
 * goes from begin through any number of newPage calls to end, and a non-null printer_ is what
 * marks it as open. The public PrintJob methods only forward to Impl.
 */
#include "platform/printing/PrintJob.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include "platform/painting/Dc.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/MessageLoop.h"

namespace platform {
namespace {

PrintHost* gHost = nullptr;

}  // namespace

// The host is not owned: it must stay alive until it is replaced or cleared with null.
void SetPrintHost(PrintHost* host) { gHost = host; }
PrintHost* CurrentPrintHost() { return gHost; }

bool ConfirmPrint(HWND owner) {
  AssertGuiThread("ConfirmPrint");
  if (!gHost) return false;
  // Held until the host's dialog returns.
  ModalScope modal;
  return gHost->ConfirmPrint(owner);
}

bool PdfPrintHost::ConfirmPrint(HWND) { return confirm_; }

void PdfPrintHost::Configure(QPrinter& printer) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path_));
  printer.setPageSize(QPageSize(QPageSize::A4));
}

class PrintJob::Impl {
 public:
  bool begin(const std::string& title) {
    if (printer_ || !gHost) return false;
    EnsureQtApplication();
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    gHost->Configure(*printer_);
    // Set after Configure, so the job's resolution wins over one the host may have chosen. It must
    // also come before the page size is measured below.
    printer_->setResolution(kDpi);
    printer_->setDocName(QString::fromStdString(title));
    if (!painter_.begin(printer_.get())) {
      // Dropping the printer puts the job back to not open, so begin can be tried again.
      printer_.reset();
      return false;
    }
    // The image covers the printable area only, which is also where the painter's origin lies;
    // that is why flushPage draws at (0, 0).
    const QRect area = printer_->pageLayout().paintRectPixels(printer_->resolution());
    page_ = QImage(area.size(), QImage::Format_RGB32);
    startPage();
    return true;
  }

  bool newPage() {
    if (!printer_) return false;
    // The finished page must reach the painter before the printer moves on, because startPage
    // wipes the same image.
    flushPage();
    if (!printer_->newPage()) return false;
    startPage();
    return true;
  }

  bool end(bool printLast) {
    if (!printer_) return false;
    if (printLast) flushPage();
    // Torn down from user to used: the DC before its image, and the painter before the printer it
    // paints on. A second end, such as the destructor's after EndDoc, finds no printer and returns
    // false.
    dc_.reset();
    const bool ok = painter_.end();
    printer_.reset();
    page_ = QImage();
    return ok;
  }

  bool printing() const { return printer_ != nullptr; }
  int width() const { return printer_ ? page_.width() : 0; }
  int height() const { return printer_ ? page_.height() : 0; }
  HDC canvas() const { return dc_.get(); }

 private:
  void startPage() {
    page_.fill(Qt::white);
    // This replaces the DC, so an HDC taken from Canvas before NewPage is no longer valid
    // afterwards.
    dc_ = std::make_unique<Dc>(page_);  // a fresh canvas: default pen, brush and font each page
  }

  void flushPage() { painter_.drawImage(QPoint(0, 0), page_); }

  std::unique_ptr<QPrinter> printer_;
  QPainter painter_;
  QImage page_;
  std::unique_ptr<Dc> dc_;
};

PrintJob::PrintJob() : impl_(std::make_unique<Impl>()) {}
PrintJob::~PrintJob() { impl_->end(true); }
bool PrintJob::BeginDoc(const std::string& titleUtf8) { return impl_->begin(titleUtf8); }
bool PrintJob::Printing() const { return impl_->printing(); }
int PrintJob::PageWidth() const { return impl_->width(); }
int PrintJob::PageHeight() const { return impl_->height(); }
HDC PrintJob::Canvas() const { return impl_->canvas(); }
bool PrintJob::NewPage() { return impl_->newPage(); }
bool PrintJob::EndDoc() { return impl_->end(true); }

}  // namespace platform
