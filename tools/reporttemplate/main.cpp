// Build step: writes the account report's chart template, the picture the
// equity curve is drawn on, into the install tree's program folder.
//   reporttemplate <Sample.bmp>
#include <QImage>
#include <cstdio>

#include "tradeui/reports/ReportBuilder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: reporttemplate <Sample.bmp>\n");
    return 2;
  }
  if (!tradeui::EquityChartTemplate().save(QString::fromLocal8Bit(argv[1]), "BMP")) {
    std::fprintf(stderr, "reporttemplate: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
