/*
 * Follows a growing command file and alters the quotes of the instruments it names. poll hands
 * each new line to apply, which sets a countdown in noBid_, and each shape call for that code uses
 * up one count. Both hold mu_ while they work; apply takes no lock and relies on poll's.
 */
#include "quoteserver/QuoteControl.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quoteserver {

std::vector<std::string> QuoteControl::poll() {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path_, error);
  std::lock_guard lock(mu_);
  std::vector<std::string> bad;
  if (error || size <= read_) return bad;
  std::ifstream in(path_, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(read_));
  std::string added(size - read_, '\0');
  in.read(added.data(), static_cast<std::streamsize>(added.size()));
  added.resize(static_cast<std::size_t>(in.gcount()));
  // Only whole lines: the rest is read once the writer has finished it.
  const std::size_t end = added.rfind('\n');
  if (end == std::string::npos) return bad;
  // Steps past the last newline only: with "ab\ncd" added it grows by 3, and "cd" is read again
  // next time.
  read_ += end + 1;
  std::istringstream lines(added.substr(0, end));
  for (std::string line; std::getline(lines, line);)
    if (!apply(line)) bad.push_back(line);
  return bad;
}

bool QuoteControl::apply(const std::string& line) {
  std::istringstream words(line);
  std::string verb, code;
  int pushes = 0;
  if (!(words >> verb) || verb[0] == '#') return true;
  if (verb != "limit-down" || !(words >> code >> pushes) || pushes < 0) return false;
  noBid_[code] = pushes;
  return true;
}

void QuoteControl::shape(const Instrument& inst, Quote& q) {
  std::lock_guard lock(mu_);
  const auto it = noBid_.find(inst.code);
  if (it == noBid_.end() || q.limitDown == 0) return;
  const std::uint32_t step = std::max<std::uint32_t>(1, inst.walk.basePrice / 2000);
  // Locked at the limit: nobody buys; then buyers come back a little above it.
  const std::uint32_t last = it->second > 0 ? q.limitDown : q.limitDown + 2 * step;
  q.last = last;
  q.low = std::min(q.low, last);
  for (std::size_t i = 0; i < q.bid.size(); ++i) {
    // With basePrice 10000 the step is 5. For a limit of 9000 and a count of 0, last is 9010: the
    // bids are 9010, 9005, 9000, then none below the limit, and the asks start at 9015.
    const bool bids = it->second == 0 && last >= q.limitDown + static_cast<std::uint32_t>(i) * step;
    q.bid[i] = bids ? last - static_cast<std::uint32_t>(i) * step : 0;
    q.bidVolume[i] = bids ? q.askVolume[i] : 0;
    q.ask[i] = last + static_cast<std::uint32_t>(i + (it->second == 0 ? 1 : 0)) * step;
  }
  // Tested before it is lowered: N 2 gives two locked quotes, then the recovery at 0 removes the
  // entry.
  if (it->second-- == 0) noBid_.erase(it);
}

}  // namespace quoteserver
