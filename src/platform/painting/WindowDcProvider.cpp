/*
 * Keeps the installed provider as a bare atomic pointer; installing one neither takes ownership
 * nor deletes the one before.
 */
#include "platform/painting/WindowDcProvider.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<WindowDcProvider*> gProvider{nullptr};
}

void SetWindowDcProvider(WindowDcProvider* provider) { gProvider.store(provider); }
WindowDcProvider* CurrentWindowDcProvider() { return gProvider.load(); }

}  // namespace platform
