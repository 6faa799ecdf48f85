// Instruments dropped on a view: the drop target a quote list or chart view
// registers on its window, and the transfer file between the drop and the
// view. The target does no work inside the drag: it writes the dragged text
// ("folder,code") to a fresh numbered file in the application-data folder
// and posts UM_STOCK_DROPPED (wParam the number, lParam the screen point) to
// its view, which reads the file back later and deletes it. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "market/STKPTR.h"
#include "platform/dragdrop/DragDrop.h"
#include "platform/windows/WinTypes.h"

inline constexpr UINT UM_STOCK_DROPPED = 2552;

// The transfer file of number n: "<application data>/<n>.txt" (the
// temporary folder when there is no application-data folder).
std::string DropTransferPath(std::uint32_t n);

// Writes the drag text to a new transfer file, starting at number `first`
// and taking the next free one; its content is the text with the first comma
// made a NUL, plus a final NUL. False for text without a comma or longer than
// 63 bytes, or when the file cannot be written.
bool WriteDropTransfer(const std::string& text, std::uint32_t first, std::uint32_t* number);

// Reads transfer file n back and deletes it (in every case). The instrument
// named by its data-folder name and code (both letter case ignored); false
// when the file cannot be read or names nothing known.
bool ReadDropTransfer(std::uint32_t n, STKPTR* instrument);

// The drag text of an instrument, "folder,code" (its market's data-folder
// name and its code, at most 63 bytes); empty when it has no market or name.
std::string InstrumentDragText(const STKPTR& instrument);
// Drags the instrument (copy only) through the platform's drag service; the
// effect taken.
DWORD DragInstrument(const STKPTR& instrument);
// The drop point of UM_STOCK_DROPPED's lParam: two signed 16-bit halves (a
// monitor left of or above the first gives negative positions).
POINT UnpackDropPoint(LPARAM lParam);

// The drop target of one view window: takes text drops with the copy effect.
class StockDropTarget : public platform::DropTarget {
 public:
  explicit StockDropTarget(HWND view) : view_(view) {}
  DWORD DragEnter(const platform::DragData& data, POINT point, DWORD keys, DWORD allowed) override;
  DWORD DragOver(POINT point, DWORD keys, DWORD allowed) override;
  void DragLeave() override { effect_ = DROPEFFECT_NONE; }
  DWORD Drop(const platform::DragData& data, POINT point, DWORD keys, DWORD allowed) override;
  HWND View() const { return view_; }

 private:
  HWND view_;
  DWORD effect_ = DROPEFFECT_NONE;
};
