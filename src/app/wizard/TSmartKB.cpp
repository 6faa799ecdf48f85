/*
 * Turns typed text into one choice. Each change of the edit reruns the matcher, and the grid
 * paints the resulting rows through KeyText, NameText and NameColour. Enter or a double click
 * leads to Choose, which copies the choice into the result fields and the request and closes the
 * form with IDOK. A match holds only an index into the sources or the matcher's own list, so the
 * sources must be set before Open and stay unchanged while the list is up. Without a match the
 * list is a single blank row that can't be taken.
 */
#include "app/wizard/TSmartKB.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cstring>

#include "app/keys/HotKeyTable.h"
#include "app/pagebar/PageTable.h"
#include "pages/ViewRequest.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/WinMessages.h"

namespace app {

namespace {

constexpr int kEditHeight = 21;
constexpr int kVisibleRows = 10;
constexpr int kWidth = 220;
constexpr int kMaxText = 8;

// Reads a fixed-size field that may be full and so have no closing zero.
std::string Field(const char* f, std::size_t size) { return std::string(f, strnlen(f, size)); }

}  // namespace

// The grid never takes the focus, so typing goes on in the edit after a click on the list.
WizardGrid::WizardGrid(TSmartKB* owner) : QWidget(owner), owner_(owner) { setFocusPolicy(Qt::NoFocus); }

void WizardGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const int rows = owner_->RowCount();
  // The scroll position isn't stored but follows from the selected row, which sits on the last
  // visible line once it is past the first page. With 10 lines, row 12 gives 12 - 10 + 1 = 3, so
  // rows 3 to 12 show; row 9 gives 0.
  const int first = std::max(0, owner_->Row() - height() / kRowHeight + 1);
  for (int r = first; r < rows; ++r) {
    const int y = (r - first) * kRowHeight;
    if (y >= height()) break;
    const bool selected = r == owner_->Row();
    const QRect keyCell(0, y, kKeyColumn, kRowHeight);
    const QRect nameCell(kKeyColumn, y, width() - kKeyColumn, kRowHeight);
    if (selected) p.fillRect(QRect(0, y, width(), kRowHeight), QColor(0x80, 0x80, 0x80));
    p.setPen(selected ? QColor(0xFF, 0xFF, 0x00) : QColor(Qt::black));
    p.drawText(keyCell.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop,
               platform::QStringFromGbk(owner_->KeyText(r)));
    p.setPen(selected ? QColor(0xFF, 0xFF, 0x00) : owner_->NameColour(r));
    p.drawText(nameCell.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop,
               platform::QStringFromGbk(owner_->NameText(r)));
  }
}

void WizardGrid::mousePressEvent(QMouseEvent* e) {
  if (!owner_->GridEnabled()) return;
  // Must be the same formula as in paintEvent, or a click would hit another row than the one drawn
  // there. With row 12 selected and 10 lines, a click at y = 40 means 3 + 40 / 18 = row 5.
  const int first = std::max(0, owner_->Row() - height() / kRowHeight + 1);
  owner_->SetRow(first + static_cast<int>(e->position().y()) / kRowHeight);
}

// Qt sends a mouse press before the double click, so the row under the pointer is already
// selected.
void WizardGrid::mouseDoubleClickEvent(QMouseEvent*) { owner_->DrawGrid1DblClick(); }

TSmartKB::TSmartKB(QWidget* parent, HWND owner)
    : platform::TForm(parent, owner), request_(std::make_unique<ViewRequest>()) {
  setObjectName("TSmartKB");
  setWindowTitle(QString::fromUtf8("智能键盘"));
  setWindowFlag(Qt::Tool, true);
  QFont face("Tahoma");
  face.setPixelSize(12);
  setFont(face);
  Edit1 = new controls::TXPEdit(this);
  Edit1->setMaxLength(kMaxText);
  // The form sees the edit's events first and can keep the arrow, Enter and Esc keys from it.
  Edit1->installEventFilter(this);
  DrawGrid1 = new WizardGrid(this);
  // 21 + 10 * 18 = 201 pixels high, so ten rows fit exactly. Both children must exist by now, as
  // resizeEvent places them.
  resize(kWidth, kEditHeight + kVisibleRows * WizardGrid::kRowHeight);
  QObject::connect(Edit1, &QLineEdit::textChanged, [this] { Edit1Change(); });
  // An edit that is still empty has sent no textChanged, so the first matching is started by hand.
  Edit1Change();
}

