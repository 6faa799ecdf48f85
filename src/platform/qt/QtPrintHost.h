// The production print host: the Qt print dialog, and the printer chosen in
// it for the documents that follow. GUI thread only.
#pragma once

#include <memory>

#include "platform/printing/PrintJob.h"

namespace platform {

class QtPrintHost final : public PrintHost {
 public:
  QtPrintHost();
  ~QtPrintHost() override;
  bool ConfirmPrint(HWND owner) override;
  void Configure(QPrinter& printer) override;

 private:
  std::unique_ptr<QPrinter> chosen_;  // keeps the dialog's choices between documents
};

}  // namespace platform
