// What the market tables ask of the information client: downloads queued on
// the request queue and the start-up name-table downloads. The client
// implements it; tests install a recording stand-in. GUI thread only.
#pragma once

#include <cstdint>

class IInfoRequests {
 public:
  virtual ~IInfoRequests() = default;
  virtual void RequestTicks(int market, int index, std::uint32_t tag) = 0;
  virtual void RequestRecentTicks(int market, int index, int count, std::uint32_t tag) = 0;
  virtual void RequestTickDetail(int market, int index, std::uint32_t tag) = 0;
  virtual void RequestTrendDay(int market, int index, std::uint32_t date, std::uint32_t tag) = 0;
  virtual void RequestBars(int market, int codeIndex, int period, int n, int flag, std::uint32_t tag) = 0;
  // Blocking downloads at start-up; false on failure.
  virtual bool DownloadNameTable(int market) = 0;
  virtual bool DownloadFinance(int market) = 0;
};

// The process-wide information client, null while offline. Not owned here.
IInfoRequests* InfoClient();
void SetInfoClient(IInfoRequests* client);