TSmartKB::~TSmartKB() = default;

void TSmartKB::resizeEvent(QResizeEvent* e) {
  platform::TForm::resizeEvent(e);
  Edit1->setGeometry(0, 0, width(), kEditHeight);
  DrawGrid1->setGeometry(0, kEditHeight, width(), height() - kEditHeight);
}

void TSmartKB::PrepareRequest(std::uint32_t property, const std::string& webAddressGbk) {
  *request_ = ViewRequest{};
  request_->attr.Property = property;
  // At most size - 1 bytes are copied, so the last byte of the field stays as the reset above left
  // it.
  std::memcpy(request_->attr.webAddress, webAddressGbk.data(),
              std::min(webAddressGbk.size(), sizeof request_->attr.webAddress - 1));
}

// Only chosen_ is reset: action_, the chosen kind and index and the rest of the request keep their
// values from the last run, so Chosen() has to be asked before them. An activeKind of 0 keeps the
// earlier kind too.
void TSmartKB::Open(unsigned character, int activeKind) {
  chosen_ = false;
  if (activeKind != 0) request_->attr.kind = static_cast<int16_t>(activeKind);
  Edit1->clear();
  // Only codes 0x21 to 0x7F are put in; a space, a control code or anything higher opens the
  // wizard with an empty edit.
  if (character > ' ' && character < 0x80) Edit1->setText(QString(QChar(character)));
  Edit1->setFocus();
}

void TSmartKB::Edit1Change() {
  const std::string text = platform::GbkFromQString(Edit1->text()).substr(0, 63);
  gridEnabled_ = matcher_.Match(text, sources_);
  if (!gridEnabled_ && isVisible() && isEnabled()) Edit1->setFocus();
  // The old row number may lie past the end of the new list.
  row_ = 0;
  DrawGrid1->update();
}

// Without a match the one row is the blank line that KeyText and NameText fill with spaces.
int TSmartKB::RowCount() const { return gridEnabled_ ? static_cast<int>(matcher_.Matches().size()) : 1; }

void TSmartKB::SetRow(int row) {
  if (!gridEnabled_) return;
  // Keeps moves past either end inside the list: in 100 rows, Page Down from row 95 asks for 105
  // and lands on 99.
  row_ = std::clamp(row, 0, RowCount() - 1);
  DrawGrid1->update();
}

std::string TSmartKB::KeyText(int row) const {
  if (!gridEnabled_) return "    ";
  // What m.index counts depends on the kind: a hot key slot, a place in the matcher's instrument
  // list, an indicator or a page. Each case must use its own source.
  const WizardMatch& m = matcher_.Matches()[row];
  switch (m.kind) {
    case WizardKind::kCommand: {
      const HotKeyEntry& e = sources_.hotKeys->Slot(m.index);
      return Field(e.keyText, sizeof e.keyText);
    }
    case WizardKind::kInstrument: {
      const STKNAME& n = matcher_.Instruments()[m.index];
      return Field(n.code, sizeof n.code);
    }
    case WizardKind::kIndicator: {
      std::string name, description;
      IndicatorAt(sources_.indicators, m.index, &name, &description);
      return name;
    }
    case WizardKind::kPage:
      // Pages are shown as they are numbered, with a dot in front: index 5 reads ".5".
      return "." + std::to_string(m.index);
  }
  return {};
}

std::string TSmartKB::NameText(int row) const {
  if (!gridEnabled_) return "    ";
  const WizardMatch& m = matcher_.Matches()[row];
  switch (m.kind) {
    case WizardKind::kCommand: {
      const HotKeyEntry& e = sources_.hotKeys->Slot(m.index);
      return Field(e.name, sizeof e.name);
    }
    case WizardKind::kInstrument: {
      const STKNAME& n = matcher_.Instruments()[m.index];
      return Field(n.name, sizeof n.name);
    }
    case WizardKind::kIndicator: {
      std::string name, description;
      IndicatorAt(sources_.indicators, m.index, &name, &description);
      return description;
    }
    case WizardKind::kPage:
      // "页面:" in GBK, then the entry's name.
      return "\xD2\xB3\xC3\xE6:" + sources_.pages->Name(m.index);
  }
  return {};
}

