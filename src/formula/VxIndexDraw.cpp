/*
 * Releases what a drawing statement owns, in particular the GDI object through a process-wide
 * deleter, and stores an icon number in the text field.
 */
#include "formula/VxIndexDraw.h"

#include <cstring>

#include "formula/CVxIndexExpression.h"
#include "formula/FormulaMemory.h"

namespace {
DrawObjectDeleter g_deleteObject = nullptr;
}

void SetDrawObjectDeleter(DrawObjectDeleter deleter) { g_deleteObject = deleter; }

CVxIndexDraw::CVxIndexDraw() = default;

CVxIndexDraw::~CVxIndexDraw() {
  if (gdiObject && g_deleteObject) g_deleteObject(gdiObject);
  FormulaMemFree(conditionBits);
  for (double* values : argValues) FormulaMemFree(values);
  // Unlinked one by one, so a formula of many statements cannot exhaust the stack.
  std::unique_ptr<CVxIndexDraw> tail = std::move(next);
  while (tail) tail = std::move(tail->next);
}

// The bytes are copied because a char array need not be aligned for a 32-bit read. The number
// occupies text, so a statement holds one or the other.
std::int32_t CVxIndexDraw::IconNumber() const {
  std::int32_t number;
  std::memcpy(&number, text, sizeof number);
  return number;
}

void CVxIndexDraw::SetIconNumber(std::int32_t number) { std::memcpy(text, &number, sizeof number); }
