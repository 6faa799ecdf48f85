// The terminal's market tables made from a running test quote service: its own
// market record file and a name table per market from its instruments, then
// the market directory built over them. Shared by the tests that run the
// client against the service.
#pragma once

#include <fstream>
#include <vector>

#include "../market/MarketTestEnv.h"
#include "market/TDataIO.h"
#include "quoteserver/QuoteServer.h"

// False when the service has no market record or the directory cannot be built.
inline bool BuildTablesFromService(const quoteserver::QuoteServer& server, MarketTestEnv& env) {
  const auto* mkinfo = server.files().find("mkinfo.cfg");
  if (!mkinfo) return false;
  std::ofstream(env.cfg("mkinfo.cfg"), std::ios::binary)
      .write(reinterpret_cast<const char*>(mkinfo->data.data()), static_cast<std::streamsize>(mkinfo->data.size()));
  const auto& markets = server.market().markets();
  for (std::size_t m = 0; m < markets.size(); ++m) {
    std::vector<fixtures::NameDesc> names;
    for (const auto* inst : server.market().instrumentsOf(static_cast<int>(m)))
      names.push_back(
          {inst->market, inst->cls, inst->code, "N", inst->divisor, inst->volumeUnit, inst->decimals, inst->index});
    fixtures::WriteNameTable(env.data(markets[m].folder, "nametbl." + markets[m].ext), names);
  }
  return TDataIO::InitMarkets(true, 0) == 1;
}
