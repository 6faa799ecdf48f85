/*
 * Answers the view's command questions from its arguments alone and stores nothing. Captions rely
 * on a fixed 16-character name column: one function pads to it and its counterpart cuts there and
 * trims. Each step to a neighbouring indicator gathers the manager's sub-chart definitions afresh
 * and returns a copy of the name, so no pointer into the manager outlives the call. Definition
 * names are read up to their field size, so they need no terminator.
 */
#include "kline/KLineCommands.h"

#include <strings.h>
#include <cstring>
#include <vector>

#include "formula/VxIndexManager.h"

namespace {

bool SameName(const char* a, const char* b) { return strncasecmp(a, b, kIndexNameSize) == 0; }

std::vector<const CVxIndex*> SubChartDefinitions(const CVxIndexManager& manager) {
  std::vector<const CVxIndex*> out;
  for (const CVxIndexGroup* g = manager.first.get(); g; g = g->next.get())
    for (const CVxIndex* d = g->first.get(); d; d = d->next.get())
      if (d->PaneKind() == kIndexPaneSub) out.push_back(d);
  return out;
}

std::string NameOf(const CVxIndex* d) { return std::string(d->name, strnlen(d->name, sizeof d->name)); }

}  // namespace

BarCacheFile BarCacheFileOf(int period, int n) {
  switch (period) {
    case 1:
    case 2:
      return {"min1", ".m11"};
    case 3:
      // The test for 60 must come first, since its multiples also divide by 5: 120 reads MIN60, 15
      // reads min, and 7 or a count of 0 reads min1.
      if (n > 0 && n % 60 == 0) return {"MIN60", ".hr1"};
      if (n > 0 && n % 5 == 0) return {"min", ".mi1"};
      return {"min1", ".m11"};
    case 4:
    case 5:
    case 6:
      return {"min", ".mi1"};
    case 7:
    case 13:
    case 14:
      return {"MIN60", ".hr1"};
    default:
      return {"day", ".DA1"};
  }
}

bool IsMinutePeriod(int period) { return (period >= 1 && period <= 7) || period == 13 || period == 14; }

std::string IndicatorItemCaption(const char* name, const char* description) {
  std::string caption(name, strnlen(name, kIndexNameSize));
  if (caption.size() < 16) caption.append(16 - caption.size(), ' ');
  caption += std::string(description, strnlen(description, kIndexDescriptionSize));
  if (caption.size() <= 111) return caption;
  // Cut before a lead byte whose trail byte would fall behind the limit.
  std::size_t end = 0;
  // Walks whole characters from the start: after 110 single bytes, a two-byte character would end
  // at 112, so the cut falls at 110.
  while (end < caption.size()) {
    const std::size_t step = static_cast<unsigned char>(caption[end]) >= 0x81 ? 2 : 1;
    if (end + step > 111) break;
    end += step;
  }
  return caption.substr(0, end);
}

std::string IndicatorOfCaption(const std::string& caption) {
  std::string name = caption.substr(0, 16);
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = name.find_last_not_of(' ');
  return name.substr(first, last - first + 1);
}

// Wraps around at the front. Among A, B and C, B gives A, while A gives C; an unknown name also
// gives C. Entries named like current are stepped over, so a lone A gives an empty string.
std::string PrevSubIndicatorName(const CVxIndexManager& manager, const char* current) {
  const std::vector<const CVxIndex*> subs = SubChartDefinitions(manager);
  const CVxIndex* before = nullptr;
  const CVxIndex* lastDiffering = nullptr;
  bool matched = false;
  for (const CVxIndex* d : subs) {
    if (SameName(d->name, current)) {
      if (!matched && before != nullptr) return NameOf(before);
      matched = true;
      continue;
    }
    if (!matched) before = d;
    lastDiffering = d;
  }
  // The first sub-chart indicator, or one that is none: the last of the walk.
  return lastDiffering != nullptr ? NameOf(lastDiffering) : std::string();
}

// Wraps at the end: of A, B and C, C gives A through the second loop. Unlike the step back, an
// unknown name gives an empty string.
std::string NextSubIndicatorName(const CVxIndexManager& manager, const char* current) {
  const std::vector<const CVxIndex*> subs = SubChartDefinitions(manager);
  bool matched = false;
  for (const CVxIndex* d : subs) {
    if (SameName(d->name, current)) {
      matched = true;
      continue;
    }
    if (matched) return NameOf(d);
  }
  if (!matched) return {};
  for (const CVxIndex* d : subs)
    if (!SameName(d->name, current)) return NameOf(d);
  return {};
}
