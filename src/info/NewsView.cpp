// The news view (kind 8195): the headlines of a type and branch, searched by
// title with a saved search history, an article opened from its headline,
// and the web page presentation fetched from the operator's news address.
#include "info/InfoViews.h"

#include <QEvent>
#include <QLineEdit>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "info/InfoViewsInternal.h"
#include "info/NewsDialogs.h"
#include "market/IInfoRequests.h"
#include "market/ProfileAccess.h"
#include "market/TNewsIndex.h"
#include "market/UtilSettings.h"
#include "net/InfoRequestService.h"
#include "net/LoginState.h"
#include "net/NetUtil.h"
#include "pages/PageHost.h"
#include "pages/TMultiViewMain.h"
#include "platform/files/FileApi.h"
#include "platform/menus/Menu.h"
#include "platform/painting/Gdi.h"
#include "platform/process/ProcessList.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WindowState.h"

namespace info {

// The order matters: BuildTabRows makes the panel that the search box and button sit in, and
// LayOutTabRows places both, so it runs after they exist. The tab rows are built for a web view
// too; StartWebPage then hides them, which is why it comes last.
TMsgForm::TMsgForm(const ViewBuildArgs& a) : InfoPaneView(a, VIEW_NEWS) {
  // The headline buffer is checked: without it the view lists nothing.
  buffer_.reset(new (std::nothrow) NEWSHEAD[kNewsKeptInFile]);
  BuildTabRows();
  ReloadNewsTypes();
  SearchBox = new controls::TXPComboBox(Panel2);
  SearchBox->setEditable(true);
  SearchBox->setMaxVisibleItems(5);
  SearchButton = new controls::TXPButton(Panel2);
  SearchButton->setText(QString::fromUtf8("查找"));
  QObject::connect(SearchButton, &QPushButton::clicked, SearchButton,
                   [this] { SearchClick(platform::GbkFromQString(SearchBox->currentText())); });
  QObject::connect(SearchBox->lineEdit(), &QLineEdit::returnPressed, SearchBox,
                   [this] { SearchClick(platform::GbkFromQString(SearchBox->currentText())); });
  SearchBox->installEventFilter(this);
  SearchBox->lineEdit()->installEventFilter(this);
  LoadSearchHistory();
  LayOutTabRows();
  Panel1->show();  // the form is up already: what is made in it stays hidden unless shown
  ApplyDisplaySettings();
  // A pane switched to a web page names its address; otherwise the
  // operator's web news, when configured, takes the pane.
  webAddress_.assign(m_Attr.webAddress, strnlen(m_Attr.webAddress, sizeof m_Attr.webAddress));
  const std::string setting = "..\\cfg\\Setting.ini";
  // WebNews counts as on when the key is missing, so in that case a filled URL alone brings up the
  // web page. With OEM "abc" the address gets "/Index/abcIndex.html" added; without OEM the URL is
  // used as it stands.
  if (webAddress_.empty() && mkt::ProfileInt(setting, "News", "WebNews", 1) == 1) {
    webAddress_ = mkt::ProfileString(setting, "News", "URL", "", 255);
    const std::string oem = mkt::ProfileString(setting, "News", "OEM", "", 31);
    if (!webAddress_.empty() && !oem.empty()) webAddress_ += "/Index/" + oem + "Index.html";
  }
  if (!webAddress_.empty()) StartWebPage();
}

// A view destroyed while its search box or web page has the focus may see no FocusOut, and the
// pause it set would outlive it.
TMsgForm::~TMsgForm() { PauseKeyFilter(false); }

// The pause flag is shared by the program, while pausedKeys_ records whether this view set it.
// Repeated calls change nothing, and a view that holds no pause does not clear the flag for
// another.
void TMsgForm::PauseKeyFilter(bool on) {
  if (on == pausedKeys_) return;
  pausedKeys_ = on;
  platform::KeyFilterPause() = on ? 1 : 0;
}

bool TMsgForm::eventFilter(QObject* watched, QEvent* event) {
  // Typing into the web page's fields: the hot keys stay out while it has the focus.
  if (WebNewsBrowser != nullptr && watched == WebNewsBrowser) {
    if (event->type() == QEvent::FocusIn) PauseKeyFilter(true);
    if (event->type() == QEvent::FocusOut) PauseKeyFilter(false);
  }
  if (SearchBox != nullptr && (watched == SearchBox || watched == SearchBox->lineEdit())) {
    switch (event->type()) {
      case QEvent::FocusIn:
        PauseKeyFilter(true);
        break;
      case QEvent::FocusOut:
        PauseKeyFilter(false);
        break;
      // A press is handled as well as FocusIn because SearchClick drops the pause itself: if the
      // box still has the focus then, clicking it again brings no new FocusIn.
      case QEvent::MouseButtonPress:
        PauseKeyFilter(true);
        Activate();
        break;
      default:
        break;
    }
  }
  return InfoPaneView::eventFilter(watched, event);
}

namespace {
// Where a fetched page of a view waits for the view: one file a fetch, so a
// fetch still running never writes over, or loses, another's page.
std::string WebPageFile(HWND view, std::uint32_t fetch) {
  // The name is built twice, by FetchWebPage for the thread and by WndProc from the message's
  // lParam, so it may depend only on what both know: the process, the view's handle and the fetch
  // number.
  return platform::GetTempFolder() + "kalo_web" + std::to_string(platform::CurrentProcessId()) + "_" +
         std::to_string(reinterpret_cast<std::uintptr_t>(view)) + "_" + std::to_string(fetch) + ".htm";
}
}  // namespace

void TMsgForm::StartWebPage() {
  Panel1->hide();
  WebNewsBrowser = new QTextBrowser(this);
  // With this off the browser does not load a clicked link itself; it still emits anchorClicked,
  // and FollowWebLink decides where the link goes.
  WebNewsBrowser->setOpenLinks(false);
  WebNewsBrowser->setContextMenuPolicy(Qt::CustomContextMenu);
  WebNewsBrowser->installEventFilter(this);
  QObject::connect(WebNewsBrowser, &QTextBrowser::anchorClicked, WebNewsBrowser, [this](const QUrl& url) {
    Activate();
    FollowWebLink(url.toString().toStdString());
  });
  QObject::connect(WebNewsBrowser, &QWidget::customContextMenuRequested, WebNewsBrowser,
                   [this](const QPoint& at) { WebMenuAt(at.x(), at.y()); });
  RECT rc{};
  GetClientRect(Handle(), &rc);
  WebNewsBrowser->setGeometry(0, 0, rc.right, rc.bottom);
  WebNewsBrowser->show();
  FetchWebPage();
}

void TMsgForm::FetchWebPage() {
  WebNewsBrowser->setPlainText(QString::fromUtf8("正在获取新闻，请稍候..."));
  // Only plain http pages are fetched (the program's own HTTP client);
  // the fetch runs off the GUI thread and posts the file back.
  std::string rest = webAddress_;
  const std::string scheme = "http://";
  if (rest.compare(0, scheme.size(), scheme) != 0) {
    WebNewsBrowser->setPlainText(QString::fromUtf8("无法显示该地址的页面：") + platform::QStringFromGbk(webAddress_));
    return;
  }
  rest.erase(0, scheme.size());
  // The host ends at the first slash and the path goes without it: "host/a/b.html" gives "host"
  // and "a/b.html". With no slash, substr takes the whole rest as the host and the path is empty.
  const std::size_t slash = rest.find('/');
  const std::string host = rest.substr(0, slash);
  const std::string path = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  const HWND self = Handle();
  // Each fetch that starts gets a new number, so WndProc can tell the answer to the latest one
  // from a late answer to an earlier one.
  const std::uint32_t fetch = ++webFetch_;
  const std::string file = WebPageFile(self, fetch);
  // The thread works on copies and a window handle, not on this, because the view may be gone
  // before the fetch ends. Widgets are left to WndProc, which runs when the message reaches the
  // GUI thread.
  std::thread([host, path, file, self, fetch] {
    const int ok = net::HttpGetToFile(host, path, file);
    // A view closed meanwhile never takes the page: its file goes here.
    if (!::PostMessage(self, kWebPageFetched, static_cast<WPARAM>(ok), static_cast<LPARAM>(fetch)))
      platform::DeleteFilePath(file);
  }).detach();
}

// A relative link is resolved against the page shown: "a/1.html" on "/Index/x.html" becomes
// "/Index/a/1.html" on the same host. A link that gives no valid address is passed on as it was
// clicked.
void TMsgForm::FollowWebLink(const std::string& link) {
  // A plain http page opens in the pane, as a browser follows a link, and
  // 后退 comes back to this one; any other address goes by the link rule.
  const QUrl target = QUrl(QString::fromStdString(webAddress_)).resolved(QUrl(QString::fromStdString(link)));
  if (target.scheme() != "http") {
    ClickLink(Handle(), target.isValid() ? target.toString().toStdString() : link);
    return;
  }
  // The history changes only once the link is known to stay in the pane. The pages ahead belonged
  // to the path being left, so a new link drops them.
  webBack_.push_back(webAddress_);
  webForward_.clear();
  webAddress_ = target.toString().toStdString();
  FetchWebPage();
}

// Back and forward are one move: the page shown goes on one list, the last of
// the other is shown.
void TMsgForm::StepWeb(std::vector<std::string>& from, std::vector<std::string>& to) {
  if (WebNewsBrowser == nullptr || from.empty()) return;
  // With A and B on the back list and C shown, a step back shows B, leaves A on the back list and
  // puts C on the forward list. The current address must be stored before it is overwritten.
  to.push_back(webAddress_);
  webAddress_ = from.back();
  from.pop_back();
  FetchWebPage();
}

void TMsgForm::WebBack() { StepWeb(webBack_, webForward_); }

void TMsgForm::WebForward() { StepWeb(webForward_, webBack_); }

void TMsgForm::WebMenuAt(int x, int y) {
  // The numbers start at 1 because TrackPopupMenu returns 0 when the menu closes without a choice.
  enum : UINT { kBack = 1, kForward };
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING | (webBack_.empty() ? MF_GRAYED : 0), kBack, platform::GBK("后退").c_str());
  AppendMenuA(menu, MF_STRING | (webForward_.empty() ? MF_GRAYED : 0), kForward, platform::GBK("前进").c_str());
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  // The browser fills the pane from 0,0, so its coordinates are taken as the pane's.
  POINT at{x, y};
  ClientToScreen(Handle(), &at);
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, Handle(), nullptr));
  DestroyMenu(menu);
  if (chosen == kBack) WebBack();
  if (chosen == kForward) WebForward();
}

