// The request functions of the information client: each checks the user's
// right and the local cache file, and when something is missing queues a
// request item on the process-wide request queue. Implements the market
// tables' IInfoRequests. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "market/IInfoRequests.h"
#include "market/STKPTR.h"
#include "net/RequestQueue.h"

class TNormalClnt;

// The blocking name-table and finance downloads of the start-up sequence,
// which the start-up code provides.
class StartupDownloads {
 public:
  virtual ~StartupDownloads() = default;
  virtual bool DownloadNameTable(int market) = 0;
  virtual bool DownloadFinance(int market) = 0;
};

class InfoRequestService : public IInfoRequests, public RequestQueueListener {
 public:
  // client: whose login time dates the information-mine files (none: login time 0).
  InfoRequestService(RequestQueue& queue, TNormalClnt* client = nullptr, StartupDownloads* startup = nullptr);
  ~InfoRequestService() override;
  InfoRequestService(const InfoRequestService&) = delete;
  InfoRequestService& operator=(const InfoRequestService&) = delete;

  // A history ask that met a pending request of the same bar file waits for
  // it, and is asked once that request is answered, refused or given up.
  void ItemsLeft(bool answered) override;
  // Gives up on requests that got no answer in time, so that what waits
  // behind them goes out even when nothing new is asked; the connection's
  // clock calls it.
  void RetireUnanswered();

  void RequestBars(int market, int index, int periodCode, int n, int moreHistory, std::uint32_t tag) override;
  void RequestTicks(int market, int index, std::uint32_t tag) override;
  void RequestTickDetail(int market, int index, std::uint32_t tag) override;
  void RequestRecentTicks(int market, int index, int count, std::uint32_t tag) override;
  void RequestTrendDay(int market, int index, std::uint32_t date, std::uint32_t tag) override;
  bool DownloadNameTable(int market) override;
  bool DownloadFinance(int market) override;

  void RequestWeights(int market, int index, std::uint32_t tag);
  void RequestBrokerQueue(int market, int index);
  // True when a request was queued.
  bool RequestInfoMineIndex(int market, int index, int itemKind, std::uint32_t tag);
  void RequestInfoMineText(int market, int index, int itemKind, const char* itemName, std::uint32_t value1,
                           std::uint32_t value2, std::uint32_t tag);
  void RequestNewsList(bool older, int newsType);
  void RequestNewsText(std::uint32_t flagWord, std::uint32_t newsId);
  void RequestNotesList(int exchange);
  void RequestNoteText(int exchange, const char name[16], int value);
  // Takes the key list (a MemAlloc block, or null). -1, with the list freed and
  // nothing queued, when the report column has no server column to sort by.
  int RequestRanking(std::uint32_t rankingValue, int column, int count, STKMS* keys, std::uint32_t tag, int mode);
  void RequestSystemMessages();
  void RequestInstantMessages(std::uint32_t value);
  void QueueChangePassword(const char newPassword[12]);
  void RequestCodeTable(int market, int start);
  void RequestShortCodeTable(int market);

 private:
  struct WaitingHistory {
    int market;
    char code[8];
    int fileType;
    int periodCode;
    int n;
    std::uint32_t tag;
  };

  RequestQueue& queue_;
  std::vector<WaitingHistory> waitingHistory_;
  bool askingWaiting_ = false;
  TNormalClnt* client_;
  StartupDownloads* startup_;
};
