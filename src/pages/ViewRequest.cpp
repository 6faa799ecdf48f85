/*
 * Passes a view request through a window message whose pointer may address a bare record or a
 * whole request. SendViewRequest lists the address while it sends, and ReceivedViewRequest looks
 * it up to decide how much to copy.
 */
#include "pages/ViewRequest.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/windows/MessageQueue.h"

namespace {

// The requests being sent, innermost last (a handler may send another).
std::mutex g_vouchedMutex;
std::vector<const ViewRequest*> g_vouched;

bool IsVouched(const void* address) {
  std::lock_guard<std::mutex> lock(g_vouchedMutex);
  return std::find(g_vouched.begin(), g_vouched.end(), address) != g_vouched.end();
}

}  // namespace

LRESULT SendViewRequest(HWND window, UINT message, const ViewRequest& request) {
  {
    std::lock_guard<std::mutex> lock(g_vouchedMutex);
    g_vouched.push_back(&request);
  }
  struct Withdraw {
    const ViewRequest* request;
    ~Withdraw() {
      std::lock_guard<std::mutex> lock(g_vouchedMutex);
      const auto it = std::find(g_vouched.rbegin(), g_vouched.rend(), request);
      // A reverse iterator's base() is one element further on, so std::next is needed to erase the
      // entry that was found.
      if (it != g_vouched.rend()) g_vouched.erase(std::next(it).base());
    }
  } withdraw{&request};
  // The mutex must be free here: a handler that calls ReceivedViewRequest on this thread locks it
  // again and would deadlock.
  return SendMessage(window, message, 0, reinterpret_cast<LPARAM>(&request));
}

ViewRequest ReceivedViewRequest(LPARAM lParam) {
  const void* address = reinterpret_cast<const void*>(lParam);
  if (IsVouched(address)) return *static_cast<const ViewRequest*>(address);
  ViewRequest out;
  std::memcpy(&out.attr, address, sizeof out.attr);
  return out;
}
