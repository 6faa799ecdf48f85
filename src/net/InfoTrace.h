// Every step of the quote clients passes a fixed text here. The hook keeps no
// log; it is the one place to attach a debugger or a test recorder.
#pragma once

using InfoTraceHook = void (*)(const char* text);

void InfoTrace(const char* text);
// Null restores the silent default.
void SetInfoTraceHook(InfoTraceHook hook);
