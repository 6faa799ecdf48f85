// Evaluation of a statement over a range of bars a block of bars at a time,
// item by item, instead of bar by bar: each operator runs once over a column
// of values, the window functions and recursive averages as lanes over their
// argument's column (carrying their state from block to block in the
// evaluator state cache, several lanes side by side), and every other call
// bar by bar into a column. It gives the values of EvaluateRpn at every bar.
// A statement that reads its own values (which change during the pass) is
// left to bar-by-bar evaluation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formula/CVxIndexExpression.h"
#include "formula/EvalContext.h"

inline constexpr std::uint32_t kColumnBlockBars = 512;
// Shorter ranges (a live update's few bars) cost less bar by bar than the
// setting up of columns.
inline constexpr std::uint32_t kMinColumnBars = 32;

// The bar prices of one block, each divided once by the price divisor and
// shared by every expression evaluated over the block.
class BlockPrices {
 public:
  void Reset(std::uint32_t from, std::uint32_t n) {
    from_ = from;
    n_ = n;
    loaded_ = 0;
  }
  std::uint32_t from() const { return from_; }
  std::uint32_t size() const { return n_; }
  // The column of the price at `offset` in KLineBar (close, open, high, low, settle).
  const double* Column(const EvalContext& ctx, int offset);

 private:
  static constexpr int kPrices = 5;
  std::uint32_t from_ = 0;
  std::uint32_t n_ = 0;
  unsigned loaded_ = 0;
  double columns_[kPrices][kColumnBlockBars];
};

// Whether `expr` can be evaluated by blocks into `out`, the values block of
// the variable being computed, over bars up to `end`. A variable item that
// reads `out` (a statement naming itself), anywhere in the expression or its
// calls' arguments, disqualifies it.
bool ColumnsQualify(const CVxIndexExpression* expr, const EvalContext& ctx, std::uint32_t end, const double* out);

// The statements of one block, evaluated in turn. The recursions and windows
// among their calls wait until something reads their values (or the block
// ends) and then run side by side, each with its own operations in its own
// order: the values are those of evaluating the calls one after the other.
// Blocks of one pass come in increasing order; `passStart` is the pass's
// first bar (the functions with state run as columns in passes from bar 0).
// GUI thread only.
class ColumnBlock {
 public:
  ColumnBlock(const EvalContext& ctx, BlockPrices& prices, std::uint32_t passStart);
  ColumnBlock(const ColumnBlock&) = delete;
  ColumnBlock& operator=(const ColumnBlock&) = delete;
  ~ColumnBlock() { Finish(); }

  // Values of a qualifying expression at the block's bars into out[from ..
  // from + n), complete after Finish.
  void Evaluate(const CVxIndexExpression* expr, double* out);
  // Runs what waits and gives the block's columns back.
  void Finish();

 private:
  const EvalContext& ctx_;
  BlockPrices& prices_;
  std::uint32_t passStart_;
  std::size_t mark_;
  std::size_t laneBase_;
  bool finished_ = false;
};

// Values of `expr` at bars first .. end - 1 into out[first .. end); false,
// with nothing written, when it does not qualify.
bool EvaluateRpnColumns(const CVxIndexExpression* expr, const EvalContext& ctx, std::uint32_t first, std::uint32_t end,
                        double* out);
