/*
 * Writes an account's trading events to one log file per trading day through the functions of a
 * logger library, and deletes old day files. A day file must be opened first, and the handle kept
 * from that is passed with every record; moving to a new day opens the new file before it lets go
 * of the old one. The free functions turn quotes, settings and order lists into texts separated by
 * "|" and hand them to the log under a numeric code for each kind of record.
 */
#include "trade/TradeLog.h"

#include <cstdio>
#include <cstdlib>

#include "core/FileHelpers.h"
#include "platform/files/FileApi.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"
#include "trade/LoggerDll.h"
#include "trade/TradeFiles.h"

namespace {

constexpr int kPurgeDays = 30;

// Days since 1970-01-01 of a civil date.
std::int64_t daysFromCivil(int y, int m, int d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the year's end.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted by 399 to round down instead.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // Day of the March-based year: 1 March gives 0 and 1 January gives (153 * 10 + 2) / 5 = 306.
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years hold 146097 days, and 719468 moves day 0 to 1970-01-01.
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// Splits the number by its decimal digits, 20240229 into 2024, 2 and 29. The day number is written
// only when the date is valid.
bool validDate(int yyyymmdd, std::int64_t* days) {
  static constexpr int kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int y = yyyymmdd / 10000, m = yyyymmdd / 100 % 100, d = yyyymmdd % 100;
  if (y < 1900 || m < 1 || m > 12 || d < 1 || d > kMonthDays[m - 1]) return false;
  const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
  if (m == 2 && d == 29 && !leap) return false;
  *days = daysFromCivil(y, m, d);
  return true;
}

// A file name "yyyymmdd.phl" as a day number; false for anything else.
bool logFileDay(const std::string& name, std::int64_t* days) {
  // Eight digits and ".phl" make 12 characters; this test also keeps the digit loop inside the
  // name.
  if (name.size() != 12) return false;
  for (int i = 0; i < 8; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  if (!platform::MatchWildcard("*.phl", name)) return false;
  return validDate(std::atoi(name.substr(0, 8).c_str()), days);
}

// Text beyond 511 bytes is cut. The values go through C varargs, so each must match its format
// letter, and strings are passed as c_str().
std::string formatted(const char* format, auto... values) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

}  // namespace

std::string TradeLogPath(const std::string& dataPrefix, const std::string& investor, int tradingDay) {
  return AccountFilePath(dataPrefix, investor, "tradelog/" + std::to_string(tradingDay) + ".phl");
}

bool TradeEventLog::OpenTradeLog(const std::string& dataPrefix, const std::string& investor, int tradingDay) {
  // The open file is closed first, so a failed open leaves no log, unlike MoveToTradingDay.
  CloseTradeLog();
  return openDayFile(dataPrefix, investor, tradingDay);
}

bool TradeEventLog::MoveToTradingDay(const std::string& dataPrefix, const std::string& investor, int tradingDay) {
  // The old handle is set aside, not closed, so that a failed open can put it back.
  const std::uint32_t old = handle_;
  handle_ = 0;
  if (!openDayFile(dataPrefix, investor, tradingDay)) {
    // The events go on to the old day's file rather than nowhere.
    handle_ = old;
    return false;
  }
  if (old != 0 && LoggerDll().Close != nullptr) LoggerDll().Close(old);
  return true;
}

bool TradeEventLog::openDayFile(const std::string& dataPrefix, const std::string& investor, int tradingDay) {
  const std::string path = TradeLogPath(dataPrefix, investor, tradingDay);
  // The position stops are saved one file per position in "stoporder"; the
  // folder is made here, with the account's log folder, so that they can be.
  if (!path.empty()) CreateDirectories((dataPrefix + investor + "/stoporder").c_str());
  const LoggerDllTable& logger = LoggerDll();
  // Without the logger library nothing is logged and trading goes on.
  if (logger.Open == nullptr) return true;
  // This text stands when the path is empty; a failed open replaces it with the logger's own
  // message.
  std::string error = "投资者代码不能用作文件夹名";
  if (!path.empty()) {
    CreateDirectories((dataPrefix + investor + "/tradelog").c_str());
    std::uint32_t handle = 0;
    const std::int32_t code = logger.Open(path.c_str(), 1, &handle);
    if (code == 0) {
      handle_ = handle;
      return true;
    }
    error = platform::GbkToUtf8(logger.GetErrorMsg(code));
  }
  MessageBox(0, "无法创建日志，" + error + "。\n\n" + platform::GbkToUtf8(path.empty() ? investor : path), "错误",
             MB_OK | MB_ICONERROR);
  return false;
}

void TradeEventLog::CloseTradeLog() {
  if (handle_ != 0 && LoggerDll().Close != nullptr) LoggerDll().Close(handle_);
  // Zeroing the handle keeps a second call from closing it again.
  handle_ = 0;
}

void TradeEventLog::TradeLog(int code, const std::string& text) const {
  if (LoggerDll().Log != nullptr) LoggerDll().Log(handle_, code, text.c_str(), 0, 0);
}

void TradeEventLog::TradeLogPair(int code, const std::string& first, const std::string& second) const {
  const char* parts[2] = {first.c_str(), second.c_str()};
  if (LoggerDll().Logs != nullptr) LoggerDll().Logs(handle_, code, parts, 2, 0, 0);
}

void TradeEventLog::LogDiskSpace(const std::string& dataPrefix) const {
  std::uint64_t freeBytes = 0;
  if (!platform::GetFreeDiskBytes(dataPrefix.empty() ? "." : dataPrefix, &freeBytes)) return;
  // There is no drive letter here: the first character of the data folder stands in for it.
  const char drive = dataPrefix.empty() ? '.' : dataPrefix[0];
  // The shift turns bytes into units of 1048576: 5368709120 free bytes are logged as 5120M.
  TradeLog(3001, formatted("1|%c:|%iM", drive, static_cast<int>(freeBytes >> 20)));
}

void TradeEventLog::LogProgramVersion(std::uint32_t build) const {
  // Build 12034567 is logged as 0|1.203.4567; the parts are not padded with zeros.
  TradeLog(3002, formatted("0|%u.%u.%u", build / 10000000, build % 10000000 / 10000, build % 10000));
}

int PurgeOldEventLogs(const std::string& dataPrefix, const std::string& investor, int tradingDay) {
  std::int64_t today = 0;
  // The investor code becomes part of a folder whose files are deleted, so it is checked before
  // the path is built.
  if (!IsSafeNameComponent(investor) || !validDate(tradingDay, &today)) return 0;
  const std::string folder = dataPrefix + investor + "/tradelog/";
  int deleted = 0;
  for (const auto& entry : platform::ListDirectory(folder + "*.phl")) {
    std::int64_t day = 0;
    if (entry.isDirectory || !logFileDay(entry.name, &day)) continue;
    // Age is counted from the trading day passed in, not the clock. For 20240331 the file of
    // 20240301 is 30 days old and stays, while that of 20240229 is 31 and goes.
    if (today - day > kPurgeDays && platform::DeleteFilePath(folder + entry.name)) ++deleted;
  }
  return deleted;
}

void LogQuoteSnapshot(const TradeEventLog& log, const char* contract, const STKREAL& real, const STKSNAP& snap) {
  // Raw prices are in thousandths: 3512500 is logged as 3512.500.
  auto price = [](std::uint32_t raw) { return raw / 1000.0; };
  std::string text = formatted("%s|%.3f|%.3f|%.0f|%.3f|%.0f", contract, price(real.last), price(real.bids[0].price),
                               static_cast<double>(real.bids[0].volume), price(real.asks[0].price),
                               static_cast<double>(real.asks[0].volume));
  for (int depth = 0; depth < 5; ++depth) {
    text += formatted("|%.3f|%.3f|%.3f", price(snap.lastPrices[depth]), price(snap.bid1Prices[depth]),
                      price(snap.ask1Prices[depth]));
  }
  log.TradeLog(3003, text);
}

void LogTradeSettings(const TradeEventLog& log, const TradeSettingsSnapshot& settings) {
  std::string text;
  for (int i = 0; i < 34; ++i) {
    // Field 9 is written as a character, so 65 becomes "A|"; the others are written as numbers.
    text += i == 9 ? formatted("%c|", static_cast<char>(settings.fields[i])) : formatted("%i|", settings.fields[i]);
  }
  log.TradeLog(3004, text);
}

void LogOpeningOrders(const TradeEventLog& log, const CKaloOrderField* orders, int count) {
  for (int i = 0; i < count; ++i) {
    const CKaloOrderField& o = orders[i];
    if (o.Status != tradecode::kOpeningTrigger) continue;
    // One byte more than the field leaves room for the terminator when the code fills it.
    char contract[sizeof o.InstrumentID + 1];
    CopyFieldText(contract, sizeof contract, o.InstrumentID, sizeof o.InstrumentID);
    log.TradeLog(3005, formatted("%s|%.3f|%c|%c|%i", contract, o.Price, tradecode::DirectionOf(o.Direction),
                                 o.OffsetFlag, o.Volume));
  }
  // An empty record ends the list and is written even when no order matched.
  log.TradeLog(3005, "");
}

void LogStopOrders(const TradeEventLog& log, const std::vector<StopSnapshotRow>& rows) {
  for (const auto& r : rows) {
    log.TradeLog(3006, formatted("%s|%c|%c|%i|%.3f|%.3f|%.3f|%.3f|%i", r.contract.c_str(), r.direction, r.hedge,
                                 r.volume, r.stopPrice, r.trailStep, r.takeProfit, r.trailReference, r.validDay));
  }
  log.TradeLog(3006, "");
}

void LogConditionOrders(const TradeEventLog& log, const std::vector<std::string>& rows) {
  // Rows are logged as they come, without the length limit of formatted.
  for (const auto& row : rows) log.TradeLog(3007, row);
  log.TradeLog(3007, "");
}
