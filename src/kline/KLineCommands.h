// Window-free rules of the K-line view's commands: which cached bar file a
// period reads, the captions of the indicator menu, and the step to the
// previous or next sub-chart indicator. GUI thread (they read the indicator
// manager without its lock, as every chart does).
#pragma once

#include <string>

class CVxIndexManager;

struct BarCacheFile {
  const char* folder;  // under the market's data folder
  const char* suffix;
};
// The bar file of a period (codes 1-14; n the N of N minutes).
BarCacheFile BarCacheFileOf(int period, int n);
// Minute periods keep tick files beside their bars (codes 1-7, 13, 14).
bool IsMinutePeriod(int period);

// An indicator item of the 技术分析 groups (GBK): the name padded with blanks
// to 16 characters, then the description, cut to 111 bytes on a character.
std::string IndicatorItemCaption(const char* name, const char* description);
// The indicator name of such a caption (its first 16 characters, trimmed).
std::string IndicatorOfCaption(const std::string& caption);

// The sub-chart indicator before or after `current` in the manager's group
// order; "" when there is none to step to.
std::string PrevSubIndicatorName(const CVxIndexManager& manager, const char* current);
std::string NextSubIndicatorName(const CVxIndexManager& manager, const char* current);
