// The evaluator state cache: while one calculation pass walks the bars in
// order, each call site of a built-in with state keeps a small block from one
// bar to the next, so its arguments are evaluated once per bar. The cache
// only decides how fast a value comes, never what it is: every evaluator
// gives the same value from a carried block as from scratch.
//
// Blocks come from three fixed-size buffer pools (windows, crossings, small
// state), one list per function, keyed by the call's first argument node and
// tagged with the pass's calculation serial. GUI thread only; nothing here is
// locked.
#pragma once

#include <cstdint>

#include "formula/EvalContext.h"

class CVxIndexFunctionParam;

// Values of a window block kept in the block itself; longer windows get
// storage of their own, owned by the block.
inline constexpr std::uint32_t kWindowRing = 1024;
// Bars CROSS and LONGCROSS look back over, the current one included.
inline constexpr std::uint32_t kCrossRing = 512;

// The header every state block starts with.
struct StateHeader {
  std::uint64_t serial;  // pass that made the block
  StateHeader* next;
  const CVxIndexFunctionParam* key;  // the call site's first argument
  std::uint32_t lastBar;             // last bar served (unused by whole-series blocks)
  void* owned;                       // storage from FormulaMemAlloc, freed with the block
};

// The values of recent bars by bar number: bar b is at slot b & mask, so a
// window of up to mask + 1 bars needs no start position.
struct BarRing {
  double* slots;
  std::uint32_t mask;
  double& operator[](std::uint32_t bar) const { return slots[bar & mask]; }
};

// Window functions and statistics over the last N bars, carried from bar to
// bar: the window's values in a ring and the aggregates of the function.
struct WindowState {
  StateHeader head;
  std::uint32_t count;       // the window's count argument the block was built for (0: all bars)
  std::uint32_t filled;      // values in the window
  std::uint32_t nextBar;     // bar of the next value
  std::uint32_t sinceResum;  // values since the running sums were last summed afresh
  std::uint32_t run;         // trailing values equal to the newest (a constant window)
  std::uint32_t front;       // HHV, LLV: the candidates' positions, oldest first
  std::uint32_t back;
  double sum;                 // the running sum (of the values, or of their distances from `reference`)
  double sum2;                // WMA: the weighted sum; statistics: the sum of the squared distances;
                              // SUM, COUNT, MA: the values since the last fresh sum, summed
  double reference;           // statistics: the value the distances are taken from
  double newest;              // statistics: the last value that came in
  std::uint32_t ranged;       // the count changed under the site: bars from `base` on kept, windows taken by range
  std::uint32_t base;         // ranged: the first bar kept
  std::uint32_t capacity;     // ranged: bars the owned storage holds from `base`
  BarRing ring;               // inline below, or owned storage for long windows
  std::uint32_t* candidates;  // HHV, LLV: bars that may still become the extreme, ring by position
  double inlineRing[kWindowRing];
  std::uint32_t inlineCandidates[kWindowRing];
};

// CROSS and LONGCROSS: the order of A and B at the last 512 bars.
struct OrderState {
  StateHeader head;
  std::uint32_t filled;  // bars in the ring, the newest being lastBar
  double orders[kCrossRing];
};

// The previous result of a recursion or event function, with the arguments
// its step depends on (a change of them is a gap: the value is recomputed).
struct RecursiveState {
  StateHeader head;
  double previous;
  double n;
  double m;
};

// SMA: one recursion per (N, M) pair the site has met in this pass, each at
// the bar it was last carried to, so a count that changes from bar to bar
// costs a few steps a bar instead of a recursion from bar 0. Once a second
// pair appears, the argument's values from bar 0 on are kept (owned storage).
inline constexpr std::uint32_t kSmaPairs = 8;
struct SmaState {
  StateHeader head;
  std::uint32_t pairs;  // pairs in use
  std::uint32_t kept;   // values of X kept: bars 0 .. kept - 1 (0: none)
  struct Pair {
    double n;
    double m;
    double y;  // the recursion's value at `bar`
    std::uint32_t bar;
    std::uint32_t used;  // the bar it was last asked for, to choose one to replace
  } pair[kSmaPairs];
};

