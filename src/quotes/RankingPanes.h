// The ranking view's data: its nine panes (caption, ranking type, order), the
// chain of six ranking requests, the values read from a ranking answer and
// the items each pane shows. The answers come from the quote server and
// carry no request sequence: an answer is applied only when every record's
// instrument key is the ranked block's member at the same place, so an answer
// for a block shown earlier never ranks the current one.
// GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "market/STKPTR.h"

inline constexpr int kRankingPaneCount = 9;
inline constexpr int kRankingMaxMembers = 7168;
inline constexpr int kRankingMinItems = 20;
inline constexpr double kRankingNoValue = 1e15;

// Colour flags of an item: price nibble, value nibble.
enum RankingColour : std::uint32_t {
  kPriceRise = 0x20,
  kPriceFlat = 0x80,
  kPriceNone = 0x40,
  kValueRise = 0x2,
  kValueFlat = 0x8,
  kValueNeutral = 0x4,
};

struct RankingItem {
  char name[9];  // up to 8 bytes of GBK, never half a character
  double price;  // last price in real units, 0 none
  double value;
  std::uint32_t colours;
  STKPTR instrument;
};

struct RankingPaneSpec {
  const char* caption;  // UTF-8
  int type;
  bool largestFirst;
};
const RankingPaneSpec& RankingPane(int pane);

// The sort id requested for a ranking type, and the type requested after its
// answer (0: the chain ends).
int RankingSortId(int type);
int NextRankingType(int type);
// Items a pane keeps: min(members, rows per pane when above 20, else 20).
int RankingTopCount(int members, int rowsPerPane);

// Reads an answer of type 1-6 into values[0 .. count) for the members in
// block order; a short answer leaves the type's default in the rest. Type 1
// also gives a member without a last or reference price the answer's prices.
// False, with nothing changed, for another type or when a record names
// another instrument than the member at its place.
bool RankingAnswerValues(int type, const std::uint8_t* bytes, std::size_t size, const STKPTR* members, int count,
                         double* values);

// Brings the pane's top n to the front of list/values and builds its items.
// Pane 3 ranks the live change instead of the values (its type-1 partner
// pane 0 ranks the answer).
std::vector<RankingItem> BuildRankingPane(int pane, STKPTR* list, double* values, int count, int rowsPerPane);
