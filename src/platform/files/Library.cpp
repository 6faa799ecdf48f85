/*
 * Offers the Windows library calls on top of dlopen, dlsym and dlclose. LoadLibraryA turns the
 * Windows name into a Linux file name, settles its folder and opens it; the handle then goes back
 * unchanged to GetProcAddress and FreeLibrary. The image library is the exception: it gets a
 * marker handle that each of the three calls must recognise before the loader sees it. Failed
 * loads and look-ups leave their text in one string shared by all threads under a mutex.
 */
#include "platform/files/Library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <mutex>

#include "platform/files/FileApi.h"
#include "platform/painting/Gdi.h"

namespace platform {
namespace {

std::mutex gErrorMu;
std::string gLastError;

// dlerror() gives an error out once and then forgets it, so the text is copied right after the
// failing call.
void keepError() {
  const char* text = dlerror();
  std::lock_guard lock(gErrorMu);
  gLastError = text ? text : "";
}

bool endsWithDll(const std::string& name) {
  // Without this check size() - 4 would wrap around for short names.
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".dll";
}

// The Windows image library's blits are our own painting functions, so its
// name loads no file: the module is this marker and its entry points are ours.
LibraryModule* const kImagingModule = reinterpret_cast<LibraryModule*>(&gLastError);

bool isImagingLibrary(const char* name) {
  std::string base = ToPosixSeparators(name);
  // With no slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  base = base.substr(base.rfind('/') + 1);
  for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return base == "msimg32.dll" || base == "msimg32";
}

}  // namespace

// The "lib" prefix is added only when absent, and that test is case-sensitive: "libfoo.dll"
// becomes "libfoo.so", while "LibFoo.dll" becomes "libLibFoo.so".
std::string LinuxLibraryName(const std::string& windowsName) {
  const std::string path = ToPosixSeparators(windowsName);
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (endsWithDll(base)) base.resize(base.size() - 4);
  if (base.rfind("lib", 0) != 0) base = "lib" + base;
  return folder + base + ".so";
}

std::string ProgramFolder() {
  char buffer[4096];
  // readlink writes no terminating zero, so the string below is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "./";
  std::string path(buffer, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

std::string LastLibraryError() {
  std::lock_guard lock(gErrorMu);
  return gLastError;
}

}  // namespace platform

HMODULE LoadLibraryA(const char* name) {
  if (name == nullptr || *name == 0) return nullptr;
  if (platform::isImagingLibrary(name)) return platform::kImagingModule;
  std::string file = platform::LinuxLibraryName(name);
  // A bare name gets the program folder in front; a slash in the name is what stops dlopen from
  // searching the library path.
  file = file.find('/') == std::string::npos ? platform::ProgramFolder() + file : platform::ResolvePath(file);
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) platform::keepError();
  return static_cast<HMODULE>(handle);
}

void* GetProcAddress(HMODULE module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  // The marker is the address of a string, not a loader handle, so it must not reach dlsym, nor
  // dlclose in FreeLibrary.
  if (module == platform::kImagingModule) return platform::BuiltInImagingProc(name);
  void* entry = dlsym(module, name);
  if (entry == nullptr) platform::keepError();
  return entry;
}

BOOL FreeLibrary(HMODULE module) {
  if (module == platform::kImagingModule) return TRUE;
  return module != nullptr && dlclose(module) == 0 ? TRUE : FALSE;
}