void TMsgForm::ShowWebPage(const std::string& file) {
  if (WebNewsBrowser == nullptr) return;
  const std::string bytes = ReadWholeFile(file);
  // Pages name their own character set; GBK when they say so or say nothing
  // that decodes as UTF-8.
  const QByteArray raw = QByteArray::fromStdString(bytes);
  // Bytes that are not valid UTF-8 turn into replacement characters here, which is the sign to
  // decode again as GBK. The declared character set is looked for in the first 2048 bytes only,
  // lowered so that its case does not matter.
  QString html = QString::fromUtf8(raw);
  const QByteArray lower = raw.left(2048).toLower();
  if (lower.contains("charset=gb") || html.contains(QChar::ReplacementCharacter))
    html = platform::QStringFromGbk(bytes);
  WebNewsBrowser->setHtml(html);
}

// types supplies the branches and tabs the strip's titles. Both come from the same file and must
// be read again together, or a tab could name a type whose branches are out of date.
void TMsgForm::ReloadNewsTypes() {
  types = LoadNewsTypes("..\\CFG\\NewsType.INI");
  FillSearchTabs();
}

// Panel1 holds everything else, so hiding it for a web page hides both strips and the search box
// at once. Panel3 carries the type strip, and Panel2 the search box and button that the
// constructor adds.
void TMsgForm::BuildTabRows() {
  Panel1 = new controls::TOwnerDrawPanel(this);
  Panel3 = new controls::TOwnerDrawPanel(Panel1);
  SearchPageTab = new controls::TVXPageTab(Panel3);
  Panel4 = new controls::TOwnerDrawPanel(Panel3);
  BranchPageTab = new controls::TVXPageTab(Panel1);
  Panel2 = new controls::TOwnerDrawPanel(Panel1);
  SearchPageTab->setObjectName("SearchPageTab");
  BranchPageTab->setObjectName("BranchPageTab");
  QFont plain = SearchPageTab->Font();
  plain.setBold(false);
  SearchPageTab->SetFont(&plain);
  for (controls::TVXPageTab* strip : {SearchPageTab, BranchPageTab}) {
    strip->OnTitleChange = [this, strip](controls::TObject*, int index) { TitlePicked(strip, index); };
  }
  SearchPageTab->OnPopupMenu = [this](controls::TObject*, int x, int y) { SearchTabMenu(x, y); };
  SearchPageTab->OnShortCut = [this](controls::TObject*, WPARAM key) {
    // The letter of the Ctrl+A named in SearchTabMenu's entry; both ways lead to the same dialog.
    if (key != 'A') return false;
    SelectNewsTypes();
    return true;
  };
  // A press beside the strips activates the view as one on the list does.
  for (controls::TOwnerDrawPanel* panel : {Panel1, Panel2, Panel3, Panel4}) {
    panel->OnLButtonDown = [this](controls::TObject*, int, int) { Activate(); };
  }
}