// Whole-series results (ZIG, BACKSET, FILTER, SAR, SAR_KALO): built at the
// first call of a pass, served at any bar of it. `data` comes from MemAlloc.
struct SeriesState {
  StateHeader head;
  std::uint32_t barCount;   // bars the series was built over
  std::uint32_t itemCount;  // ZIG: turning points
  void* data;
};

// The parabolic stop's state from one bar to the next, while a series is built.
struct SarStep {
  std::int32_t state;  // 2 rising, -2 falling, 1 turned up, -1 turned down
  double extreme;
  double factor;
  double level;
};

enum class StatePool { kWindow, kOrder, kSmall };

// One list per function that keeps state.
enum class StateList : int {
  kCross,
  kLongCross,
  kHhv,
  kLlv,
  kSum,
  kCount,
  kMa,
  kWma,
  kAvedev,
  kDevsq,
  kVar,
  kVarp,
  kValueWhen,
  kBarsLast,
  kBarsSince,
  kSma,
  kDma,
  kEma,
  kSar,
  kSarKalo,
  kZig,
  kBackset,
  kFilter,
  kListCount,
};

// Steps 1-4 of the protocol for call site `key` at ctx.index: drops the list
// when it belongs to an earlier pass, and returns the site's block when it
// served the bar just before; a block that did not is released (null).
StateHeader* FindCarriedState(StateList list, const EvalContext& ctx, const CVxIndexFunctionParam* key);
// A new block for the site, appended to the list, unless ctx.index is the
// last bar or the pool is empty (null: the call goes on without a block).
StateHeader* NewState(StateList list, StatePool pool, const EvalContext& ctx, const CVxIndexFunctionParam* key);
// Unlinks and releases a block the call decided not to carry on with.
void DropState(StateList list, StateHeader* block);
// After a call served ctx.index from or into `block`: at the last bar the
// block is released, otherwise it records the bar.
void FinishState(StateList list, StateHeader* block, const EvalContext& ctx);

// Whole-series blocks: the site's block of this pass at any bar, or null.
SeriesState* FindSeriesState(StateList list, const EvalContext& ctx, const CVxIndexFunctionParam* key);
SeriesState* NewSeriesState(StateList list, const EvalContext& ctx, const CVxIndexFunctionParam* key);
// Releases the site's block (and its array) once the last bar is served.
void FinishSeriesState(StateList list, SeriesState* block, const EvalContext& ctx);

// Fills a new series block for the whole of ctx's bars; false when memory fails.
using SeriesBuilder = bool (*)(SeriesState& series, const EvalContext& ctx, const CVxIndexFunctionParam* args);
// The site's series of this pass, built at its first call. Null when no block
// or array can be had (or there are no bars); at bar 0 the user is told.
SeriesState* SeriesOf(StateList list, const EvalContext& ctx, const CVxIndexFunctionParam* key, SeriesBuilder build);

// Recursions the compiler found resumable keep, with their call site, their
// value at the third bar from the end of each pass: the bar before the next
// live update's first bar (it starts two bars before the end). A later
// incremental pass of the same calculation epoch, over the same bars and
// parameter values, resumes from it instead of recomputing from bar 0.
// Records `value` at ctx.index for the site when that bar is the one to keep.
void KeepCheckpoint(const EvalContext& ctx, const CVxIndexFunctionParam* key, double value, double n = 0, double m = 0);
// The site's value at bar ctx.index - 1 when an incremental pass may resume
// from it (with the same n and m); false otherwise.
bool FindCheckpoint(const EvalContext& ctx, const CVxIndexFunctionParam* key, double* value, double n = 0,
                    double m = 0);

// Blocks in use across all lists (tests check that passes give them back).
std::uint32_t StateBlocksInUse();
// Gives back every block of every list. A pass that skips a call site at its
// last bar (an untaken branch) leaves that site's block until the next pass
// of its list; a test that counts blocks starts from none.
void ReleaseStateBlocks();
