/*
 * Reads the tail of an instrument's index file, lists its fixed-size entries newest first and
 * swaps the list for the text of the opened one. Entries stay in a single buffer in file order,
 * oldest first, so rows and entries mirror each other and are converted by count_ - 1 - row.
 * Opening a row reads its text from a second file and asks the request service when that yields
 * nothing; a later refresh rereads the file without asking again. One static pointer owns the
 * window, which survives closing and is destroyed by CloseInfoMineWindow.
 */
#include "info/InfoMine.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "controls/ControlHandle.h"
#include "controls/XPEdit.h"
#include "info/InfoRules.h"
#include "info/InfoViews.h"
#include "info/ServerMessages.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "net/InfoRequestService.h"
#include "net/LoginState.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/text/GbkQt.h"

namespace info {

namespace {

// The static is built on the first call and torn down at program exit. A widget must go while the
// QApplication still exists, so CloseInfoMineWindow has to empty this before then.
std::unique_ptr<TInfoLinkDlg>& Window() {
  static std::unique_ptr<TInfoLinkDlg> window;
  return window;
}

// The entry is packed: its numbers sit at odd offsets such as 3 and 155, so they are copied out
// bytewise instead of read through a misaligned pointer.
std::int32_t Field32(const unsigned char* entry, int at) {
  std::int32_t v;
  std::memcpy(&v, entry + at, 4);
  return v;
}

// A COLORREF keeps red in the lowest byte, so 0x000000FF becomes QColor(255, 0, 0).
QColor Colour(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

std::uint32_t ReadInfoMineEntries(const std::string& indexFile, std::vector<unsigned char>* entries) {
  if (indexFile.empty()) return 0;
  const platform::FileHandle f =
      platform::OpenFile(indexFile, platform::kFileRead, platform::OpenDisposition::kOpenExisting);
  if (f == platform::kNoFile) return 0;
  const std::int64_t size = platform::FileSize(f);
  // The division drops a partly written last entry: 51300 bytes give 200 whole entries.
  const std::int64_t n = size > 0 ? size / kInfoMineEntry : 0;
  std::uint32_t count = 0;
  if (n > 0) {
    const std::int64_t kept = std::min<std::int64_t>(n, kInfoMineKept);
    // The buffer gets its full size once, whatever the file holds, and is reused by later reads.
    // Only the first `count` entries are meaningful afterwards.
    if (entries->empty()) entries->resize(static_cast<std::size_t>(kInfoMineKept) * kInfoMineEntry);
    const auto bytes = static_cast<std::size_t>(kept) * kInfoMineEntry;
    // Skips the older entries: with 200 in the file and 128 kept, reading starts at 72 * 256 =
    // 18432. A failed read leaves count at 0, the same result as an empty file.
    if (platform::ReadAt(f, static_cast<std::uint64_t>((n - kept) * kInfoMineEntry), entries->data(), bytes))
      count = static_cast<std::uint32_t>(kept);
  }
  platform::CloseFileHandle(f);
  return count;
}

std::string InfoMineLine(const unsigned char* entry, int itemKind) {
  const std::int32_t date = Field32(entry, 3), time = Field32(entry, 7);
  const std::int32_t offset = Field32(entry, 155), length = Field32(entry, 159);
  // The length is bounded because the title need not be terminated within its 63 bytes.
  const std::string title(reinterpret_cast<const char*>(entry + 11),
                          strnlen(reinterpret_cast<const char*>(entry + 11), 63));
  // The length is in bytes and a GBK Chinese character takes two, so 300 bytes show as 150. A
  // negative offset shows as 0.
  const int characters = offset < 0 ? 0 : length / 2;
  char head[64];
  // Both numbers are packed decimals: date 20240315 prints as 2024.03.15, time 93005 as 09:30:05.
  if (itemKind == 2) {
    std::snprintf(head, sizeof head, "%u.%02u.%02u ", static_cast<unsigned>(date) / 10000,
                  static_cast<unsigned>(date) / 100 % 100, static_cast<unsigned>(date) % 100);
  } else {
    std::snprintf(head, sizeof head, "%02u:%02u:%02u ", static_cast<unsigned>(time) / 10000,
                  static_cast<unsigned>(time) / 100 % 100, static_cast<unsigned>(time) % 100);
  }
  char tail[32];
  std::snprintf(tail, sizeof tail, " (%i%s)", characters, "\xD7\xD6");  // 字
  return head + title + tail;
}

TInfoLinkDlg::TInfoLinkDlg(int itemKind, QWidget* owner, std::uint32_t selectEntry, const STKPTR& instrument)
    : platform::TForm(nullptr, controls::ControlHandle::HandleOf(owner)),
      instrument_(instrument),
      itemKind_(static_cast<std::int8_t>(itemKind)) {
  setObjectName("InfoLinkDlg");
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(QString::fromUtf8("信息地雷"));
  setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  resize(460, 360);
  ListBox1 = new controls::TXPListBox(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setUniformItemSizes(true);
  ListBox1->installEventFilter(this);
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
  RichEdit1 = new controls::TXPRichEdit(this);
  RichEdit1->SetBorderStyle(controls::TBorderStyle::bsNone);
  RichEdit1->setReadOnly(true);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->installEventFilter(this);
  // Mouse presses arrive at the viewport and keys at the edit itself, so eventFilter has to be
  // installed on both.
  RichEdit1->viewport()->installEventFilter(this);
  OpenLinksOnClick(RichEdit1, Handle());
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(ListBox1);
  fill->addWidget(RichEdit1);
  RichEdit1->hide();
  // From here on both controls are needed: the settings are applied to each, and FillList hides
  // the text through ShowList.
  ApplyDisplaySettings();
  FillList();
  if (selectEntry < count_) Select(selectEntry);
}

bool TInfoLinkDlg::Shows(const STKPTR& instrument, int itemKind) const {
  return instrument.Value() == instrument_.Value() && itemKind == itemKind_;
}

// Asks about visibility relative to the form, so an open text still counts as shown while the
// window itself is hidden.
bool TInfoLinkDlg::TextShown() const { return RichEdit1->isVisibleTo(this); }

// The index is reread only when the instrument or kind changes. An entry number outside the list
// leaves the selection as it is.
void TInfoLinkDlg::ShowForStock(int itemKind, std::uint32_t selectEntry, const STKPTR& instrument) {
  if (!Shows(instrument, itemKind)) {
    instrument_ = instrument;
    itemKind_ = static_cast<std::int8_t>(itemKind);
    FillList();
  }
  if (selectEntry < count_) Select(selectEntry);
  ShowList();
}

// Needs entry < count_, or the unsigned subtraction wraps; the callers test it. With 5 entries,
// entry 4 (the newest) is row 0 and entry 0 is row 4.
void TInfoLinkDlg::Select(std::uint32_t entry) { ListBox1->setCurrentRow(static_cast<int>(count_ - entry - 1)); }

void TInfoLinkDlg::ShowList() {
  RichEdit1->hide();
  ListBox1->show();
}

void TInfoLinkDlg::ReadIndex() {
  // Cleared first, so an instrument without a name record gives an empty list. The old bytes stay
  // in entries_, but count_ keeps them out of reach.
  count_ = 0;
  if (TDataIO::GetNameRecord(instrument_.Value()) == nullptr) return;
  count_ = ReadInfoMineEntries(InfoFile(instrument_, itemKind_, "idx"), &entries_);
}

void TInfoLinkDlg::FillList() {
  ListBox1->clear();
  ShowList();
  ReadIndex();
  for (std::uint32_t line = 0; line < count_; ++line) {
    unsigned char* entry = entries_.data() + static_cast<std::size_t>(count_ - 1 - line) * kInfoMineEntry;
    entry[74] = 0;  // the title is cut to 63 bytes
    ListBox1->addItem(platform::QStringFromGbk(InfoMineLine(entry, itemKind_)));
  }
}

void TInfoLinkDlg::OpenSelected() {
  const int line = ListBox1->currentRow();
  // The row is -1 when nothing is selected.
  if (line < 0 || static_cast<std::uint32_t>(line) >= count_) return;
  RichEdit1->clear();
  ListBox1->hide();
  RichEdit1->show();
  LoadItemText(count_ - static_cast<std::uint32_t>(line) - 1, true);
}

void TInfoLinkDlg::RefreshOpenItem(int itemKind, const STKPTR& instrument) {
  if (!Shows(instrument, itemKind) || !TextShown()) return;
  const int line = ListBox1->currentRow();
  if (line < 0 || static_cast<std::uint32_t>(line) >= count_) return;
  // Passing false keeps a text that is still empty from being requested again on each refresh.
  LoadItemText(count_ - static_cast<std::uint32_t>(line) - 1, false);
}

void TInfoLinkDlg::LoadItemText(std::uint32_t entry, bool request) {
  const unsigned char* e = entries_.data() + static_cast<std::size_t>(entry) * kInfoMineEntry;
  const std::string text = ReadItemText(InfoFile(instrument_, itemKind_, "txt"), Field32(e, 155), Field32(e, 159));
  ShowLinkedText(RichEdit1, text);
  if (text.empty() && request) RequestItemText(entry);
  // With the focus in the text, Enter and Escape reach the filter's branch that returns to the
  // list.
  RichEdit1->setFocus();
}

void TInfoLinkDlg::RequestItemText(std::uint32_t entry) {
  InfoRequestService* r = Requests();
  const STKNAME* name = TDataIO::GetNameRecord(instrument_.Value());
  if (r == nullptr || name == nullptr || !HasMarketRight(instrument_.market, instrument_.cls)) return;
  const unsigned char* e = entries_.data() + static_cast<std::size_t>(entry) * kInfoMineEntry;
  // One byte longer than the copied field and zeroed, so the item is terminated even when all 80
  // bytes are used.
  char item[81] = {};
  std::memcpy(item, e + 75, 80);
  r->RequestInfoMineText(instrument_.market, name->codeIndex, itemKind_, item,
                         static_cast<std::uint32_t>(Field32(e, 155)), static_cast<std::uint32_t>(Field32(e, 159)), 0);
}

void TInfoLinkDlg::ApplyDisplaySettings() {
  const UtilSettings& s = Settings();
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Colour(s.colors[26]));
  pal.setColor(QPalette::Base, Colour(s.colors[26]));
  pal.setColor(QPalette::Text, Colour(s.colors[45]));
  pal.setColor(QPalette::WindowText, Colour(s.colors[45]));
  setPalette(pal);
  ListBox1->setPalette(pal);
  RichEdit1->setPalette(pal);
  const FontRecord& f = s.fonts[1];
  // The face name may fill its array without a terminator, hence the bounded length.
  QFont font(platform::QStringFromGbk(std::string(f.face, strnlen(f.face, sizeof f.face))));
  font.setPixelSize(f.size > 0 ? f.size : 12);
  // The style is a bit set: 5, for example, is bold (1) plus underline (4).
  font.setBold((f.style & 1) != 0);
  font.setItalic((f.style & 2) != 0);
  font.setUnderline((f.style & 4) != 0);
  font.setStrikeOut((f.style & 8) != 0);
  setFont(font);
  ListBox1->setFont(font);
  RichEdit1->setFont(font);
  // The row height follows the font: a font height of 16 gives 25.6, cut to 25.
  const int height = static_cast<int>(1.6 * QFontMetrics(font).height());
  ListBox1->setStyleSheet(QStringLiteral("QListWidget::item { height: %1px; }").arg(height));
}

void TInfoLinkDlg::keyPressEvent(QKeyEvent* e) {
  // Keys reach the list and the text through the filter; the form itself has none.
  e->ignore();
}

// Returning true swallows the event, so the control does not also act on a key or press that has
// switched the view.
bool TInfoLinkDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == ListBox1 && enter) {
      OpenSelected();
      return true;
    }
    if (watched == ListBox1 && key == Qt::Key_Escape) {
      hide();
      return true;
    }
    if (watched == RichEdit1 && (enter || key == Qt::Key_Escape)) {
      ShowList();
      ListBox1->setFocus();
      return true;
    }
  }
  if (watched == RichEdit1->viewport() && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // A quick second press in the text returns to the list.
    const DWORD now = GetTickCount();
    // Zero means no earlier press. The unsigned difference stays right when the tick count wraps.
    const bool quick = lastTextPress_ != 0 && now - lastTextPress_ < 300;
    lastTextPress_ = now;
    if (quick) {
      // Forgetting the press makes a third one start a new pair.
      lastTextPress_ = 0;
      ShowList();
      ListBox1->setFocus();
      return true;
    }
  }
  return platform::TForm::eventFilter(watched, event);
}

// Refusing the close keeps the object with its entries and selection, ready for ShowInfoMine to
// show again.
void TInfoLinkDlg::closeEvent(QCloseEvent* e) {
  e->ignore();
  hide();
}

TInfoLinkDlg* InfoMineWindow() { return Window().get(); }

// The owner matters only on the call that creates the window; later calls reuse the existing one
// and ignore it.
TInfoLinkDlg* ShowInfoMine(QWidget* owner, int itemKind, std::uint32_t selectEntry, const STKPTR& instrument) {
  if (!Window())
    Window() = std::make_unique<TInfoLinkDlg>(itemKind, owner, selectEntry, instrument);
  else
    Window()->ShowForStock(itemKind, selectEntry, instrument);
  Window()->show();
  Window()->raise();
  Window()->ListBox1->setFocus();
  return Window().get();
}

void CloseInfoMineWindow() { Window().reset(); }

}  // namespace info