// At a width of 800 the branch strip takes 0 to 588 and the search panel the remaining 212 pixels,
// room for the 150 wide box, a gap of 4 and the 54 wide button. In a pane 100 wide the max calls
// keep widths from going negative: the search panel starts at 0 and the branch strip has no width.
void TMsgForm::LayOutTabRows() {
  RECT rc{};
  GetClientRect(Handle(), &rc);
  const int width = static_cast<int>(rc.right);
  constexpr int kRow = 24, kSearchWidth = 212, kGap = 4;
  Panel1->setGeometry(0, 0, width, HeaderHeight());
  Panel3->setGeometry(0, 0, width, kRow);
  SearchPageTab->setGeometry(0, 0, std::max(0, width - kGap), kRow);
  Panel4->setGeometry(std::max(0, width - kGap), 0, kGap, kRow);
  const int searchLeft = std::max(0, width - kSearchWidth);
  // With a header of 49 and rows of 24 the branch strip starts at 25, one pixel below the type
  // strip.
  BranchPageTab->setGeometry(0, HeaderHeight() - kRow, searchLeft, kRow);
  Panel2->setGeometry(searchLeft, kRow, width - searchLeft, HeaderHeight() - kRow);
  SearchBox->setGeometry(0, 3, 150, 20);
  SearchButton->setGeometry(154, 3, 54, 20);
}

