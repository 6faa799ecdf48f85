#include "platform/files/SaveFailures.h"

#include <memory>
#include <mutex>

namespace platform {
namespace {

std::mutex gHandlerLock;
// Shared so that a report running while the handler is replaced keeps the one it took.
std::shared_ptr<SaveFailureHandler> gHandler;

}  // namespace

void SetSaveFailureHandler(SaveFailureHandler handler) {
  std::lock_guard<std::mutex> hold(gHandlerLock);
  gHandler = handler ? std::make_shared<SaveFailureHandler>(std::move(handler)) : nullptr;
}

void ReportSaveFailure(const std::string& path) {
  std::shared_ptr<SaveFailureHandler> handler;
  {
    std::lock_guard<std::mutex> hold(gHandlerLock);
    handler = gHandler;
  }
  if (handler) (*handler)(path);
}

}  // namespace platform
