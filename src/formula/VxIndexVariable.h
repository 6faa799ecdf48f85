// One compiled line statement of a formula ("NAME:expr,items;"). Owns its
// expression, its per-bar results and the rest of the variable list behind it.
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "formula/EvalContext.h"
#include "platform/windows/WinTypes.h"

class CVxIndex;
class CVxIndexExpression;
struct KLineBar;
struct STKNAME;

// Line styles of a variable, as the style items of a statement set them.
enum LineStyle : BYTE {
  kStyleLine = 0,
  kStyleColorStick = 1,
  kStyleVolStick = 2,
  kStyleCircleDot = 3,
  kStyleKStick = 4,
  kStyleBarStick = 5,
  kStyleTowerStick = 6,
  kStylePointFigure = 7,
  kStyleStick = 8,
  kStylePointDot = 9,
  kStyleCrossDot = 10,
  kStyleSslInternal = 11,
};

// A TOWERSTICK result, one per bar.
struct TowerRecord {
  std::uint32_t kind;  // 0-6
  std::uint32_t upUpper;
  std::uint32_t upLower;
  std::uint32_t downLower;
  std::uint32_t downUpper;
};
static_assert(sizeof(TowerRecord) == 20);

// Variable flag bits.
inline constexpr std::uint32_t kVarOutput = 0x1;        // drawn line
inline constexpr std::uint32_t kVarColourGiven = 0x2;   // colour written in the formula
inline constexpr std::uint32_t kVarColourIsSlot = 0x4;  // colour is a colour-scheme slot, read when drawing
inline constexpr std::uint32_t kVarLookAhead = 0x400;   // the expression calls a look-ahead function

class CVxIndexVariable {
 public:
  CVxIndexVariable();
  ~CVxIndexVariable();
  CVxIndexVariable(const CVxIndexVariable&) = delete;
  CVxIndexVariable& operator=(const CVxIndexVariable&) = delete;

  // The double at bar i; 0 for the styles whose results are not numbers
  // (4-7 and 12 and above). Reads within the results block the calculation sized.
  double GetValue(std::uint32_t i) const;
  // Stores at bar i; ignored for the styles whose results are not numbers.
  void SetValue(std::uint32_t i, double value);
  // Zero-fills the 16-byte name and copies at most 15 bytes of text.
  void SetName(const char* text, std::size_t length);
  // Flags, style and colour 0, thickness 1, empty name; deletes the expression,
  // the results and the rest of the list.
  void Clear();

  // Bytes per bar of the results block for a line style.
  static std::uint32_t ResultElementSize(BYTE style);
  // True for the styles whose results are one double per bar.
  static bool HasNumericResults(BYTE style);

  // Computes results for bars first .. first + n - 1; the results block must
  // already cover them (the calculation sizes it).
  void Calculate(CVxIndex* indicator, const char* code, BYTE dataKind, std::int32_t unitCount,
                 const STKNAME* instrument, const KLineBar* bars, std::uint32_t first, std::uint32_t n,
                 std::int32_t priceDivisor);

  // The numeric styles' values for bars first .. first + n - 1 with a context
  // that has everything but the pass's serial and bar index.
  void CalculateNumbers(EvalContext ctx, std::uint32_t first, std::uint32_t n);

  char name[16] = {};  // empty for an anonymous line
  std::unique_ptr<CVxIndexVariable> next;
  std::uint32_t flags = 0;
  std::int32_t precision = 4;  // decimals shown (PRECIS item)
  BYTE style = kStyleLine;
  COLORREF colour = 0;          // 0x00BBGGRR, or a scheme slot with kVarColourIsSlot
  std::uint32_t thickness = 1;  // 0-7; 0 hides the line
  std::unique_ptr<CVxIndexExpression> expression;
  // Per-bar results, from MemAlloc (sized by the calculation), freed with MemFree.
  void* results = nullptr;
};
