// Loading outside libraries by their Windows names: "TradeBridge.dll" is the
// file "libTradeBridge.so". A bare name is looked for in the program folder
// only (never on the library search path), a relative or absolute path keeps
// its folder with "\" turned into "/".
// Thread-safe.
#pragma once

#include <string>

#include "platform/windows/WinTypes.h"

struct LibraryModule;
using HMODULE = LibraryModule*;

namespace platform {

// "TradeBridge.dll" -> "libTradeBridge.so", "..\\x\\vxlogger.dll" -> "../x/libvxlogger.so".
std::string LinuxLibraryName(const std::string& windowsName);
// The folder of the running program, with a trailing "/".
std::string ProgramFolder();
// The last loader error text (empty when none), for logs.
std::string LastLibraryError();

}  // namespace platform

// Null when the file is missing or cannot be loaded.
HMODULE LoadLibraryA(const char* name);
// Null when the library has no such entry point.
void* GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);