QColor TSmartKB::NameColour(int row) const {
  if (!gridEnabled_) return QColor(0, 0, 0xFF);
  switch (matcher_.Matches()[row].kind) {
    case WizardKind::kCommand:
      return QColor(0xFF, 0, 0);
    case WizardKind::kInstrument:
      return QColor(0, 0, 0xFF);
    case WizardKind::kIndicator:
      return QColor(0, 0x80, 0);
    case WizardKind::kPage:
      return QColor(0x80, 0, 0x80);  // pages have no colour of their own: purple sets them apart
  }
  return Qt::black;
}

// Records the selected row and closes the form. Without a match it only clears the edit and the
// form stays open.
void TSmartKB::Choose() {
  if (gridEnabled_ && row_ >= 0 && row_ < RowCount()) {
    const WizardMatch& m = matcher_.Matches()[row_];
    chosenKind_ = m.kind;
    chosenIndex_ = m.index;
    switch (m.kind) {
      case WizardKind::kCommand:
        action_ = WizardAction::kCommand;
        break;
      case WizardKind::kIndicator: {
        action_ = WizardAction::kInstrumentOrIndicator;
        std::string name, description;
        IndicatorAt(sources_.indicators, m.index, &name, &description);
        // All 16 bytes are cleared and at most 15 copied, so the name always ends in a zero and
        // nothing of a longer earlier name remains. A name of 20 bytes keeps its first 15.
        std::memset(request_->attr.paneIndicators[0], 0, 16);
        std::memcpy(request_->attr.paneIndicators[0], name.data(), std::min<std::size_t>(name.size(), 15));
        break;
      }
      case WizardKind::kPage:
        action_ = WizardAction::kPage;
        break;
      case WizardKind::kInstrument: {
        action_ = WizardAction::kInstrumentOrIndicator;
        const STKNAME& n = matcher_.Instruments()[m.index];
        request_->attr.instrument = STKPTR(n.market, n.cls, n.codeIndex);
        break;
      }
    }
    chosen_ = true;
    // Clearing reruns the matching through textChanged and so rebuilds the list that m refers to.
    // Everything needed from m must be copied before this line, and afterwards chosenIndex_ no
    // longer fits the matcher's instrument list; a chosen instrument is read from the request.
    Edit1->clear();
    SetModalResult(IDOK);
    hide();
    return;
  }
  Edit1->clear();
}

// The result tells eventFilter whether to swallow the key; keys that give false go on to the edit
// as normal typing.
bool TSmartKB::Edit1KeyDown(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Choose();
      return true;
    case Qt::Key_Escape:
      chosen_ = false;
      SetModalResult(IDCANCEL);
      hide();
      return true;
    case Qt::Key_Up:
      SetRow(row_ - 1);
      // Puts the caret behind the text and drops any selection, so the next character is added and
      // replaces nothing.
      Edit1->end(false);
      return true;
    case Qt::Key_Down:
      SetRow(row_ + 1);
      Edit1->end(false);
      return true;
    case Qt::Key_PageUp:
      // A page is the number of whole rows in the grid: 180 / 18 = 10 at the initial size.
      SetRow(row_ - DrawGrid1->height() / WizardGrid::kRowHeight);
      return true;
    case Qt::Key_PageDown:
      SetRow(row_ + DrawGrid1->height() / WizardGrid::kRowHeight);
      return true;
    default:
      return false;
  }
}

void TSmartKB::DrawGrid1DblClick() {
  // Tested here as well because Choose would clear the typed text if there were no match.
  if (gridEnabled_) Choose();
}

bool TSmartKB::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit1 && event->type() == QEvent::KeyPress) {
    if (Edit1KeyDown(static_cast<QKeyEvent*>(event)->key())) return true;
  }
  // Showing the wizard focuses its edit as a Tab would, and that selects the
  // edit's text: the character that opened the wizard would be replaced by
  // the next one typed. The edit takes the focus without selecting.
  if (watched == Edit1 && event->type() == QEvent::FocusIn) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
      // The replacement passes through this same filter, but its reason is neither Tab nor
      // Backtab, so it reaches the edit and doesn't loop. Returning true then drops the original
      // event.
      QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
      QCoreApplication::sendEvent(Edit1, &plain);
      return true;
    }
  }
  return platform::TForm::eventFilter(watched, event);
}

}  // namespace app
