// One item of a compiled expression in reverse-Polish order: a kind byte and an
// 8-byte payload. Every item kind and operator code is declared here once.
#pragma once

#include <cstdint>
#include <cstring>

enum RpnItemKind : std::uint8_t {
  kRpnOperator = 0,   // payload: operator code (RpnOperator)
  kRpnConstant = 1,   // payload: double
  kRpnParameter = 2,  // payload: ordinal of the indicator's parameter
  kRpnFunction = 3,   // payload: ordinal in the expression's call list
  kRpnVariable = 4,   // payload: ordinal of the indicator's variable; -1 = the one being calculated
  kRpnReference = 5,  // payload: ordinal in the expression's reference list
  kRpnString = 6,     // payload: up to 7 bytes of text, NUL-terminated
};

// Binary operator codes, as the compiler's precedence thresholds rely on them.
enum RpnOperator : std::uint8_t {
  kOpMultiply = 4,
  kOpDivide = 5,
  kOpAdd = 6,
  kOpSubtract = 7,
  kOpLess = 8,
  kOpGreater = 9,
  kOpLessEqual = 10,
  kOpGreaterEqual = 11,
  kOpEqual = 12,
  kOpNotEqual = 13,
  kOpAnd = 14,
  kOpOr = 15,
};

inline constexpr std::size_t kRpnStringMax = 7;

struct RpnItem {
  std::uint8_t kind;
  union {
    std::uint8_t op;
    double value;
    std::int32_t ordinal;
    char text[8];
  };

  static RpnItem Operator(std::uint8_t code) {
    RpnItem it{};
    it.kind = kRpnOperator;
    it.op = code;
    return it;
  }
  static RpnItem Constant(double v) {
    RpnItem it{};
    it.kind = kRpnConstant;
    it.value = v;
    return it;
  }
  static RpnItem Ordinal(RpnItemKind kind, std::int32_t n) {
    RpnItem it{};
    it.kind = kind;
    it.ordinal = n;
    return it;
  }
  // Keeps at most 7 bytes of the text, always NUL-terminated.
  static RpnItem String(const char* s, std::size_t len) {
    RpnItem it{};
    it.kind = kRpnString;
    std::memset(it.text, 0, sizeof it.text);
    std::memcpy(it.text, s, len < kRpnStringMax ? len : kRpnStringMax);
    return it;
  }
};
