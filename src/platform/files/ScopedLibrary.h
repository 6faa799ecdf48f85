// Owns one loaded library: freed on destruction. Entry points fetched from it
// must not be called after it is gone. Thread-safe as LoadLibraryA is.
#pragma once

#include <utility>

#include "platform/files/Library.h"

namespace platform {

class ScopedLibrary {
 public:
  ScopedLibrary() = default;
  explicit ScopedLibrary(const char* windowsName) : module_(LoadLibraryA(windowsName)) {}
  ~ScopedLibrary() { Reset(); }
  ScopedLibrary(ScopedLibrary&& other) noexcept : module_(std::exchange(other.module_, nullptr)) {}
  ScopedLibrary& operator=(ScopedLibrary&& other) noexcept {
    if (this != &other) {
      Reset();
      module_ = std::exchange(other.module_, nullptr);
    }
    return *this;
  }

  bool Loaded() const { return module_ != nullptr; }
  HMODULE Get() const { return module_; }
  // The entry point as a function pointer of the caller's type; null when missing.
  template <class Fn>
  Fn Entry(const char* name) const {
    return reinterpret_cast<Fn>(GetProcAddress(module_, name));
  }
  void Reset() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
  }

 private:
  HMODULE module_ = nullptr;
};

}  // namespace platform