// Needs the panels and strips, so the constructor calls it only after BuildTabRows.
void TMsgForm::ApplyDisplaySettings() {
  for (controls::TOwnerDrawPanel* panel : {Panel1, Panel2, Panel3, Panel4}) panel->SetColor(Colour(27));
  // Scheme colour keys: background, active title, active text, arrows, titles, text.
  struct StripColours {
    int back, activeButton, activeText, arrows, buttons, text;
  };
  const auto colour = [](controls::TVXPageTab* strip, const StripColours& c) {
    strip->SetColor(Colour(c.back));
    strip->SetActiveButtonColor(Colour(c.activeButton));
    strip->SetActiveFontColor(Colour(c.activeText));
    strip->SetArrowColor(Colour(c.arrows));
    strip->SetButtonColor(Colour(c.buttons));
    strip->SetFontColor(Colour(c.text));
  };
  colour(SearchPageTab, {27, 57, 58, 57, 58, 57});
  // The branch titles sit flat on the background; only their text shows.
  colour(BranchPageTab, {27, 27, 59, 60, 27, 60});
  BranchPageTab->SetBorderColor(Colour(27));
  InfoPaneView::ApplyDisplaySettings();
}

void TMsgForm::FillSearchTabs() {
  tabs = NewsSearchTabs("..\\CFG\\NewsType.INI");
  QStringList titles;
  // The titles keep the order of tabs, so the index the strip reports is the one ChooseType looks
  // up in tabs.
  for (const SearchTab& t : tabs) titles << platform::QStringFromGbk(t.name);
  SearchPageTab->SetTitles(&titles);
}

void TMsgForm::SetBranchTabs() {
  QStringList titles{QString::fromUtf8(" 全部 ")};
  if (const NewsTypeInfo* t = types.Find(static_cast<int>(newsType_))) {
    for (const NewsBranch& b : t->branches) {
      // The loop stops at an empty title instead of skipping it, so that title n stays branches[n
      // - 1], as FillNewsList expects. Title 0 stands for the whole type.
      if (b.title.empty()) break;
      titles << platform::QStringFromGbk(b.title);
    }
  }
  BranchPageTab->SetTitles(&titles);
}

