/*
 * Hands each trace text to one atomically replaceable hook, or drops it when null.
 */
#include "net/InfoTrace.h"

#include <atomic>

namespace {
std::atomic<InfoTraceHook> g_hook{nullptr};
}

void InfoTrace(const char* text) {
  if (InfoTraceHook hook = g_hook.load()) hook(text);
}

void SetInfoTraceHook(InfoTraceHook hook) { g_hook.store(hook); }
