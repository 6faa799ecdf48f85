/*
 * Keeps an indicator's definition texts, parameters, reference lines and compiled statements, and
 * finds entries by position or name. Copying goes field by field after a Clear; the formula is
 * then either stored as it stands or handed to the compiler, which fills the variable and drawing
 * lists. Both lists are singly linked and owning, and a variable's place in its list is the
 * ordinal that compiled expressions use for it, so order matters. Names sit in fixed-size fields
 * and are compared ignoring case.
 */
#include "formula/VxIndex.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "formula/CVxIndexExpression.h"
#include "formula/EditText.h"
#include "formula/FormulaCompiler.h"
#include "formula/MarketLookup.h"
#include "platform/text/GbkText.h"

namespace {

// Bounded by the field size, so a name that fills its field without a NUL is not read past its
// end.
std::string_view FieldText(const char* field, std::size_t size) { return {field, strnlen(field, size)}; }

// A null expression references nothing; drawing statements have null conditions and unused
// argument slots.
bool ExpressionReferences(const CVxIndexExpression* expr, DWORD instrument) {
  return expr && expr->ReferencesInstrument(STKPTR::FromValue(instrument));
}

bool OwnReferences(const CVxIndex& index, DWORD instrument) {
  for (const CVxIndexVariable* v = index.variables.get(); v; v = v->next.get()) {
    if (ExpressionReferences(v->expression.get(), instrument)) return true;
  }
  for (const CVxIndexDraw* d = index.draws.get(); d; d = d->next.get()) {
    if (ExpressionReferences(d->condition.get(), instrument)) return true;
    for (const auto& arg : d->args) {
      if (ExpressionReferences(arg.get(), instrument)) return true;
    }
  }
  return false;
}

// Styles outside this list neither receive a scheme colour nor use up a slot, so they do not shift
// the colours of the lines after them.
bool UsesDefaultColour(const CVxIndexVariable& v) {
  if (!(v.flags & kVarOutput) || (v.flags & kVarColourGiven)) return false;
  switch (v.style) {
    case kStyleLine:
    case kStyleCircleDot:
    case kStyleStick:
    case kStylePointDot:
    case kStyleCrossDot:
    case kStyleSslInternal:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IndexText::Assign(const char* text, std::size_t length) {
  // One byte is added for the NUL: a 10-byte text gets the minimum of 4096 bytes, a 5000-byte text
  // gets 5001.
  std::size_t needed = std::max(kMinTextCapacity, length + 1);
  if (capacity_ < needed) {
    std::unique_ptr<char[]> grown(new (std::nothrow) char[needed]);
    if (!grown) {
      // The old text is dropped as well, so c_str() gives an empty text after a failure instead of
      // a stale one.
      data_.reset();
      capacity_ = 0;
      return false;
    }
    if (length) std::memcpy(grown.get(), text, length);  // text may live in the old buffer
    data_ = std::move(grown);
    capacity_ = needed;
  } else if (length) {
    // The source may be part of this same buffer, and memcpy does not allow overlap.
    std::memmove(data_.get(), text, length);
  }
  data_[length] = '\0';
  return true;
}

void IndexText::Empty() {
  if (data_) data_[0] = '\0';
}

CVxIndex::CVxIndex() = default;

CVxIndex::~CVxIndex() {
  // The chain goes first, one by one, so a long chain cannot exhaust the stack.
  std::unique_ptr<CVxIndex> tail = std::move(next);
  while (tail) tail = std::move(tail->next);
  Clear();
}

// currentVariable points into the list being deleted, so it is nulled with it; otherwise
// GetVariable(-1) would return a dangling pointer.
void CVxIndex::DeleteCompiledParts() {
  currentVariable = nullptr;
  variables.reset();
  draws.reset();
}

// The parameter and reference line records keep their old contents; zeroing the counts is what
// hides them from the accessors. calcEpoch is left as it was.
void CVxIndex::Clear() {
  std::memset(name, 0, sizeof name);
  std::memset(password, 0, sizeof password);
  std::memset(description, 0, sizeof description);
  formula.Empty();
  usage.Empty();
  flags = 0;
  paramCount = 0;
  refLineCount = 0;
  DeleteCompiledParts();
  instrument = nullptr;
  barsComputed = 0;
  selected = 0;
  std::fill(std::begin(legendRect), std::end(legendRect), 0);
}

namespace {
// Everything of a definition except its formula text.
void CopyDefinition(CVxIndex& to, const CVxIndex& from) {
  std::memcpy(to.name, from.name, sizeof to.name);
  std::memcpy(to.password, from.password, sizeof to.password);
  std::memcpy(to.description, from.description, sizeof to.description);
  to.flags = from.flags;
  std::memcpy(to.params, from.params, sizeof to.params);
  // The whole array is copied, whatever the count; the cap of 16 keeps later loops over the
  // parameters inside it.
  to.paramCount = std::min<std::uint32_t>(from.paramCount, kMaxIndexParams);
  const char* usage = from.Usage();
  to.usage.Assign(usage, std::strlen(usage));
}
}  // namespace

void CVxIndex::Assign(const CVxIndex& other) {
  // On self-assignment, Clear would wipe the texts before they could be copied.
  if (&other == this) return;
  Clear();
  SetError("", 0, 0);
  CopyDefinition(*this, other);
  const char* text = other.Formula();
  formula.Assign(text, std::strlen(text));
}

void CVxIndex::CopyAndCompile(const CVxIndex& definition) {
  std::string text = definition.Formula();  // the definition may be this very object
  // When the object recompiles itself, its name, parameters and usage must survive, so nothing is
  // cleared here. With an empty formula such a call changes nothing at all, not even the compiled
  // parts.
  if (&definition != this) {
    Clear();
    SetError("", 0, 0);
    CopyDefinition(*this, definition);
  }
  if (!text.empty()) CompileFormula(this, text.c_str(), true);
}

void CVxIndex::SetUsage(const char* text) {
  if (!text || text[0] == '\0') return;
  usage.Assign(text, std::strlen(text));
}

void CVxIndex::SetUsageFromEdit(HWND edit) { SetUsage(ReadEditText(edit).c_str()); }

void CVxIndex::SetError(const char* text, std::int32_t position, std::int32_t length) {
  platform::GbkCopyToField(text ? text : "", errorText, sizeof errorText);
  errorPos = position;
  errorLen = length;
}

// Each output may be null. The whole field is copied, so textOut needs room for kIndexErrorSize
// bytes, however short the message.
void CVxIndex::GetError(char* textOut, std::int32_t* positionOut, std::int32_t* lengthOut) const {
  if (textOut) std::memcpy(textOut, errorText, sizeof errorText);
  if (positionOut) *positionOut = errorPos;
  if (lengthOut) *lengthOut = errorLen;
}

bool CVxIndex::AddParam(const CVxIndexParam& record) {
  std::string_view newName = FieldText(record.name, sizeof record.name);
  if (paramCount >= kMaxIndexParams || FindParam(newName.data(), newName.size()) >= 0) return false;
  params[paramCount++] = record;
  return true;
}

CVxIndexParam* CVxIndex::GetParam(std::uint32_t i) { return i < paramCount ? &params[i] : nullptr; }

void CVxIndex::SetParam(std::uint32_t i, const CVxIndexParam& record) {
  if (i < paramCount) params[i] = record;
}

int CVxIndex::FindParam(const char* name) const { return FindParam(name, name ? std::strlen(name) : 0); }

int CVxIndex::FindParam(const char* name, std::size_t length) const {
  // The field keeps one byte for the NUL, so a longer name cannot match and is turned away before
  // the search.
  if (!name || length > sizeof params[0].name - 1) return -1;
  std::string_view wanted(name, length);
  for (std::uint32_t i = 0; i < paramCount && i < kMaxIndexParams; ++i) {
    if (platform::GbkEqualsNoCase(FieldText(params[i].name, sizeof params[i].name), wanted)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// A value already present counts as success and keeps its first decimals. This is tested before
// the limit, so repeating a value still returns true when all 16 places are taken; only a new
// value fails then.
bool CVxIndex::AddRefLine(double value, std::int32_t decimals) {
  for (std::int32_t i = 0; i < refLineCount; ++i) {
    if (refLines[i].value == value) return true;
  }
  if (refLineCount >= kMaxIndexRefLines) return false;
  refLines[refLineCount++] = CVxIndexRefLine{decimals, value};
  return true;
}

CVxIndexRefLine* CVxIndex::GetRefLine(std::int32_t i) { return i >= 0 && i < refLineCount ? &refLines[i] : nullptr; }

// Walks i links from the head. With three variables, i = 2 gives the last one and i = 3 runs off
// the end to null. Below -1 the loop does not run, and the final test on i turns the untouched
// head into null.
CVxIndexVariable* CVxIndex::GetVariable(std::int32_t i) const {
  if (i == -1) return currentVariable;
  CVxIndexVariable* v = variables.get();
  for (; v && i > 0; --i) v = v->next.get();
  return i == 0 ? v : nullptr;
}

int CVxIndex::FindVariable(const char* name) const { return FindVariable(name, name ? std::strlen(name) : 0); }

int CVxIndex::FindVariable(const char* name, std::size_t length) const {
  // An empty name is refused, so variables with an empty name field cannot be found. sizeof does
  // not evaluate its operand, so this works while the list is still empty.
  if (!name || length == 0 || length > sizeof variables->name - 1) return -1;
  std::string_view wanted(name, length);
  int ordinal = 0;
  for (const CVxIndexVariable* v = variables.get(); v; v = v->next.get(), ++ordinal) {
    if (platform::GbkEqualsNoCase(FieldText(v->name, sizeof v->name), wanted)) return ordinal;
  }
  return -1;
}

void CVxIndex::AppendVariable(std::unique_ptr<CVxIndexVariable> v) {
  // Walks the owning pointers rather than the nodes, so an empty list needs no special case. Each
  // append costs a full walk.
  std::unique_ptr<CVxIndexVariable>* slot = &variables;
  while (*slot) slot = &(*slot)->next;
  *slot = std::move(v);
}

void CVxIndex::AppendDraw(std::unique_ptr<CVxIndexDraw> d) {
  std::unique_ptr<CVxIndexDraw>* slot = &draws;
  while (*slot) slot = &(*slot)->next;
  *slot = std::move(d);
}

int CVxIndex::VariableCount() const {
  int n = 0;
  for (const CVxIndexVariable* v = variables.get(); v; v = v->next.get()) ++n;
  return n;
}

int CVxIndex::DrawCount() const {
  int n = 0;
  for (const CVxIndexDraw* d = draws.get(); d; d = d->next.get()) ++n;
  return n;
}

CVxIndexDraw* CVxIndex::GetDraw(std::int32_t i) const {
  CVxIndexDraw* d = i >= 0 ? draws.get() : nullptr;
  for (; d && i > 0; --i) d = d->next.get();
  return d;
}

// Stops at the first match. Without withChain the loop ends after this indicator.
bool CVxIndex::ReferencesInstrument(DWORD instrument, bool withChain) const {
  for (const CVxIndex* index = this; index; index = withChain ? index->next.get() : nullptr) {
    if (OwnReferences(*index, instrument)) return true;
  }
  return false;
}

// Starting from slot 9, three qualifying lines take 9, 10 and 3, and 4 is returned. Passing that
// result on to the next indicator continues the rotation.
int CVxIndex::AssignDefaultColors(int slot) {
  MarketLookup* lookup = GetMarketLookup();
  for (CVxIndexVariable* v = variables.get(); v; v = v->next.get()) {
    if (!UsesDefaultColour(*v)) continue;
    // Without a lookup the colour becomes 0, yet the slot still advances, so the returned value
    // does not depend on it.
    v->colour = lookup ? lookup->SchemeColour(slot) : 0;
    slot = slot >= kLastLineColourSlot ? kFirstLineColourSlot : slot + 1;
  }
  return slot;
}

int IgnoreSavedRefLine(CVxIndex*, double, std::int32_t) { return 0; }
