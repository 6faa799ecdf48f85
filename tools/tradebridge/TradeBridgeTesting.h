// Entries of the stand-in broker library beyond the 37 of the interface, for
// tests and benchmarks: the buffer counters, a control channel and a wait for
// the library's thread. Fetched by name; the terminal never calls them.
#pragma once

#include <cstdint>

struct TradeBridgeCounters {
  std::int64_t allocated;  // event buffers made
  std::int64_t freed;      // given back through TraderDllFree
  std::int64_t badFrees;   // unknown pointers or second frees
  std::int64_t dropped;    // freed by the library because the post failed
  std::int64_t events;     // events posted
  std::int64_t reclaimed;  // posted, never given back, freed as the session ended
};

extern "C" {
// "TradeBridgeGetCounters"
using PFN_TradeBridgeGetCounters = void (*)(TradeBridgeCounters* out);
// "TradeBridgeCommand": a control line or an action (BridgeControl.h).
using PFN_TradeBridgeCommand = void (*)(const char* line);
// "TradeBridgeWaitIdle": returns once the library's thread has run every queued request.
using PFN_TradeBridgeWaitIdle = void (*)();
// "TradeBridgeTempFolder": the library's private folder of temporary files.
using PFN_TradeBridgeTempFolder = std::int32_t (*)(char* buffer, std::int32_t size);
}
