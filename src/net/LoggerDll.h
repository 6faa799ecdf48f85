// The trade event logger library (vxlogger.dll -> libvxlogger.so): its Linux
// interface, shared with the stand-in in tools/vxlogger, and the one loader
// the trading panel runs before it opens a trade log. GUI thread.
#pragma once

#include <cstdint>

extern "C" {
using PFN_LoggerGetDllVersion = std::int32_t (*)();
// mode 1: append to the file. 0 and the handle on success, else an error code.
using PFN_LoggerOpen = std::int32_t (*)(const char* path, std::int32_t mode, std::uint32_t* handle);
using PFN_LoggerClose = void (*)(std::uint32_t handle);
// The text of an error code (GBK); never null, owned by the library.
using PFN_LoggerGetErrorMsg = const char* (*)(std::int32_t code);
using PFN_LoggerLog = void (*)(std::uint32_t handle, std::int32_t code, const char* text, std::intptr_t, std::intptr_t);
// One event whose text is given in parts, joined by the library as they are.
using PFN_LoggerLogs = void (*)(std::uint32_t handle, std::int32_t code, const char* const* texts, std::int32_t count,
                                std::intptr_t, std::intptr_t);
}

struct LoggerDllTable {
  PFN_LoggerOpen Open;
  PFN_LoggerClose Close;
  PFN_LoggerGetErrorMsg GetErrorMsg;
  PFN_LoggerLog Log;
  PFN_LoggerLogs Logs;
};

// The table; all null unless the library is bound.
const LoggerDllTable& LoggerDll();
// Uses the library when already loaded, else loads "vxlogger.dll" from the
// program folder. GetDllVersion must say 1, otherwise the library is let go
// and the table stays empty. 1 when usable.
int LoadLoggerDll();
// The same from another path (tests).
int LoadLoggerDllFrom(const char* windowsName);
void UnloadLoggerDll();
