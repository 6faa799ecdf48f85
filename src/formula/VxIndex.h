// One technical indicator: as a definition held by the indicator manager (name,
// texts, parameters, formula) and as a live instance in a chart pane (also its
// compiled variables, drawing statements and reference lines, the results of
// its last calculation and the chain of indicators overlaid behind it).
// Owns its texts, its lists, every expression in them and the chain behind
// `next`; copies are deep. GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "formula/VxIndexDraw.h"
#include "formula/VxIndexParam.h"
#include "formula/VxIndexVariable.h"
#include "platform/windows/WinTypes.h"

struct STKNAME;

// Pane kinds in the low two flag bits.
inline constexpr std::uint32_t kIndexPaneMask = 0x3;
inline constexpr std::uint32_t kIndexPaneSub = 0;      // "副图"
inline constexpr std::uint32_t kIndexPaneOverlay = 1;  // "主图叠加"
inline constexpr std::uint32_t kIndexPaneMain = 2;     // "主图"
// Further flag bits.
inline constexpr std::uint32_t kIndexProtected = 0x4;
inline constexpr std::uint32_t kIndexSystem = 0x8;
inline constexpr std::uint32_t kIndexRelativeOverlay = 0x10;
inline constexpr std::uint32_t kIndexLookAhead = 0x400;  // set by the compiler only

inline constexpr int kMaxIndexParams = 16;
inline constexpr int kMaxIndexRefLines = 16;
inline constexpr int kIndexNameSize = 16;
inline constexpr int kIndexPasswordSize = 32;
inline constexpr int kIndexDescriptionSize = 512;
inline constexpr int kIndexErrorSize = 64;
inline constexpr std::size_t kMinTextCapacity = 4096;
// Colour-scheme slots that lines without a formula colour take in turn.
inline constexpr int kFirstLineColourSlot = 3;
inline constexpr int kLastLineColourSlot = 10;

// An owned NUL-terminated text whose buffer holds at least kMinTextCapacity
// bytes and is reused while large enough.
class IndexText {
 public:
  // Copies text (null as empty); false when the buffer cannot grow, leaving the
  // pointer null.
  bool Assign(const char* text, std::size_t length);
  void Empty();  // clears the first byte; the buffer stays
  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  const char* c_str() const { return data_ ? data_.get() : ""; }
  std::size_t capacity() const { return capacity_; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
};

class CVxIndex {
 public:
  CVxIndex();
  virtual ~CVxIndex();
  CVxIndex(const CVxIndex&) = delete;
  CVxIndex& operator=(const CVxIndex&) = delete;

  // Empties texts, counts, flags and compiled parts; keeps the error fields and the chain.
  void Clear();
  // Copies the definition (no compiled parts); resets the error fields.
  void Assign(const CVxIndex& other);
  // Copies the definition and compiles its formula without the instrument check.
  // A formula that fails leaves this cleared with the error set.
  void CopyAndCompile(const CVxIndex& definition);
  // An empty or absent text leaves the stored usage as it was.
  void SetUsage(const char* text);
  void SetUsageFromEdit(HWND edit);

  void SetError(const char* text, std::int32_t position, std::int32_t length);
  void GetError(char* textOut, std::int32_t* positionOut, std::int32_t* lengthOut) const;

  bool AddParam(const CVxIndexParam& record);
  CVxIndexParam* GetParam(std::uint32_t i);
  void SetParam(std::uint32_t i, const CVxIndexParam& record);
  int FindParam(const char* name) const;
  int FindParam(const char* name, std::size_t length) const;

  bool AddRefLine(double value, std::int32_t decimals);
  CVxIndexRefLine* GetRefLine(std::int32_t i);

  // i = -1 gives currentVariable.
  CVxIndexVariable* GetVariable(std::int32_t i) const;
  int FindVariable(const char* name) const;
  int FindVariable(const char* name, std::size_t length) const;
  void AppendVariable(std::unique_ptr<CVxIndexVariable> v);
  void AppendDraw(std::unique_ptr<CVxIndexDraw> d);
  int VariableCount() const;
  int DrawCount() const;
  CVxIndexDraw* GetDraw(std::int32_t i) const;

  // True when any expression binds a cross-instrument reference to that
  // instrument (market and code index compared); withChain searches `next` too.
  bool ReferencesInstrument(DWORD instrument, bool withChain) const;
  // Gives plain output lines without a formula colour the scheme colours from
  // `slot` on, wrapping 10 -> 3; returns the next slot.
  int AssignDefaultColors(int slot);

  const char* Formula() const { return formula.c_str(); }
  const char* Usage() const { return usage.c_str(); }
  std::uint32_t PaneKind() const { return flags & kIndexPaneMask; }

  char name[kIndexNameSize] = {};
  char password[kIndexPasswordSize] = {};
  char description[kIndexDescriptionSize] = {};
  IndexText formula;  // upper-cased in place by the compiler
  IndexText usage;
  std::uint32_t flags = 0;
  CVxIndexParam params[kMaxIndexParams] = {};
  std::uint32_t paramCount = 0;
  CVxIndexRefLine refLines[kMaxIndexRefLines] = {};
  std::int32_t refLineCount = 0;
  std::unique_ptr<CVxIndexVariable> variables;
  CVxIndexVariable* currentVariable = nullptr;  // not owned
  std::unique_ptr<CVxIndexDraw> draws;
  char errorText[kIndexErrorSize] = {};
  std::int32_t errorPos = 0;
  std::int32_t errorLen = 0;
  const STKNAME* instrument = nullptr;  // not owned
  std::uint32_t barsComputed = 0;
  std::uint64_t calcEpoch = 0;  // renewed by each calculation from bar 0
  BYTE selected = 0;
  std::int32_t legendRect[4] = {};
  std::unique_ptr<CVxIndex> next;

  // Deletes the variables and drawing statements (compiling starts with it).
  void DeleteCompiledParts();
};

// Takes a reference line saved with a chart pane and does nothing: saved lines
// are not re-added over the formula's own.
int IgnoreSavedRefLine(CVxIndex* indicator, double value, std::int32_t decimals);