void TMsgForm::TitlePicked(controls::TVXPageTab* strip, int index) {
  // The list takes the keys again, not the strip that was clicked.
  Activate();
  SetFocus(Handle());
  if (strip == SearchPageTab)
    ChooseType(index);
  else
    ChooseBranch(index);
}

void TMsgForm::SearchTabMenu(int x, int y) {
  Activate();
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, platform::GBK("新闻类型(&T)\tCtrl+A").c_str());
  POINT at{x, y};
  ClientToScreen(SearchPageTab->Handle(), &at);
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, Handle(), nullptr));
  DestroyMenu(menu);
  if (chosen == 1) SelectNewsTypes();
}

void TMsgForm::SelectNewsTypes() {
  // Hot keys stay quiet while the dialog is open.
  PageHost* host = m_pPage != nullptr ? m_pPage->Host() : nullptr;
  if (host != nullptr) host->SetModalFlag(true);
  const bool changed = ChooseNewsTypes(Handle(), "..\\CFG\\NewsType.INI");
  if (host != nullptr) host->SetModalFlag(false);
  if (!changed) return;
  ReloadNewsTypes();
  // The new choice may no longer hold the type that was shown, so the view starts again at the
  // first tab.
  ChooseType(0);
}

void TMsgForm::LoadSearchHistory() {
  const std::string file = UserFile("SETTING.INI");
  // Entries 0 to 4 are stored as NewsSearch1 to NewsSearch5; a missing key gives "", an unused
  // entry.
  for (std::size_t i = 0; i < history.size(); ++i)
    history[i] = mkt::ProfileString(file, "MRU", "NewsSearch" + std::to_string(i + 1), "", 63);
  FillSearchBox();
}

void TMsgForm::SaveSearchHistory() const {
  const std::string file = UserFile("SETTING.INI");
  for (std::size_t i = 0; i < history.size(); ++i)
    mkt::WriteProfileString(file, "MRU", "NewsSearch" + std::to_string(i + 1), history[i].substr(0, 63));
}

// Only the button and Enter lead to SearchClick, so filling the box and setting its first entry
// starts no search.
void TMsgForm::FillSearchBox() {
  if (SearchBox == nullptr) return;
  SearchBox->clear();
  for (const std::string& s : history)
    if (!s.empty()) SearchBox->addItem(platform::QStringFromGbk(s));
  if (SearchBox->count() > 0) SearchBox->setCurrentIndex(0);
}

// The view goes back to the list before the text is looked at, so an empty text does that much and
// leaves the history and the search in force alone.
void TMsgForm::SearchClick(const std::string& text) {
  Activate();
  ShowList();
  if (text.empty()) return;
  PauseKeyFilter(false);
  // An equal entry moves to the top; otherwise the oldest one drops out.
  auto at = std::find(history.begin(), history.end(), text);
  if (at == history.end()) at = history.end() - 1;
  // The entries before the found place move down one, over it. From A B C D E, searching C gives C
  // A B D E, and a new F gives F A B C D.
  std::move_backward(history.begin(), at, at + 1);
  history[0] = text;
  SaveSearchHistory();
  FillSearchBox();
  Search(text);
}

// The constructor has already decided between web page and list; a web view has no list to fill.
void TMsgForm::Attach() {
  if (WebNewsBrowser == nullptr) ChooseType(0);
}

namespace {
// Shows a title active without reporting it as the user's pick.
void ShowActive(controls::TVXPageTab* strip, int index) {
  // The handler is taken off for the call and put back after it, so that ChooseType cannot be
  // entered again through TitlePicked.
  controls::TTitleChangeEvent keep = std::exchange(strip->OnTitleChange, nullptr);
  strip->SetActiveTabItem(index);
  strip->OnTitleChange = std::move(keep);
}
}  // namespace

// An index outside tabs counts as 0, and with no tabs at all the type is 0. newsType_ must be set
// before SetBranchTabs, which finds the branches by it; ChooseBranch(0) then clears the search and
// fills the list.
void TMsgForm::ChooseType(int tab) {
  if (tab < 0 || tab >= static_cast<int>(tabs.size())) tab = 0;
  ShowActive(SearchPageTab, tab);
  newsType_ = tabs.empty() ? 0 : tabs[static_cast<std::size_t>(tab)].type;
  SetBranchTabs();
  ChooseBranch(0);
}

