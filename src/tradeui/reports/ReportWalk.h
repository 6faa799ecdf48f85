// The day walk of the account report: the trading days of a range, oldest
// first, stopping before the date limit (the market's today, whose statement
// does not exist yet). Dates are "yyyymmdd" texts. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tradeui {

struct ReportRange {
  std::string start;
  std::string end;
  int dayCount = 0;
};

// The ranges of the three choices. now: UTC milliseconds (market local time
// is UTC+8). Choice 4 takes the two picked days "yyyymmdd"; false when the
// last is before the first.
ReportRange LastWeekRange(std::int64_t utcNowMs);
ReportRange LastMonthRange(std::int64_t utcNowMs);
bool PickedRange(const std::string& first, const std::string& last, ReportRange* range);

// Packed date (time bits 0) of a "yyyymmdd" text; 0 when it is not a date.
std::uint32_t PackedDayOf(const std::string& day);

class ReportWalk {
 public:
  using NonTradingDay = std::function<bool(std::uint32_t packedDay)>;

  // Starts a walk over the range; the next call of NextReportDay gives its first day.
  void Start(const ReportRange& range, std::uint32_t dateLimit, NonTradingDay nonTrading);
  // Steps to the next trading day before the limit. False (and Current()
  // empty) when the walk is over.
  bool NextReportDay();
  // Ends the walk where it is.
  void Stop();

  const std::string& Current() const { return current_; }
  bool Running() const { return !current_.empty(); }
  const ReportRange& Range() const { return range_; }

 private:
  ReportRange range_;
  std::uint32_t limit_ = 0;
  NonTradingDay nonTrading_;
  std::string current_;
  int k_ = 0;
};

}  // namespace tradeui
