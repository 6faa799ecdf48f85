// TInteSort: the ranking view, view kind 8192. Nine small tables in a 3 x 3
// grid rank one class block's instruments (gain, loss, five-minute moves,
// order imbalance, amplitude, volume ratio, amount); a chain of six ranking
// requests fills them, one answer leading to the next. The panes are drawn
// by the view into one shared off-screen picture; a cursor moves through
// them, and Enter opens a chart for the instrument under it.
// GUI thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "pages/ViewRequest.h"
#include "quotes/RankingPanes.h"
#include "quotes/TChildView.h"

struct RankingPaneState {
  std::vector<RankingItem> items;
  int cursor = -1;  // -1: none; 0: first data row
};

class TInteSort : public TChildView {
 public:
  explicit TInteSort(const ViewBuildArgs& args);
  ~TInteSort() override;

  int HandleCommand(int code, STKPTR instrument, int arg1, std::intptr_t arg2) override;
  using TChildView::HandleCommand;
  void Attach() override;
  void ApplyDisplaySettings() override;
  bool RankingSelection(STKPTR* out) const override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Requests the chain for the ranked block; false when nothing was asked.
  bool Refresh();
  // Applies an answer file of a ranking type; false when it was not used.
  bool ReadAnswer(const std::string& path, int type);
  void FormResize();
  void KeyDown(WPARAM key);
  void PaneClick(int pane, int y);
  // Paints the whole view into its picture and shows it.
  void PaintView();

  // ---- state (tests)
  int RankedBlock() const { return static_cast<int>(m_Attr.blocks[0]); }
  int MemberCount() const { return count_; }
  int FocusedPane() const { return focused_; }
  const RankingPaneState& Pane(int i) const { return panes_[static_cast<std::size_t>(i)]; }
  int RowsPerPane() const { return rowsPerPane_; }
  int RowHeight() const { return rowHeight_; }
  int FontSize() const { return fontSize_; }
  // A pixel of the shared picture as last painted (CLR_INVALID outside).
  COLORREF PixelAt(int x, int y) const;
  RECT PaneRect(int pane) const;
  // The class blocks of the two domestic stock markets the view ranks.
  static bool IsRankableBlock(int blockId);
  bool Failed() const { return list_ == nullptr || values_ == nullptr; }

 private:
  void FillList();
  void PaintPane(HDC dc, int pane, const RECT& r);
  void MoveFocus(int pane, int row);
  void OpenChart();

  STKPTR* list_ = nullptr;
  double* values_ = nullptr;
  int count_ = 0;
  int focused_ = 0;
  ViewRequest chartRequest_;
  std::array<RankingPaneState, kRankingPaneCount> panes_;
  HFONT font_ = nullptr;
  int rowsPerPane_ = 0;
  int rowHeight_ = 0;
  int nameWidth_ = 0;
  bool laidOut_ = false;
  int fontSize_ = 0;
  // The shared off-screen picture: grows only.
  HDC pictureDc_ = nullptr;
  HBITMAP picture_ = nullptr;
  HGDIOBJ pictureOld_ = nullptr;
  int pictureWidth_ = 0, pictureHeight_ = 0;
};
