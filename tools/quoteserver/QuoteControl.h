// Quotes a test shapes while the service runs: a control file (--quote-control)
// read again whenever it grew, one line each:
//   limit-down CODE N   the next N pushes of the instrument stand at its
//                       limit-down price with no bid (the asks from that price
//                       up); the push after them has the bids back, the last
//                       price and the first bid two price steps above the limit
//                       (with N 0: that push alone, a sharp fall).
// Shaped pushes are logged (--log-quotes) as they went out. A bad line is
// skipped and handed back.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "quoteserver/MarketTypes.h"
#include "quoteserver/Quote.h"

namespace quoteserver {

class QuoteControl {
 public:
  explicit QuoteControl(std::string path) : path_(std::move(path)) {}

  // Takes in the lines added to the file since the last look; the bad ones back.
  std::vector<std::string> poll();
  // Shapes a quote of the instrument about to be pushed.
  void shape(const Instrument& inst, Quote& q);

 private:
  bool apply(const std::string& line);

  std::string path_;
  std::mutex mu_;
  std::uintmax_t read_ = 0;           // bytes of the file taken in
  std::map<std::string, int> noBid_;  // code -> pushes left without a bid (0: the bids come back next)
};

}  // namespace quoteserver
