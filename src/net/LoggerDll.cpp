/*
 * Binds the trade logger library at run time and hands out its entry points as one table. A load
 * publishes the table only after the version check and all five lookups succeed, so a non-null
 * Open stands for a complete table and lets later loads return at once. Unloading empties the
 * table first, because its pointers lead into the module being freed.
 */
#include "net/LoggerDll.h"

#include "platform/files/Library.h"

namespace {

LoggerDllTable gLogger{};
HMODULE gModule = nullptr;

template <class Fn>
Fn entry(const char* name) {
  return reinterpret_cast<Fn>(GetProcAddress(gModule, name));
}

}  // namespace

const LoggerDllTable& LoggerDll() { return gLogger; }

int LoadLoggerDll() { return LoadLoggerDllFrom("vxlogger.dll"); }

int LoadLoggerDllFrom(const char* windowsName) {
  if (gLogger.Open != nullptr) return 1;
  if (gModule == nullptr) gModule = LoadLibraryA(windowsName);
  if (gModule == nullptr) return 0;
  const auto version = entry<PFN_LoggerGetDllVersion>("GetDllVersion");
  if (version == nullptr || version() != 1) {
    // Another version's entry points may take other arguments: never call them.
    UnloadLoggerDll();
    return 0;
  }
  LoggerDllTable table{entry<PFN_LoggerOpen>("Open"), entry<PFN_LoggerClose>("Close"),
                       entry<PFN_LoggerGetErrorMsg>("GetErrorMsg"), entry<PFN_LoggerLog>("Log"),
                       entry<PFN_LoggerLogs>("Logs")};
  if (!table.Open || !table.Close || !table.GetErrorMsg || !table.Log || !table.Logs) return 0;
  gLogger = table;
  return 1;
}

void UnloadLoggerDll() {
  gLogger = {};
  if (gModule != nullptr) FreeLibrary(gModule);
  gModule = nullptr;
}
