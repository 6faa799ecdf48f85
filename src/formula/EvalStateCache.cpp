/*
 * Keeps the state of built-in function call sites in linked lists of pooled blocks, and lets
 * recursions resume across passes. A lookup first empties a list left by another pass, then
 * searches it for the site; after a miss the caller may append a new block, and the finish call
 * releases it at the last bar. Checkpoints are stored with the call site instead of in a pool, so
 * they outlast the pass that wrote them.
 */
#include "formula/EvalStateCache.h"

#include <algorithm>
#include <cstring>

#include "core/EBufferPool.h"
#include "formula/CVxIndexExpression.h"
#include "formula/FormulaDataSource.h"
#include "formula/FormulaMemory.h"
#include "formula/GuiThread.h"
#include "formula/VxIndex.h"

static_assert(ResumePoint::kParams == kMaxIndexParams);

namespace {

// Three block types share the small pool, so its buffers take the size of the largest.
constexpr std::size_t kSmallStateBytes = std::max({sizeof(RecursiveState), sizeof(SeriesState), sizeof(SmaState)});

// The pools and lists of the process. The pools are made at first use and
// destroyed at exit in reverse order, after the lists give their arrays back.
class StateCache {
 public:
  StateCache()
      : window_(sizeof(WindowState), 32, 1, false),
        order_(sizeof(OrderState), 32, 1, false),
        small_(kSmallStateBytes, 128, 1, false) {}
  ~StateCache() {
    for (int list = 0; list < static_cast<int>(StateList::kListCount); ++list) ReleaseAll(static_cast<StateList>(list));
  }

  StateHeader*& Head(StateList list) { return heads_[static_cast<int>(list)]; }

  EBufferPool& Pool(StatePool pool) {
    switch (pool) {
      case StatePool::kWindow:
        return window_;
      case StatePool::kOrder:
        return order_;
      default:
        return small_;
    }
  }

  void Release(StateList list, StateHeader* block) {
    // Only whole-series blocks have a data field; on another block type this cast would read
    // unrelated state as a pointer to free.
    if (IsSeriesList(list)) FormulaMemFree(reinterpret_cast<SeriesState*>(block)->data);
    FormulaMemFree(block->owned);
    PoolOf(list).Free(block);
    --inUse_;
  }

  void ReleaseAll(StateList list) {
    StateHeader* b = Head(list);
    Head(list) = nullptr;
    while (b) {
      StateHeader* next = b->next;
      Release(list, b);
      b = next;
    }
  }

  // Step 1: blocks of an earlier pass go.
  void Renew(StateList list, std::uint64_t serial) {
    // Testing the head is enough as long as a lookup precedes each append: the list then holds a
    // single serial.
    if (Head(list) && Head(list)->serial != serial) ReleaseAll(list);
  }

  StateHeader* Find(StateList list, const CVxIndexFunctionParam* key, StateHeader** before) {
    StateHeader* prev = nullptr;
    for (StateHeader* b = Head(list); b; prev = b, b = b->next) {
      if (b->key == key) {
        *before = prev;
        return b;
      }
    }
    return nullptr;
  }

  void Unlink(StateList list, StateHeader* block) {
    StateHeader** link = &Head(list);
    while (*link && *link != block) link = &(*link)->next;
    if (*link) *link = block->next;
  }

  // Does not check for a block with the same key, so callers look up first. Only the header is
  // filled in; the caller must set the remaining fields before reading them.
  StateHeader* Append(StateList list, StatePool pool, const EvalContext& ctx, const CVxIndexFunctionParam* key) {
    void* raw = Pool(pool).Alloc();
    if (!raw) return nullptr;
    ++inUse_;
    auto* block = static_cast<StateHeader*>(raw);
    block->serial = ctx.calcSerial;
    block->next = nullptr;
    block->key = key;
    block->lastBar = ctx.index;
    block->owned = nullptr;
    StateHeader** link = &Head(list);
    while (*link) link = &(*link)->next;
    *link = block;
    return block;
  }