// A branch and a title search are not combined: choosing a branch clears the search, and Search
// goes back to branch 0.
void TMsgForm::ChooseBranch(int branch) {
  branch_ = branch;
  search_.clear();
  FillNewsList();
}

namespace {
// Carries both filters through the untyped pointer BuildNewsLines hands to KeepRecord. A null
// branch means the whole type, an empty search any title.
struct KeepArgs {
  const NewsBranch* branch;
  const std::string* search;
};
// A record has to pass the news right, the branch and the search in turn. The right is checked
// only when there is an information client and the type is 1 to 128. One keyword in the title is
// enough for a branch, so a branch without keywords keeps nothing.
bool KeepRecord(const NEWSHEAD& r, const void* p) {
  const auto* k = static_cast<const KeepArgs*>(p);
  // The length is bounded by the field, so a title that fills it without an ending zero is still
  // read correctly.
  const std::string title(r.title, strnlen(r.title, sizeof r.title));
  if (InfoClient() != nullptr && r.Type() >= 1 && r.Type() <= 128 && !HasNewsRight(static_cast<int>(r.Type())))
    return false;
  if (k->branch != nullptr) {
    bool any = false;
    for (const std::string& kw : k->branch->keywords) any = any || title.find(kw) != std::string::npos;
    if (!any) return false;
  }
  return k->search->empty() || title.find(*k->search) != std::string::npos;
}
}  // namespace

void TMsgForm::FillNewsList() {
  textShown = false;
  lines.clear();
  selected = topLine = 0;
  // While a request is pending the list holds just this notice. OpenLine returns early during that
  // time, so the line's value of -2 cannot start a second request.
  if (NewsIndex().requestPending) {
    lines.push_back({platform::GBK("◇ 正在补全新闻，请稍候..."), -2});
    Repaint();
    return;
  }
  if (!buffer_) {
    Repaint();
    return;
  }
  const int n = NewsIndex().GetLatest(newsType_, buffer_.get(), kNewsKeptInFile);
  const NewsTypeInfo* t = types.Find(static_cast<int>(newsType_));
  const NewsBranch* b = nullptr;
  if (t != nullptr && branch_ >= 1 && branch_ <= static_cast<int>(t->branches.size())) {
    // Branch 1 is element 0. Branch 0, or a number beyond the type's branches, leaves b null and
    // lists the whole type.
    b = &t->branches[static_cast<std::size_t>(branch_ - 1)];
  }
  KeepArgs k{b, &search_};
  BuildNewsLines(buffer_.get(), n, search_.empty(), &lines, KeepRecord, &k);
  Repaint();
}

void TMsgForm::Search(const std::string& text) {
  if (text.empty()) return;
  branch_ = 0;
  search_ = text.substr(0, 127);
  FillNewsList();
}

// Two values mark lines that are not headlines: -3 does nothing, and -2 asks for more headlines of
// the type while the index holds at most 4999. Other values are taken as news ids.
void TMsgForm::OpenLine(int line) {
  if (NewsIndex().requestPending || line < 0 || line >= static_cast<int>(lines.size())) return;
  const int32_t value = lines[static_cast<std::size_t>(line)].value;
  if (value == -3) return;
  if (value == -2) {
    if (NewsIndex().Count() <= 4999) {
      if (InfoRequestService* r = Requests()) r->RequestNewsList(true, static_cast<int>(newsType_));
    }
    return;
  }
  std::string& text = lines[static_cast<std::size_t>(line)].text;
  const std::string star = platform::GBK("★");
  // The star is two bytes in GBK and replaces the first two bytes of the line, so the rest of the
  // title keeps its place; a line already starred is left as it is.
  if (text.compare(0, 2, star) != 0) text.replace(0, 2, star);
  NEWSHEAD record{};
  if (!NewsIndex().MarkRead(static_cast<uint32_t>(value), &record)) {
    ShowText(platform::GBK("无此项资料"));
    return;
  }
  char file[16];
  // Id 1234 gives "00001234.txt". The largest id has ten digits, so 14 characters and the ending
  // zero still fit into 16 bytes.
  std::snprintf(file, sizeof file, "%08u.txt", static_cast<unsigned>(value));
  articleName_ = file;
  const std::string path = Settings().dataRoot + "data\\info\\" + articleName_;
  // A text not on disk is asked for, and ShowArticle runs without waiting, with the empty text
  // ReadWholeFile gives. Call with kShowArticle later reads the same file name again.
  if (!platform::FileExists(path)) {
    if (InfoRequestService* r = Requests()) r->RequestNewsText(record.flags, record.id);
  }
  ShowArticle();
}

