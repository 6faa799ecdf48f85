// The reply handlers of the information connection: every plain reply body is
// written into the local cache (or the market tables' arrays), the main window
// is told, and the last packet of a message completes the oldest outstanding
// request. GUI thread only (socket notifications).
//
// Every market index, code and count in a reply is checked before it indexes a
// table or names a file: a reply can never write outside the data folder.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "net/InfoDispatcher.h"
#include "net/PacketHead.h"

class RequestQueue;
class InfoRequestService;
class TMarketData;

inline constexpr UINT UM_INFO_CLIENT_DEFERRED = 2625;
inline constexpr UINT UM_SERVER_NOTICE = 2533;
inline constexpr UINT UM_RANKING_READY = 2529;

// The views a few replies reach directly; the page container implements it.
class ReplyViews {
 public:
  virtual ~ReplyViews() = default;
  // Every exchange-notice view whose text pane is visible and shows this notice.
  virtual void ShowNoteText(const char* name) = 0;
  // The window of the view whose request tag is this one (searched from the
  // last view to the first); 0 when none.
  virtual HWND FindRankingView(std::uint32_t tag) = 0;
  // The quote list with this request tag repaints its quick-change cells.
  virtual void RepaintQuickChange(std::uint32_t tag) = 0;
};

class InfoReplies : public InfoDispatcher {
 public:
  // An information-mine text never starts further into its file than this.
  static constexpr std::uint32_t kMaxMineTextOffset = 16u << 20;
  // Nor does any of it end further in than this.
  static constexpr std::int64_t kMaxMineTextEnd = std::int64_t{32} << 20;

  InfoReplies(HWND mainWindow, RequestQueue& queue, InfoRequestService* requests = nullptr, ReplyViews* views = nullptr)
      : mainWindow_(mainWindow), queue_(queue), requests_(requests), views_(views) {}
  // Ranking answers no view has read are deleted (after a reconnection or at
  // the close every older answer is void anyway).
  ~InfoReplies() override;
  InfoReplies(const InfoReplies&) = delete;
  InfoReplies& operator=(const InfoReplies&) = delete;

  int DispatchInfo(TNormalClnt& client, const BYTE* body, int length) override;
  // The same with the header given (the client's current header in production).
  int Dispatch(TNormalClnt* client, const PKTHEAD& head, const BYTE* body, int length);

 private:
  struct Target;  // a security of a reply: market, code, table index
  bool FindTarget(int market, const BYTE* codeField, Target* out) const;
  void Post(UINT msg, WPARAM wParam, LPARAM lParam) const;
  int Percent() const;
  bool Last() const { return head_.index + 1 == head_.count; }
  bool First() const { return head_.index == 0; }

  void OnServerText(TNormalClnt* client, const BYTE* body, int length);
  void OnMinuteTrend(const BYTE* body, int length);
  void OnTicks(const BYTE* body, int length, bool recent);
  void OnBars(const BYTE* body, int length);
  void OnNews(const BYTE* body, int length);
  void OnNotices(const BYTE* body, int length);
  void OnAppendFile(const BYTE* body, int length, int type);
  void OnTrendDay(const BYTE* body, int length);
  void OnAdvice(const BYTE* body, int length);
  void OnShortCodes(const BYTE* body, int length);
  void OnMineIndex(const BYTE* body, int length);
  void OnMineText(const BYTE* body, int length);
  void OnCodeTable(const BYTE* body, int length);
  void OnRanking(const BYTE* body, int length);
  void OnBrokerQueue(const BYTE* body, int length);
  void OnMessages(const BYTE* body, int length, int type);
  void UpdateQuote(const Target& t, std::uint32_t price, float volume);
  // The newest headlines are all here: the flashes held back meanwhile may
  // come in again and the views are told.
  void EndHeadlineFetch();
  // Deletes the answer files of views that are gone; forgets those read.
  void DropUnreadAnswers();

  HWND mainWindow_;
  RequestQueue& queue_;
  InfoRequestService* requests_;
  ReplyViews* views_;
  PKTHEAD head_{};
  bool unmatched_ = false;  // the message answers no outstanding request
  // State carried from the first packet of a message to the later ones.
  std::int64_t newsId_ = -1;
  std::int64_t newestBefore_ = -1;  // the newest headline id before this message
  bool newerHeadlines_ = false;     // this message brought a headline newer than that
  std::string noteName_;
  bool noteActive_ = false;
  std::int64_t mineWritten_ = 0;
  bool mineRefused_ = false;
  // Ranking answer files handed to a view, with the view; the view deletes
  // its file once read.
  std::vector<std::pair<std::string, HWND>> handedAnswers_;
};
