// The menu tree the main window's menu bar and the views' context menus are
// built from, and the two functions that turn a branch of it into a Qt popup
// menu with numbered commands and run the item behind a chosen number.
// Numbering: each visible child in order; a child with children of its own
// numbers its children first and takes the id after them. GUI thread only.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QMenu;

namespace controls {

class TMenuItem {
 public:
  enum class BreakKind { kNone, kBreak, kBarBreak };

  explicit TMenuItem(QString caption = {}, std::function<void(TMenuItem*)> onClick = {});

  QString Caption;
  bool Visible = true;
  bool Enabled = true;
  bool Checked = false;
  bool Default = false;
  bool RadioItem = false;
  BreakKind Break = BreakKind::kNone;
  int Tag = 0;
  std::function<void(TMenuItem*)> OnClick;

  TMenuItem* Add(QString caption, std::function<void(TMenuItem*)> onClick = {});
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Item(int index) const { return items_[static_cast<std::size_t>(index)].get(); }
  // Runs the click handler, when there is one.
  void Click();
  // Deletes every child with its own children.
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TMenuItem>> items_;
};

// Fills `popup` with the visible children of `item`, numbered from firstId;
// returns the next free id.
int BuildPopupMenu(QMenu* popup, TMenuItem* item, int firstId);
// Runs the item that BuildPopupMenu numbered `chosenId`: 0 when found and
// run, otherwise the next id after the branch.
int ClickMenuItemById(TMenuItem* item, int chosenId, int firstId);

}  // namespace controls
