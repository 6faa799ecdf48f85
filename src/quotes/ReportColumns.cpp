/*
 * Looks up column titles by id in one table and replaces a few of them by context. The header
 * chooses by market and block type, the width measurement by scheme and the dialog by tab;
 * whatever they don't replace falls back to ReportColumnTitle, which also covers ids out of range.
 */
#include "quotes/ReportColumns.h"

namespace {

// The position is the column id, so an entry inserted in the middle would shift every later title
// away from its id.
constexpr const char* kTitles[kReportColumnCount] = {
    "序",       "名称",     "昨结",     "开盘",      "最高",    "最低",      "最新",      "成交量",   "成交金额",
    "代码",     "涨跌",     "幅度%",    "振幅%",     "量比",    "强弱度",    "多空平衡",  "多头获利", "多头停损",
    "空头回补", "空头停损", "委比",     "快速涨跌%", "换手率%", "市盈率",    "现手",      "买价",     "卖价",
    "结算价",   "买量",     "卖量",     "仓差",      "时间",    "买价/卖价", "买量/卖量", "前成一",   "前成二",
    "前成三",   "前成四",   "前成五",   "涨停",      "跌停",    "买均",      "卖均",      "总买",     "总卖",
    "昨收",     "净资产",   "每股收益", "预计收益",  "净利润",  "总股本",    "流通股本",  "总资产",   "总负债",
    "流通市值", "总市值",   "市净率",   "权重%",     "贡献度"};

// The spot market's own words for six columns.
const char* SpotTitle(int id) {
  // A null result tells the caller to use the table's title.
  switch (id) {
    case 2:
      return "前均";
    case 6:
      return "现价";
    case 8:
      return "订货量";
    case 24:
      return "现量";
    case 27:
      return "均价";
    case 30:
      return "订货差";
    default:
      return nullptr;
  }
}

}  // namespace

const char* ReportColumnTitle(int id) { return IsReportColumn(id) ? kTitles[id] : ""; }

const char* HeaderColumnTitle(int id, int marketType, int blockType) {
  // The spot market is type 8 here but number 7 among the schemes and tabs below.
  if (marketType == 8) {
    const char* spot = SpotTitle(id);
    return spot != nullptr ? spot : ReportColumnTitle(id);
  }
  if (id != 2 && id != 8) return ReportColumnTitle(id);
  if (marketType == 2 || marketType == 7) return id == 2 ? "昨结" : "持仓量";
  // No block (-1) and block types 0-2 get the plain titles; from 3 up the title names both
  // meanings.
  if (blockType < 0 || blockType < 3) return id == 2 ? "昨收" : "成交金额";
  return id == 2 ? "昨收/昨结" : "额/仓";
}

const char* WidthColumnTitle(int id, int scheme) {
  if (id == 2) {
    switch (scheme) {
      case 7:
        return "前均";
      case 1:
      case 2:
      case 3:
      case 4:
      case 10:
        return "昨收";
      case 0:
      case 9:
        return "昨结";
      case 6:
        return "昨收/昨结";
      default:
        break;
    }
  } else if (id == 8) {
    switch (scheme) {
      case 7:
        return "订货量";
      case 1:
      case 2:
      case 3:
      case 4:
      case 10:
        return "成交金额";
      case 0:
      case 9:
      case 5:
        return "持仓量";
      case 6:
        return "额/仓";
      default:
        break;
    }
  }
  // Schemes without a case end here too: id 2 in scheme 5 gets the table's 昨结.
  return ReportColumnTitle(id);
}

const char* DialogColumnTitle(int id, int tab) {
  if (tab == 7) {
    const char* spot = SpotTitle(id);
    return spot != nullptr ? spot : ReportColumnTitle(id);
  }
  if (id == 8 && (tab == 0 || tab == 5 || tab == 8 || tab == 9)) return "持仓量";
  if (id == 8 && tab == 6) return "持仓/金额";
  return ReportColumnTitle(id);
}
