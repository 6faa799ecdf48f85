// Local HTML reports (the statement and trade reports the program writes,
// with their BMP pictures) shown in a text browser. Only local files are
// opened; a clicked http(s) link goes to the user's browser through the
// shell, any other link is ignored. The view paints into a DC (tests and
// off-screen use) or shows itself as a window. GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/painting/Gdi.h"

namespace platform {

class HtmlReportView {
 public:
  HtmlReportView();
  ~HtmlReportView();
  HtmlReportView(const HtmlReportView&) = delete;
  HtmlReportView& operator=(const HtmlReportView&) = delete;

  // Loads a local HTML file (a Windows-style path is resolved as every path
  // is); relative pictures are found beside it. False when it cannot be read.
  bool Open(const std::string& path);
  // Lays the report out width x height and paints it at (x, y) of the DC.
  void Paint(HDC dc, int x, int y, int width, int height);
  // What a click on a link does (also used by the window's own clicks).
  void FollowLink(const std::string& url);
  void Show(int width, int height);
  void Hide();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
