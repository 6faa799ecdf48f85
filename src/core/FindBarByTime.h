// Bar search by time shared by the market tables and the charts.
#pragma once

#include <cstdint>
#include <cstring>

// Index of the bar whose time equals `time` exactly, by binary search over bars
// in ascending time order; -1 for no bars, a time outside the bars' range or no
// exact match. Bar is any record whose first 32 bits are its packed time.
template <class Bar>
int FindBarByTime(const Bar* bars, int count, std::uint32_t time) {
  auto timeOf = [bars](int i) {
    std::uint32_t t;
    std::memcpy(&t, &bars[i], sizeof t);
    return t;
  };
  if (!bars || count <= 0 || time < timeOf(0) || time > timeOf(count - 1)) return -1;
  int lo = 0, hi = count - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    std::uint32_t t = timeOf(mid);
    if (t == time) return mid;
    if (t < time) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return -1;
}
