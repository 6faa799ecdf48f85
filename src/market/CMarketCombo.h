// One market combo of ..\cfg\MktMerge.ini: markets that carry the same
// contract codes at different times of the day, each in effect from a minute.
#pragma once

#include <vector>

class CMarketComboUnit {
 public:
  virtual ~CMarketComboUnit() = default;
  int market = 48;           // market index; 48 before it is read
  unsigned startMinute = 0;  // minute of the day from which it is in effect (0-1440)
};

class CMarketCombo {
 public:
  virtual ~CMarketCombo() = default;
  bool Contains(int market) const;
  // The market in effect at a minute of the day (a UTC minute plus 480 may pass 1440).
  int MarketInEffect(unsigned minute) const;

  std::vector<CMarketComboUnit> units;  // in file order
};
