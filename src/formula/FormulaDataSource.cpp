/*
 * Keeps one process-wide pointer, which each set overwrites without freeing the previous source.
 */
#include "formula/FormulaDataSource.h"

namespace {
FormulaDataSource* installedSource = nullptr;
}

FormulaDataSource* GetFormulaDataSource() { return installedSource; }

void SetFormulaDataSource(FormulaDataSource* source) { installedSource = source; }