  std::uint32_t inUse() const { return inUse_; }

 private:
  static bool IsSeriesList(StateList list) {
    return list == StateList::kZig || list == StateList::kBackset || list == StateList::kFilter ||
           list == StateList::kSar || list == StateList::kSarKalo;
  }
  // Must agree with the pool passed to Append, because Release returns the buffer according to
  // this mapping alone. A new list without a case here is taken to use the small pool.
  EBufferPool& PoolOf(StateList list) {
    switch (list) {
      case StateList::kCross:
      case StateList::kLongCross:
        return order_;
      case StateList::kHhv:
      case StateList::kLlv:
      case StateList::kSum:
      case StateList::kCount:
      case StateList::kMa:
      case StateList::kWma:
      case StateList::kAvedev:
      case StateList::kDevsq:
      case StateList::kVar:
      case StateList::kVarp:
        return window_;
      default:
        return small_;
    }
  }

  EBufferPool window_;
  EBufferPool order_;
  EBufferPool small_;
  StateHeader* heads_[static_cast<int>(StateList::kListCount)] = {};
  std::uint32_t inUse_ = 0;
};

StateCache& Cache() {
  AssertFormulaThread("the evaluator state cache");
  static StateCache cache;
  return cache;
}

constexpr std::uint32_t kCheckpointBarsFromEnd = 3;

bool IsLastBar(const EvalContext& ctx) { return ctx.barCount != 0 && ctx.index + 1 >= ctx.barCount; }

}  // namespace

StateHeader* FindCarriedState(StateList list, const EvalContext& ctx, const CVxIndexFunctionParam* key) {
  StateCache& cache = Cache();
  cache.Renew(list, ctx.calcSerial);
  StateHeader* before = nullptr;
  StateHeader* block = cache.Find(list, key, &before);
  if (!block) return nullptr;
  // Without the UINT32_MAX test, lastBar + 1 could wrap to 0 and match bar 0.
  if (ctx.index == block->lastBar + 1 && block->lastBar != UINT32_MAX) return block;
  // The site skipped bars or went back: its carried state no longer fits.
  if (before) {
    before->next = block->next;
  } else {
    cache.Head(list) = block->next;
  }
  cache.Release(list, block);
  return nullptr;
}

StateHeader* NewState(StateList list, StatePool pool, const EvalContext& ctx, const CVxIndexFunctionParam* key) {
  // A block made at the last bar would have no following bar to serve.
  if (IsLastBar(ctx)) return nullptr;
  return Cache().Append(list, pool, ctx, key);
}

void DropState(StateList list, StateHeader* block) {
  if (!block) return;
  Cache().Unlink(list, block);
  Cache().Release(list, block);
}

// After the last bar the block is back in its pool, so the caller must not touch the pointer
// again.
void FinishState(StateList list, StateHeader* block, const EvalContext& ctx) {
  if (!block) return;
  if (IsLastBar(ctx)) {
    Cache().Unlink(list, block);
    Cache().Release(list, block);
    return;
  }
  block->lastBar = ctx.index;
}

SeriesState* FindSeriesState(StateList list, const EvalContext& ctx, const CVxIndexFunctionParam* key) {
  StateCache& cache = Cache();
  cache.Renew(list, ctx.calcSerial);
  StateHeader* before = nullptr;
  StateHeader* block = cache.Find(list, key, &before);
  auto* series = reinterpret_cast<SeriesState*>(block);
  if (series && series->barCount != ctx.barCount) {
    // Built over another bar count (a nested evaluation that changed it).
    cache.Unlink(list, block);
    cache.Release(list, block);
    return nullptr;
  }
  return series;
}

// Unlike NewState, this also works at the last bar, since the block holds the result itself and
// not just state for the next bar.
SeriesState* NewSeriesState(StateList list, const EvalContext& ctx, const CVxIndexFunctionParam* key) {
  auto* series = reinterpret_cast<SeriesState*>(Cache().Append(list, StatePool::kSmall, ctx, key));
  if (!series) return nullptr;
  series->barCount = ctx.barCount;
  series->itemCount = 0;
  // Null until the builder stores an array, so dropping a block after a failed build does not free
  // a stray pointer.
  series->data = nullptr;
  return series;
}