void TMsgForm::ShowArticle() {
  if (articleName_.empty()) return;
  ShowText(ReadWholeFile(Settings().dataRoot + "data\\info\\" + articleName_));
}

LRESULT TMsgForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == UM_SHOW_NEWS_ITEM) {
    ShowNewsItem(static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
    return 0;
  }
  // Panel1 is null until BuildTabRows has run. Unlike the view's own two messages, WM_SIZE also
  // goes on to the base class.
  if (msg == WM_SIZE && Panel1 != nullptr) LayOutTabRows();
  if (msg == WM_SIZE && WebNewsBrowser != nullptr) {
    RECT rc{};
    GetClientRect(Handle(), &rc);
    WebNewsBrowser->setGeometry(0, 0, rc.right, rc.bottom);
  }
  if (msg == kWebPageFetched) {
    const auto fetch = static_cast<std::uint32_t>(lParam);
    const std::string file = WebPageFile(Handle(), fetch);
    // Only the page asked for last is shown; an earlier one is dropped.
    if (fetch == webFetch_) {
      if (wParam != 0)
        ShowWebPage(file);
      else if (WebNewsBrowser != nullptr)
        WebNewsBrowser->setPlainText(QString::fromUtf8("无法获取新闻页面。"));
    }
    // Reached whether the page was shown, dropped or not fetched: once the message is posted the
    // thread no longer removes the file.
    platform::DeleteFilePath(file);
    return 0;
  }
  return InfoPaneView::WndProc(msg, wParam, lParam);
}

// Goes by way of the list: choosing the tab fills it without branch or search, then the id is
// looked up in it. A type without a tab falls back to tab 0, and an id not in the list leaves the
// list shown with nothing opened.
void TMsgForm::ShowNewsItem(uint32_t type, uint32_t id) {
  if (NewsIndex().requestPending) return;
  int tab = 0;
  for (std::size_t i = 1; i < tabs.size(); ++i) {
    if (tabs[i].type == type) {
      tab = static_cast<int>(i);
      break;
    }
  }
  ChooseType(tab);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].value == static_cast<int32_t>(id)) {
      selected = static_cast<int>(i);
      OpenLine(selected);
      return;
    }
  }
}

void TMsgForm::InsertHeadline(const std::string& line, uint32_t id) {
  // The new line is not compared with the search text, so it stays out of a list narrowed by a
  // search.
  if (textShown || !search_.empty()) return;
  lines.insert(lines.begin(), NewsLine{line, static_cast<int32_t>(id)});
  Repaint();
}

int TMsgForm::HandleCommand(int code, STKPTR, int arg1, std::intptr_t) {
  if (code == 8 && arg1 == 0 && textShown) {
    // One page down, but not past the last full page: with 50 rows and 20 visible, a step from 25
    // stops at 30 instead of 45. A text shorter than the pane stays at 0.
    textTop = std::min(textTop + VisibleRows(), std::max(0, TextRowCount() - VisibleRows()));
    Repaint();
  } else if (code == 15) {
    Zoom(arg1);
  }
  return 0;
}

void TMsgForm::Call(ViewCall call, std::int64_t) {
  if (call == ViewCall::kRefreshNewsList) {
    // FillNewsList resets the selection, so it is kept here by row number, not by news id; if the
    // new list is too short for it, the first line is selected.
    const int keep = selected;
    FillNewsList();
    selected = keep >= 0 && keep < static_cast<int>(lines.size()) ? keep : 0;
  } else if (call == ViewCall::kShowArticle) {
    ShowArticle();
  }
}

void TMsgForm::RunHandler(ViewHandler handler) {
  if (handler == ViewHandler::kNewsBack) ShowList();
}

}  // namespace info
