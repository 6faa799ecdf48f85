// The column scheme dialog of the quote lists (编辑栏目): one tab per scheme,
// the scheme's columns on the left, the ids it lacks on the right, their
// widths, the fixed count and the scheme's name. It edits a copy; after OK
// Store writes the names to the user's SETTING.INI and the columns into the
// schemes.
// GUI thread only.
#pragma once

#include <cstdint>

#include "controls/XPEdit.h"
#include "controls/XPListBox.h"
#include "controls/XPTabControl.h"
#include "controls/XPUpDown.h"
#include "platform/windows/TForm.h"
#include "quotes/ColumnSchemes.h"

namespace controls {
class TXPButton;
}

// The dialog's copy of one scheme.
struct AdjScheme {
  char name[16] = {};  // GBK
  std::int32_t ids[kMaxSchemeColumns];
  std::int32_t widths[kMaxSchemeColumns];
  std::int32_t count = 0;
  std::int32_t fixed = 0;
};

// The editing steps on one scheme, apart from the widgets.
namespace adjtitle {
// Appends an id with width 8; false when the scheme is full.
bool Append(AdjScheme& s, int id);
// Removes the column at index; the freed last entry becomes -1.
void Remove(AdjScheme& s, int index);
// Moves each selected column up (down) past an unselected neighbour.
void MoveUp(AdjScheme& s, bool* selected);
void MoveDown(AdjScheme& s, bool* selected);
}  // namespace adjtitle

class TAdjTitle : public platform::TForm {
 public:
  explicit TAdjTitle(QWidget* owner, HWND ownerHandle = 0);

  void SelectScheme(int scheme);
  int Scheme() const { return tab_; }
  const AdjScheme& Copy(int scheme) const { return schemes_[scheme]; }

  void AddClick();
  void DeleteClick();
  void UpClick();
  void DownClick();
  // After OK: names to the user's file, columns into the schemes.
  void Store();

  controls::TXPTabControl* Tabs = nullptr;
  controls::TXPEdit* NameEdit = nullptr;
  controls::TXPEdit* WidthEdit = nullptr;
  controls::TXPEdit* FixedEdit = nullptr;
  controls::TXPUpDown* WidthSpin = nullptr;
  controls::TXPUpDown* FixedSpin = nullptr;
  controls::TXPListBox* Chosen = nullptr;     // 已选栏目
  controls::TXPListBox* Available = nullptr;  // 可选栏目

 private:
  void Load();
  void FillLists();
  void ShowWidth();
  void MoveSelected(void (*step)(AdjScheme&, bool*));

  AdjScheme schemes_[kSchemeCount];
  int tab_ = 0;
  bool filling_ = false;
};
