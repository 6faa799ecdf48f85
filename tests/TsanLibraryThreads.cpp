// Linked into every test program of the ThreadSanitizer build (KALO_TSAN).
//
// Qt and PulseAudio run worker threads of their own (Qt's sound loader, its
// HTTP thread and image thread pool, the sound server's main loop) and hand
// their objects to and from the GUI thread under their own locks. Those
// libraries are not built with the sanitizer: Qt's mutexes are futexes and
// its reference counts plain atomics, so the sanitizer never sees the hand
// over and reports the library's own allocations and copies as races, with
// stacks that end in unnamed library frames no suppression line can name.
//
// A race report is dropped here only when one of its two accesses was made
// by library code (the first frame past the sanitizer's and the C and C++
// runtimes') on a thread that library code started. Every access our code makes on a thread our code
// started is checked as before, so a race between two of our threads, or
// between our thread and the GUI thread, is always reported.
#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

extern "C" {
int __tsan_get_report_data(void* report, const char** description, int* count, int* stack_count, int* mop_count,
                           int* loc_count, int* mutex_count, int* thread_count, int* unique_tid_count,
                           void** sleep_trace, unsigned long trace_size);
int __tsan_get_report_mop(void* report, unsigned long idx, int* tid, void** addr, int* size, int* write, int* atomic,
                          void** trace, unsigned long trace_size);
int __tsan_get_report_thread(void* report, unsigned long idx, int* tid, std::uint64_t* os_id, int* running,
                             const char** name, int* parent_tid, void** trace, unsigned long trace_size);
}

namespace __tsan {
struct ReportDesc;
bool OnReport(const ReportDesc* rep, bool suppressed);
}  // namespace __tsan

namespace {

constexpr unsigned long kFrames = 64;

// Found once at start-up: the report hook runs inside the sanitizer and
// allocates nothing.
struct Modules {
  char folder[4096] = {};  // the program folder, with its trailing slash
  std::size_t folderLength = 0;
  const void* program = nullptr;    // the test program
  const void* sanitizer = nullptr;  // the sanitizer's runtime

  Modules() {
    const ssize_t n = readlink("/proc/self/exe", folder, sizeof folder - 1);
    if (n > 0) {
      folder[n] = 0;
      if (char* slash = std::strrchr(folder, '/')) {
        slash[1] = 0;
        folderLength = std::strlen(folder);
      }
    }
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&kFrames), &info) != 0) program = info.dli_fbase;
    if (dladdr(reinterpret_cast<const void*>(&__tsan_get_report_mop), &info) != 0) sanitizer = info.dli_fbase;
  }
};
const Modules modules;

// The sanitizer and the C and C++ runtimes act for whoever called them
// (std::thread starts our threads, std::string copies our strings).
bool IsRuntime(const Dl_info& info) {
  if (info.dli_fbase == modules.sanitizer) return true;
  const char* slash = std::strrchr(info.dli_fname, '/');
  const char* name = slash != nullptr ? slash + 1 : info.dli_fname;
  for (const char* runtime : {"libstdc++.so", "libc.so", "libm.so", "libgcc_s.so"})
    if (std::strncmp(name, runtime, std::strlen(runtime)) == 0) return true;
  return false;
}

// The test program, and the libraries this build made beside it (all built
// with the sanitizer).
bool IsOurs(const Dl_info& info) {
  if (info.dli_fbase == modules.program) return true;
  const char* file = info.dli_fname;
  return modules.folderLength != 0 && std::strncmp(file, modules.folder, modules.folderLength) == 0 &&
         std::strchr(file + modules.folderLength, '/') == nullptr;
}

// Whether the code that made the access (or started the thread) lies in a
// library this build did not make. Runtime frames are passed over; an
// unknown frame counts as ours.
bool ByLibraryCode(void* const* trace, unsigned long frames) {
  for (unsigned long i = 0; i < frames && trace[i] != nullptr; ++i) {
    Dl_info info{};
    // A trace holds return addresses: look up the call itself.
    const auto pc = static_cast<const char*>(trace[i]) - 1;
    if (dladdr(pc, &info) == 0 || info.dli_fname == nullptr) return false;
    if (IsRuntime(info)) continue;
    return !IsOurs(info);
  }
  return false;
}

bool StartedByLibrary(void* report, int threadCount, int tid) {
  for (int i = 0; i < threadCount; ++i) {
    int id = -1, running = 0, parent = -1;
    std::uint64_t os = 0;
    const char* name = nullptr;
    void* trace[kFrames] = {};
    if (__tsan_get_report_thread(report, i, &id, &os, &running, &name, &parent, trace, kFrames) == 0) continue;
    if (id == tid) return id != 0 && ByLibraryCode(trace, kFrames);
  }
  return false;
}

}  // namespace

bool __tsan::OnReport(const ReportDesc* rep, bool suppressed) {
  if (suppressed) return true;
  void* report = const_cast<ReportDesc*>(rep);
  const char* description = nullptr;
  int count = 0, stacks = 0, mops = 0, locs = 0, mutexes = 0, threads = 0, tids = 0;
  void* sleep[1] = {};
  if (__tsan_get_report_data(report, &description, &count, &stacks, &mops, &locs, &mutexes, &threads, &tids, sleep,
                             1) == 0)
    return false;
  if (description == nullptr || std::strcmp(description, "data-race") != 0) return false;
  for (int i = 0; i < mops; ++i) {
    int tid = -1, size = 0, write = 0, atomic = 0;
    void* addr = nullptr;
    void* trace[kFrames] = {};
    if (__tsan_get_report_mop(report, i, &tid, &addr, &size, &write, &atomic, trace, kFrames) == 0) continue;
    if (ByLibraryCode(trace, kFrames) && StartedByLibrary(report, threads, tid)) return true;
  }
  return false;
}
