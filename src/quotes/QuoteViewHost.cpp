/*
 * Supplies the host behind the quote views: the registered one, or a static do-nothing object
 * while the pointer is null.
 */
#include "quotes/QuoteViewHost.h"

#include "net/LoginState.h"
#include "pages/ViewRequest.h"
#include "platform/files/FileApi.h"
#include "platform/windows/MessageQueue.h"

namespace {
QuoteViewHost* g_host = nullptr;
}

// Without the leading :: this would call itself without end.
bool QuoteViewHost::HasMarketRight(int market, int cls) { return ::HasMarketRight(market, cls); }

void QuoteViewHost::OpenView(const ViewRequest& request) {
  constexpr UINT kRealtimeEvent = 2026;  // wParam 0: open the request's view
  const HWND main = MainWindow();
  if (main != 0) SendViewRequest(main, kRealtimeEvent, request);
}

std::string QuoteViewHost::TempFolder() {
  const std::string folder = platform::GetTempFolder();
  // A path of 241 bytes or more is answered as unknown.
  return folder.size() > 240 ? std::string() : folder;
}

QuoteViewHost& QuoteHost() {
  static QuoteViewHost idle;
  return g_host != nullptr ? *g_host : idle;
}

void SetQuoteHost(QuoteViewHost* host) { g_host = host; }
