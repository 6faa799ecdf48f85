// The information views of the page: the F10 text view (kind 8196), the
// news view (8195) and the exchange notice view (8197). Each paints itself:
// a header, then either a list of lines or a text, stepped with the keys.
// The shared pane in InfoPane.cpp, its text layout and selection in
// InfoPaneText.cpp; the views in F10View.cpp, NewsView.cpp, NoticeView.cpp.
#pragma once

#include <QTextBrowser>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/OwnerDrawPanel.h"
#include "controls/VXPageTab.h"
#include "controls/XPButton.h"
#include "controls/XPComboBox.h"
#include "info/InfoRules.h"
#include "pages/TMultiViewChild.h"
#include "pages/ViewHistory.h"

class InfoRequestService;

namespace info {

// The list-or-text pane the three views share.
class InfoPaneView : public TMultiViewChild {
 public:
  explicit InfoPaneView(const ViewBuildArgs& a, int16_t kind);
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Print() override;

  // What the pane shows (GBK lines).
  std::vector<NewsLine> lines;
  int selected = 0;
  int topLine = 0;
  bool textShown = false;
  std::vector<std::string> textLines;
  int textTop = 0;

  void ShowText(const std::string& text);
  // Empties the text (the pane shows nothing until the next ShowText).
  void ClearText();
  void ShowList();
  // A shown row of the text: a line, or the part of one that fits the pane's
  // width (bytes [begin, end) of textLines[line]), as a rich edit wraps it.
  struct TextRow {
    int line;
    std::size_t begin, end;
  };
  // The text's rows at a width (pixels) in the font selected into dc.
  std::vector<TextRow> WrapRows(HDC dc, int width) const;
  // The rows the pane shows the text in.
  int TextRowCount();
  // The client y of the top of a shown text row (0 = the first visible one).
  int TextLineTop(int row) const { return HeaderHeight() + 4 + row * RowHeight(); }
  // Font zoom (code 15): one step up (direction above 0, below step 10) or
  // down (below 0, above step 0); text and rows grow with the font.
  void Zoom(int direction);
  // Renders the view into an image of its client size (tests, screenshots).
  void PaintTo(HDC dc);
  // What Print prints: the text shown, or the list from its first visible
  // line (then only as much as fits on the first page).
  std::vector<std::string> PrintedLines(bool* firstPageOnly) const;
  // A place in the text: a line and a byte offset in it (never inside a
  // GBK character).
  struct TextPlace {
    int line = 0;
    std::size_t offset = 0;
    bool operator<(const TextPlace& o) const { return line != o.line ? line < o.line : offset < o.offset; }
    bool operator==(const TextPlace& o) const { return line == o.line && offset == o.offset; }
  };
  // The text the mouse selected (GBK, lines joined by CR LF); empty for none.
  std::string SelectedText() const;
  // The selection to the clipboard; without one, the whole text.
  void CopyText();
  // Writes the text's lines (each cut to 1023 bytes) with CR LF; ".txt" is
  // added to a name without one. False when the file cannot be made.
  bool SaveTextAs(std::string path) const;
  // Asks for the file, then SaveTextAs.
  void SaveAs();
  // The pane's menu at a client point: back, copy, save as, print.
  void PopupMenuAt(int x, int y);

 protected:
  virtual int HeaderHeight() const { return 0; }
  virtual void PaintHeader(HDC /*dc*/, int /*width*/) {}
  virtual bool HeaderClick(int /*x*/, int /*y*/) { return false; }
  virtual void OpenLine(int /*line*/) {}
  virtual bool Key(int /*vk*/) { return false; }
  // The text stands in for a list it goes back to (Esc, Enter, a quick
  // second press); a text of its own keeps those for the text.
  virtual bool TextHasList() const { return true; }
  int FontHeight() const { return 14 + zoomStep_; }
  int RowHeight() const { return FontHeight() + 6; }
  int VisibleRows() const;
  void Repaint();

