/*
 * Fills, reads and releases the nodes of a linked overlay chain. SetInstrument looks up the name
 * record and derives the chart code through ChartCodeOf, GetBars reads the bars of the node's
 * first subscription, and ReleaseData walks the chain giving subscriptions back. Destroying a
 * chain does not unsubscribe, so ReleaseData has to run first.
 */
#include "kline/COverlappedStock.h"

#include <cctype>
#include <cstring>

#include "market/CDataAgent.h"
#include "market/TDataIO.h"

COverlappedStock::~COverlappedStock() {
  // A long chain is unlinked node by node so destruction never recurses deeply.
  std::unique_ptr<COverlappedStock> rest = std::move(Next);
  while (rest) rest = std::move(rest->Next);
}

void COverlappedStock::ReleaseData(HWND window) {
  for (COverlappedStock* node = this; node; node = node->Next.get()) {
    for (std::int32_t* agent : {&node->Agent, &node->Agent2}) {
      if (*agent != -1) CDataAgent::Unsubscribe(*agent, static_cast<std::intptr_t>(window), kSubscriberWindow);
      *agent = -1;
    }
  }
}

void COverlappedStock::GetBars(const KLineBar** bars, std::uint32_t* count) const {
  *bars = nullptr;
  *count = 0;
  const void* data = nullptr;
  int n = 0;
  // The outputs are already null and 0, so a failed or empty read never leaves the caller with
  // stale bars.
  if (Agent == -1 || !CDataAgent::GetData(Agent, &data, &n) || n <= 0) return;
  *bars = static_cast<const KLineBar*>(data);
  *count = static_cast<std::uint32_t>(n);
}

bool COverlappedStock::SetInstrument(STKPTR stock) {
  Stock = stock;
  Instrument = TDataIO::GetNameRecord(stock.Value());
  ChartCodeOf(stock, Code, sizeof Code);
  return Instrument != nullptr;
}

void ChartCodeOf(STKPTR stock, char* out, std::size_t size) {
  std::memset(out, 0, size);
  if (size == 0) return;
  const STKSHORTCODE* shortCode = TDataIO::GetShortCodeRecord(stock.Value());
  const STKNAME* name = TDataIO::GetNameRecord(stock.Value());
  const char* from = nullptr;
  std::size_t width = 0;
  if (shortCode && shortCode->code[0] != '\0') {
    from = shortCode->code;
    width = sizeof shortCode->code;
  } else if (name) {
    from = name->code;
    width = sizeof name->code;
  }
  // The width bound stops at the end of a code field that has no terminator; i + 1 < size keeps
  // the last byte zero, so an 8-byte buffer takes at most 7 characters.
  for (std::size_t i = 0; from && i < width && i + 1 < size && from[i] != '\0'; ++i)
    out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(from[i])));
}
