// TSmartKB, "智能键盘": the keyboard wizard. A one-line edit of at most 8
// characters over a two-column list of everything the typed text can stand
// for; Enter (or a double click) takes the selected line, Esc closes. The
// main window makes one at start-up, shows it modally each time the user
// types with no edit focused and then acts on the choice (WizardRunner).
// GUI thread only.
#pragma once

#include <QWidget>

#include <memory>
#include "app/wizard/WizardMatcher.h"
#include "controls/XPEdit.h"
#include "platform/windows/TForm.h"

struct ViewRequest;

namespace app {

class TSmartKB;

// The two-column list: 50-pixel key column, rows 18 pixels high.
class WizardGrid : public QWidget {
 public:
  explicit WizardGrid(TSmartKB* owner);
  static constexpr int kRowHeight = 18;
  static constexpr int kKeyColumn = 50;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  TSmartKB* owner_;
};

enum class WizardAction { kNone = 0, kInstrumentOrIndicator = 1, kPage = 2, kCommand = 3 };

class TSmartKB : public platform::TForm {
 public:
  TSmartKB(QWidget* parent, HWND owner);
  ~TSmartKB() override;

  // What the matching reads; the sources must outlive the wizard.
  void SetSources(const WizardSources& sources) { sources_ = sources; }
  // Prepares the request once: display property and web address.
  void PrepareRequest(std::uint32_t property, const std::string& webAddressGbk);

  // Clears the edit, puts the first character in and remembers the active
  // view's kind; the caller then shows it (ShowModal).
  void Open(unsigned character, int activeKind);

  // ---- form events
  void Edit1Change();
  // Enter, Esc, PageUp/PageDown/Up/Down; true when the key was taken.
  bool Edit1KeyDown(int key);
  void DrawGrid1DblClick();

  // ---- the result
  bool Chosen() const { return chosen_; }
  WizardAction Action() const { return action_; }
  WizardKind ChosenKind() const { return chosenKind_; }
  int ChosenIndex() const { return chosenIndex_; }
  ViewRequest& Request() { return *request_; }

  int Row() const { return row_; }
  void SetRow(int row);
  int RowCount() const;
  bool GridEnabled() const { return gridEnabled_; }
  // The key and name texts of a row (GBK) and the colour of its name.
  std::string KeyText(int row) const;
  std::string NameText(int row) const;
  QColor NameColour(int row) const;

  controls::TXPEdit* Edit1;
  WizardGrid* DrawGrid1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Choose();

  WizardSources sources_;
  WizardMatcher matcher_;
  std::unique_ptr<ViewRequest> request_;
  int row_ = 0;
  bool gridEnabled_ = false;
  bool chosen_ = false;
  WizardAction action_ = WizardAction::kNone;
  WizardKind chosenKind_ = WizardKind::kCommand;
  int chosenIndex_ = 0;
};

}  // namespace app