 private:
  void OnKey(int vk);
  // The place of the text under a client point (the nearest one in the
  // shown rows); false outside the text.
  bool PlaceAt(int x, int y, TextPlace* place);
  // Selects the word under a client point of the text.
  void SelectWordAt(int x, int y);
  void PaintSelection(HDC dc, const TextRow& row, int rowIndex, int right);
  // The selection: from anchor to caret, in either order; none when equal.
  TextPlace selAnchor_, selCaret_;
  bool selecting_ = false;
  // The address under a client point of the shown text, as a click opens it.
  std::optional<std::string> AddressAt(int x, int y);
  // The client x range of the part of an address drawn in a row (the text's
  // font selected); empty when none of it is there.
  static std::pair<int, int> Extent(HDC dc, const std::string& line, const TextRow& row, const TextAddress& a);
  int TextWidth() const;
  // The text's rows in the body font selected into dc: wrapped once for a
  // width, a zoom step and a text, not at every paint.
  const std::vector<TextRow>& Rows(HDC dc);
  // A resize or a zoom that leaves fewer rows keeps the last ones in view.
  void ClampScroll();
  DWORD lastTextPress_ = 0;
  int zoomStep_ = 0;
  struct WrapCache {
    int width = -1;
    int zoom = -1;
    unsigned text = 0;
    std::vector<TextRow> rows;
  } wrap_;
  unsigned textVersion_ = 1;  // changes with every new text
};

// Opens a clicked address in the browser by the link rule; shows the rule's
// message box when it cannot.
void ClickLink(HWND owner, const std::string& address);
// The information client's requests, null when there is none.
InfoRequestService* Requests();
// An instrument's information-mine file of an item kind ("idx" or "txt");
// "" without a name record or market.
std::string InfoFile(const STKPTR& s, int kind, const char* ext);

class TTextForm : public InfoPaneView {
 public:
  explicit TTextForm(const ViewBuildArgs& a);
  int HandleCommand(int code, STKPTR instrument, int arg1, std::intptr_t arg2) override;
  void Attach() override;
  void Call(ViewCall call, std::int64_t arg) override;

  void ReadIndex();
  void LoadItemText(bool request);
  bool RequestIndex();
  int Entries() const;
  std::string EntryTitle(int i) const;
  unsigned char index[4096] = {};
  int selectedItem = 0;

 protected:
  int HeaderHeight() const override;
  void PaintHeader(HDC dc, int width) override;
  bool HeaderClick(int x, int y) override;
  bool Key(int vk) override;
  bool TextHasList() const override { return false; }

 private:
  // The instrument a step goes to: the browse list's neighbour (its position
  // into *position), else the view's block's, else the market's.
  STKPTR Neighbour(bool forward, int* position) const;
  void Step(bool forward);
  void Reload();
};

// To a news view: open the headline of a type (wParam) and id (lParam).
inline constexpr UINT UM_SHOW_NEWS_ITEM = 1025;
// A news view's web page was fetched (wParam 1) or not (0): its own message.
inline constexpr UINT kWebPageFetched = 0x0400 + 0x71;

class TMsgForm : public InfoPaneView {
 public:
  explicit TMsgForm(const ViewBuildArgs& a);
  ~TMsgForm() override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  int HandleCommand(int code, STKPTR instrument, int arg1, std::intptr_t arg2) override;
  void Attach() override;
  void Call(ViewCall call, std::int64_t arg) override;
  uint32_t NewsFilter() const override { return newsType_; }
  std::string ArticleFile() const override { return textShown ? articleName_ : std::string(); }
  void InsertHeadline(const std::string& line, uint32_t id) override;
  void RunHandler(ViewHandler handler) override;
  void ApplyDisplaySettings() override;

