// Printing as the views do it with the component library's printer object:
// confirm the print dialog, begin a document, draw each page on a canvas (a
// DC with every drawing function of Gdi.h) in printer pixels, start new
// pages, end the document. Each page is drawn into an off-screen image at the
// printer's resolution and handed to the printer whole, so printing draws
// exactly what the screen code draws.
// Where the pages go is the print host's choice: the Qt print dialog and
// printer in production, a PDF file in tests (PdfPrintHost). GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/painting/Gdi.h"
#include "platform/windows/WinTypes.h"

class QPrinter;

namespace platform {

class PrintHost {
 public:
  virtual ~PrintHost() = default;
  // The print dialog: true when the user confirmed it.
  virtual bool ConfirmPrint(HWND owner) = 0;
  // Points a fresh printer at the chosen device (or file).
  virtual void Configure(QPrinter& printer) = 0;
};

void SetPrintHost(PrintHost* host);
PrintHost* CurrentPrintHost();
// Shows the host's print dialog; false without a host.
bool ConfirmPrint(HWND owner);

// Prints to a PDF file: for tests and for "print to file". Confirms without
// asking unless told to refuse.
class PdfPrintHost final : public PrintHost {
 public:
  explicit PdfPrintHost(std::string path) : path_(std::move(path)) {}
  void SetConfirm(bool confirm) { confirm_ = confirm; }
  bool ConfirmPrint(HWND owner) override;
  void Configure(QPrinter& printer) override;

 private:
  std::string path_;
  bool confirm_ = true;
};

class PrintJob {
 public:
  // Pages at this many dots an inch (the printer's pixels).
  static constexpr int kDpi = 300;
  PrintJob();
  // Ends an open document (what was drawn is printed).
  ~PrintJob();
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // Starts the document on the host's printer; false without a host or when
  // the printer cannot start.
  bool BeginDoc(const std::string& titleUtf8);
  bool Printing() const;
  int PageWidth() const;   // printable width in printer pixels
  int PageHeight() const;  // printable height
  // The current page's canvas, white at the start of each page; null when
  // no document is open. Owned by the job.
  HDC Canvas() const;
  bool NewPage();
  // Prints the last page and ends the document.
  bool EndDoc();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
