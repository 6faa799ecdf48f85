// TXPTreeView: the stock tree with the flat frame. The owner may refuse a
// change of the selected node made by the user (OnChanging); nodes chosen by
// code are not asked about. GUI thread only.
#pragma once

#include <QTreeWidget>
#include <functional>

#include "controls/XPControl.h"

namespace controls {

// Sender, the node about to be selected, allow flag (true on entry).
using TTVChangingEvent = std::function<void(TObject* sender, QTreeWidgetItem* node, bool* allowChange)>;

class TXPTreeView : public XPControl<QTreeWidget> {
 public:
  explicit TXPTreeView(QWidget* owner = nullptr);

  TTVChangingEvent OnChanging;

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  FlatFrame Frame() const override { return FlatFrame::kSingle; }
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

 private:
  // True when the user may move the selection to `index`.
  bool MayChangeTo(const QModelIndex& index);
};

}  // namespace controls