void FinishSeriesState(StateList list, SeriesState* block, const EvalContext& ctx) {
  if (!block || !IsLastBar(ctx)) return;
  Cache().Unlink(list, &block->head);
  Cache().Release(list, &block->head);
}

std::uint32_t StateBlocksInUse() { return Cache().inUse(); }

void ReleaseStateBlocks() {
  for (int list = 0; list < static_cast<int>(StateList::kListCount); ++list)
    Cache().ReleaseAll(static_cast<StateList>(list));
}

SeriesState* SeriesOf(StateList list, const EvalContext& ctx, const CVxIndexFunctionParam* key, SeriesBuilder build) {
  if (ctx.barCount == 0 || !ctx.bars) return nullptr;
  if (SeriesState* series = FindSeriesState(list, ctx, key)) return series;
  SeriesState* series = NewSeriesState(list, ctx, key);
  if (series && build(*series, ctx, key)) return series;
  if (series) DropState(list, &series->head);
  // A failed build is tried again at later bars; limiting the message to bar 0 avoids repeating it
  // for each of them.
  if (ctx.index == 0) {
    if (FormulaDataSource* source = GetFormulaDataSource()) source->ShowError("内存不足，无法计算指标。  ", "错误");
  }
  return nullptr;
}

namespace {

// The parameter values a resumed value must have been computed with.
void CopyParams(const EvalContext& ctx, double* out) {
  const CVxIndex* ind = ctx.indicator;
  for (int k = 0; k < ResumePoint::kParams; ++k) out[k] = ind && k < kMaxIndexParams ? ind->params[k].current : 0.0;
}

bool SameParams(const EvalContext& ctx, const double* kept) {
  double now[ResumePoint::kParams];
  CopyParams(ctx, now);
  // The comparison is bitwise, so 0.0 and -0.0 count as different; that merely costs a
  // recomputation.
  return std::memcmp(now, kept, sizeof now) == 0;
}

}  // namespace

void KeepCheckpoint(const EvalContext& ctx, const CVxIndexFunctionParam* key, double value, double n, double m) {
  // With 100 bars only index 97 passes this test. Sites without a resume record and passes with
  // epoch 0 keep nothing.
  if (!key || !key->resume || ctx.resumeEpoch == 0 || ctx.index + kCheckpointBarsFromEnd != ctx.barCount) return;
  ResumePoint& r = *key->resume;
  r.epoch = ctx.resumeEpoch;
  r.bars = ctx.bars;
  r.bar = ctx.index;
  r.record = ctx.bars[ctx.index];
  r.value = value;
  r.n = n;
  r.m = m;
  CopyParams(ctx, r.params);
}

bool FindCheckpoint(const EvalContext& ctx, const CVxIndexFunctionParam* key, double* value, double n, double m) {
  // Bar index - 1 must lie below resumeBefore, the unchanged range: with resumeBefore 98, index 98
  // may resume from bar 97 but index 99 may not. Rejecting index 0 also keeps the subtraction
  // below from wrapping.
  if (!key || !key->resume || ctx.index == 0 || ctx.index > ctx.resumeBefore || ctx.resumeEpoch == 0) return false;
  const ResumePoint& r = *key->resume;
  const std::uint32_t bar = ctx.index - 1;
  if (r.epoch != ctx.resumeEpoch || r.bars != ctx.bars || r.bar != bar || r.n != n || r.m != m) return false;
  // The same array and bar number do not prove the same data, so the bar's contents are compared
  // with the copy taken at the checkpoint.
  if (std::memcmp(&ctx.bars[bar], &r.record, sizeof r.record) != 0 || !SameParams(ctx, r.params)) return false;
  *value = r.value;
  return true;
}
