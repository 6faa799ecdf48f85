// TXPListBox: the stock list box with the flat frame, scroll events and an
// owner-draw event that gets a device context; TXPCheckListBox: a check list
// whose entries carry an integer and a tick. GUI thread only.
#pragma once

#include <QListWidget>
#include <functional>

#include "controls/XPControl.h"

namespace controls {

enum class TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

// Owner-draw state bits, as the draw record's item state carries them.
enum TOwnerDrawStateBit : unsigned {
  odSelected = 0x1,
  odGrayed = 0x2,
  odDisabled = 0x4,
  odChecked = 0x8,
  odFocused = 0x10,
  odDefault = 0x20,
  odHotLight = 0x40,
  odInactive = 0x80,
  odNoAccel = 0x100,
  odNoFocusRect = 0x200,
  odComboBoxEdit = 0x1000,
};
using TOwnerDrawState = unsigned;

// The draw record of an owner-drawn item (control type 2: list box).
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  std::uintptr_t itemData;
};
inline constexpr UINT ODT_LISTBOX = 2;
// The owner-draw request a control gets reflected from its parent.
inline constexpr UINT CN_DRAWITEM = 0xBC2B;

using TScrollEvent = std::function<void(TObject* sender, unsigned code, unsigned position)>;
using TDrawItem2Event =
    std::function<void(TObject* sender, HDC dc, int index, const RECT& rect, TOwnerDrawState state)>;

class TXPListBox : public XPControl<QListWidget> {
 public:
  explicit TXPListBox(QWidget* owner = nullptr);

  TListBoxStyle Style() const { return style_; }
  void SetStyle(TListBoxStyle style);
  // Height of each item in the owner-drawn fixed style.
  void SetItemHeight(int height);
  int ItemHeight() const { return itemHeight_; }

  TScrollEvent OnHScroll;
  TScrollEvent OnVScroll;
  TDrawItem2Event OnDrawItem2;

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  FlatFrame Frame() const override { return FlatFrame::kSingle; }

 private:
  TListBoxStyle style_ = TListBoxStyle::lbStandard;
  int itemHeight_ = 13;
  bool applyingMessage_ = false;  // a scroll message moves the bar: report it once
};

class TXPCheckListBox : public XPControl<QListWidget> {
 public:
  explicit TXPCheckListBox(QWidget* owner = nullptr);

  // Appends an entry carrying `object`; returns its index.
  int AddItem(const QString& text, int object, bool checked = false);
  int Object(int index) const;
  bool Checked(int index) const;
  void SetChecked(int index, bool checked);
  // Moves an entry (text, object, tick) to another index.
  void Move(int from, int to);
  // Every selected entry whose neighbour above (below) is not selected moves
  // one place up (down), so each selected run moves as one; the moved
  // entries stay selected.
  void MoveSelectedUp();
  void MoveSelectedDown();

 protected:
  FlatFrame Frame() const override { return FlatFrame::kSingle; }
};

}  // namespace controls
