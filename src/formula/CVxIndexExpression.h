// Compiled expressions: the reverse-Polish items with their function calls and
// cross-instrument references. The compiler builds them, the evaluator
// (Evaluator.h) runs them. An expression owns its items, calls (with their
// argument expressions) and references. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formula/EvalContext.h"
#include "formula/RpnItem.h"
#include "market/MarketRecords.h"
#include "market/STKPTR.h"
#include "platform/windows/WinTypes.h"

class CVxIndexFunctionParam;

// Calling convention of built-in evaluators: the context of the bar being
// computed and the head of the call's argument list (null without arguments;
// further arguments follow through next, in source order).
using BuiltinEvaluator = double (*)(const EvalContext& ctx, const CVxIndexFunctionParam* firstArg);

class CVxIndexExpressionFunction;
class CVxIndexRefother;

class CVxIndexExpression {
 public:
  CVxIndexExpression() = default;
  CVxIndexExpression(const CVxIndexExpression&) = delete;
  CVxIndexExpression& operator=(const CVxIndexExpression&) = delete;
  virtual ~CVxIndexExpression();

  // Room for `itemCount` items plus the evaluator's scratch half (twice the
  // count in all); the compiler also uses the second half as its operator
  // stack. Keeps existing items. False when the allocation fails.
  bool Reserve(std::uint32_t itemCount);
  std::uint32_t Capacity() const { return capacity_; }
  // Appends one item; false when the reserved room is full.
  bool AppendItem(const RpnItem& item);

  // Append a bound call / a reference, taking ownership; returns its ordinal
  // (what its item carries).
  std::int32_t AppendCall(CVxIndexExpressionFunction* call);
  std::int32_t AppendReference(CVxIndexRefother* ref);
  CVxIndexExpressionFunction* CallAt(std::int32_t ordinal) const {
    return static_cast<std::uint32_t>(ordinal) < callTable_.size() ? callTable_[ordinal] : nullptr;
  }
  CVxIndexRefother* ReferenceAt(std::int32_t ordinal) const {
    return static_cast<std::uint32_t>(ordinal) < referenceTable_.size() ? referenceTable_[ordinal] : nullptr;
  }

  // Count 0; deletes the calls (with their arguments) and the references,
  // releasing each reference's agent subscription first. Keeps the item block.
  void Clear();

  // Binds and subscribes every reference of this expression and of the
  // argument expressions of its calls, recursively.
  void SubscribeReferences(HWND window, std::uint8_t dataKind, std::int32_t unitCount);
  // True when a reference here or in a nested argument is bound to `instrument`.
  bool ReferencesInstrument(STKPTR instrument) const;

  // Items in reverse-Polish order: items[0 .. count); items[capacity ..
  // 2 * capacity) is scratch.
  RpnItem* items = nullptr;
  std::uint32_t count = 0;
  CVxIndexExpressionFunction* calls = nullptr;  // source order; owned list
  CVxIndexRefother* references = nullptr;       // source order; owned list

 private:
  std::uint32_t capacity_ = 0;
  std::vector<CVxIndexExpressionFunction*> callTable_;  // by ordinal, not owning
  std::vector<CVxIndexRefother*> referenceTable_;       // by ordinal, not owning
};

// A recursion's value at one bar of a calculation pass, kept by its call site
// so that a live update of the same full calculation can go on from it
// instead of running the recursion again from bar 0.
struct ResumePoint {
  static constexpr int kParams = 16;  // the indicator's parameter slots
  std::uint64_t epoch = 0;            // the calculation it belongs to; 0: none
  const KLineBar* bars = nullptr;
  std::uint32_t bar = 0;
  KLineBar record{};  // the bar as it was when the value was kept
  double value = 0;
  double n = 0;  // the arguments the value was computed with (SMA)
  double m = 0;
  double params[kParams] = {};  // the parameter values in force
};

// One argument of a call: an expression with a link to the next argument.
class CVxIndexFunctionParam : public CVxIndexExpression {
 public:
  ~CVxIndexFunctionParam() override;
  CVxIndexFunctionParam* next = nullptr;  // owned tail of the argument list

  // Made by the compiler on the first argument of a recursion whose
  // arguments depend on nothing but the bars up to the current one and the
  // indicator's parameters; null elsewhere: such a call never resumes.
  std::unique_ptr<ResumePoint> resume;

  // The text of an argument made of one string item, else null.
  const char* StringValue() const;
};

// A bound call of a built-in.
class CVxIndexFunction {
 public:
  CVxIndexFunction() = default;
  CVxIndexFunction(const CVxIndexFunction&) = delete;
  CVxIndexFunction& operator=(const CVxIndexFunction&) = delete;
  virtual ~CVxIndexFunction();

  // Stores the name (at most 31 bytes kept) and the evaluator.
  void Bind(const char* name, BuiltinEvaluator evaluator);
  // Appends an argument at the tail, taking ownership.
  void AppendArgument(CVxIndexFunctionParam* arg);
  std::uint32_t ArgumentCount() const;
  // The evaluator's result; 0 without an evaluator.
  double Call(const EvalContext& ctx) const { return evaluator ? evaluator(ctx, args) : 0.0; }

  BuiltinEvaluator evaluator = nullptr;
  // Byte offset in the bar record of the raw price this call's evaluator
  // returns divided by the price divisor (CLOSE, OPEN, ...), -1 for others:
  // lets the evaluator read the commonest operands without a call.
  std::int8_t barPriceOffset = -1;
  char name[32] = {};
  CVxIndexFunctionParam* args = nullptr;  // owned list, null without arguments
};

class CVxIndexExpressionFunction : public CVxIndexFunction {
 public:
  ~CVxIndexExpressionFunction() override;
  CVxIndexExpressionFunction* next = nullptr;  // owned tail of the call list
};

// A cross-instrument reference: an instrument code and a data type.
class CVxIndexRefother {
 public:
  CVxIndexRefother() = default;
  CVxIndexRefother(const CVxIndexRefother&) = delete;
  CVxIndexRefother& operator=(const CVxIndexRefother&) = delete;
  ~CVxIndexRefother();  // releases the subscription, deletes the tail

  // Binds the code to an instrument and subscribes its data for `window`;
  // the old subscription is released only after the new one is made.
  void Subscribe(HWND window, std::uint8_t dataKind, std::int32_t unitCount);
  // Releases the agent subscription, if any.
  void Release();
  // The type evaluator on the referenced instrument's bar at or before the
  // calling context's bar time; 0 without data.
  double Evaluate(const EvalContext& ctx) const;

  static constexpr std::uint8_t kAnyMarket = 255;
  std::uint8_t market = kAnyMarket;  // 0 "SH", 1 "SZ", 255 any (then where it was found)
  char code[32] = {};                // upper-case
  STKPTR instrument;                 // IsNone() while unbound
  std::int32_t priceDivisor = 0;
  std::int32_t agent = -1;
  HWND window = 0;
  BuiltinEvaluator typeEvaluator = nullptr;
  CVxIndexRefother* next = nullptr;  // owned tail
};