  void FillNewsList();
  void ShowArticle();
  // A search tab (type) chosen: its branches on the branch strip, branch 0
  // chosen. The strip shows the tab active.
  void ChooseType(int tab);
  void ChooseBranch(int branch);
  void ShowNewsItem(uint32_t type, uint32_t id);
  void Search(const std::string& text);
  // 查找 (also Enter in the search box): the text (GBK) goes to the top of
  // the search history, which is saved, and the list shows the titles that
  // hold it.
  void SearchClick(const std::string& text);
  void LoadSearchHistory();
  void SaveSearchHistory() const;
  // 新闻类型(&T): the type dialog; on a change the filter is saved for the
  // user and the types and tabs are read again.
  void SelectNewsTypes();
  // Reads the types and the search tabs again.
  void ReloadNewsTypes();
  std::vector<SearchTab> tabs;
  NewsTypeConfig types;
  // The tab rows above the list: the types (whose menu offers the type
  // dialog) on top, the chosen type's branches below beside the search box.
  controls::TOwnerDrawPanel* Panel1 = nullptr;
  controls::TOwnerDrawPanel* Panel3 = nullptr;
  controls::TOwnerDrawPanel* Panel4 = nullptr;
  controls::TOwnerDrawPanel* Panel2 = nullptr;
  controls::TVXPageTab* SearchPageTab = nullptr;
  controls::TVXPageTab* BranchPageTab = nullptr;
  // Most recent first; "" unused.
  std::array<std::string, 5> history;
  controls::TXPComboBox* SearchBox = nullptr;
  controls::TXPButton* SearchButton = nullptr;
  // The web page presentation (null for a list view): Qt's rich-text HTML
  // view over the whole pane, filled from an http page fetched in the
  // background.
  QTextBrowser* WebNewsBrowser = nullptr;
  const std::string& WebAddress() const { return webAddress_; }
  // Shows a fetched page (a file) in the web view.
  void ShowWebPage(const std::string& file);
  // A link clicked in the web page: an http page opens in the pane.
  void FollowWebLink(const std::string& link);
  // 后退 and 前进 of the web page's menu: the pages the pane showed before
  // and after the current one.
  void WebBack();
  void WebForward();
  void StepWeb(std::vector<std::string>& from, std::vector<std::string>& to);
  void WebMenuAt(int x, int y);
  // The search box pauses the main window's key filter while it has the
  // focus (and on a click), so the trader's keys stay in the box.
  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  int HeaderHeight() const override { return 49; }
  void OpenLine(int line) override;

 private:
  void BuildTabRows();
  void LayOutTabRows();
  void FillSearchTabs();
  void SetBranchTabs();
  // A title the user picked on a strip.
  void TitlePicked(controls::TVXPageTab* strip, int index);
  void SearchTabMenu(int x, int y);
  void FillSearchBox();
  void StartWebPage();
  void FetchWebPage();  // the page at webAddress_ into the web view
  std::vector<std::string> webBack_, webForward_;
  std::uint32_t webFetch_ = 0;  // the last page fetch asked for
  void PauseKeyFilter(bool on);
  bool pausedKeys_ = false;  // this view set the key filter's pause flag
  std::string webAddress_;
  // Per view: two news views never share their choice.
  uint32_t newsType_ = 0;
  int branch_ = 0;
  std::string search_;
  std::string articleName_;
  std::unique_ptr<NEWSHEAD[]> buffer_;
};

class TZQNote : public InfoPaneView {
 public:
  explicit TZQNote(const ViewBuildArgs& a);
  int HandleCommand(int code, STKPTR instrument, int arg1, std::intptr_t arg2) override;
  void Attach() override;
  void Call(ViewCall call, std::int64_t arg) override;
  uint32_t ExchangeNumber() const override { return exchange_; }

  void LoadNoteList(int exchange);
  void ShowNote(int record);
  // The notice text file name shown ("" none): a text that arrives reloads it.
  std::string PendingName() const { return pending_; }
  void ChooseExchange(int exchange);

 protected:
  int HeaderHeight() const override { return 23; }
  void PaintHeader(HDC dc, int width) override;
  bool HeaderClick(int x, int y) override;
  void OpenLine(int line) override;

 private:
  uint32_t exchange_ = 0;
  std::vector<unsigned char> records_;
  std::string pending_;
};

}  // namespace info
