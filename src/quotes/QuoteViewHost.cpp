#include "quotes/QuoteViewHost.h"

#include "net/LoginState.h"
#include "platform/files/FileApi.h"

namespace {
QuoteViewHost* g_host = nullptr;
}

bool QuoteViewHost::HasMarketRight(int market, int cls) { return ::HasMarketRight(market, cls); }

std::string QuoteViewHost::TempFolder() {
  const std::string folder = platform::GetTempFolder();
  return folder.size() > 240 ? std::string() : folder;
}

QuoteViewHost& QuoteHost() {
  static QuoteViewHost idle;
  return g_host != nullptr ? *g_host : idle;
}

void SetQuoteHost(QuoteViewHost* host) { g_host = host; }
