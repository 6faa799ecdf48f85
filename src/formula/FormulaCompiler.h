// The formula compiler: turns an indicator's formula text (GBK bytes) into its
// compiled form (variables, drawing statements, reference lines, each
// expression as reverse-Polish items). The first error is kept on the
// indicator with its text, byte position and length. GUI thread only; the
// formula text is untrusted input (imported files, the editor).
#pragma once

#include "platform/windows/WinTypes.h"

class CVxIndex;

// Compiles `text` into `indicator`. skipInstrumentCheck false checks the codes
// of cross-instrument references against the market tables (the editor does).
// On failure the indicator is cleared, keeping only the error fields.
bool CompileFormula(CVxIndex* indicator, const char* text, bool skipInstrumentCheck);
// The same, reading the text from an edit window.
bool CompileFormulaFromEdit(CVxIndex* indicator, HWND edit, bool skipInstrumentCheck);
