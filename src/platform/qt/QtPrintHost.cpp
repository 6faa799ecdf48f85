/*
 * Runs the print dialog on a QPrinter that lives as long as the host, then copies that printer's
 * settings onto each printer passed to Configure.
 */
#include "platform/qt/QtPrintHost.h"

#include <QPrintDialog>
#include <QPrinter>

namespace platform {

// Defined here, where QPrinter is a complete type, as the unique_ptr's deleter needs.
QtPrintHost::QtPrintHost() = default;
QtPrintHost::~QtPrintHost() = default;

bool QtPrintHost::ConfirmPrint(HWND) {
  if (!chosen_) chosen_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrintDialog dialog(chosen_.get());
  return dialog.exec() == QDialog::Accepted;
}

void QtPrintHost::Configure(QPrinter& printer) {
  if (!chosen_) return;  // no dialog yet: the default printer
  printer.setPrinterName(chosen_->printerName());
  printer.setOutputFormat(chosen_->outputFormat());
  printer.setOutputFileName(chosen_->outputFileName());
  printer.setPageLayout(chosen_->pageLayout());
  printer.setCopyCount(chosen_->copyCount());
}

}  // namespace platform
