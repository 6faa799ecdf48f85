// Dragging an instrument between views: the drag text ("folder,code": the
// market's data-folder name and the instrument's code), the drop target that
// hands a drop to its view through a small transfer file and a posted
// UM_STOCK_DROPPED (the view acts on the GUI thread after the drag loop),
// and reading a transfer file back into an instrument. The quote list and
// the chart views share it. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "market/STKPTR.h"
#include "platform/dragdrop/DragDrop.h"

inline constexpr UINT UM_STOCK_DROPPED_MSG = 2552;
inline constexpr std::size_t kDragTextMax = 63;

// "folder,code" for an instrument; empty when it has no market or name record.
std::string InstrumentDragText(const STKPTR& instrument);
// Runs a drag of the instrument (copy only); the effect taken.
DWORD DragInstrument(const STKPTR& instrument);

// The drop point travels in lParam as two signed 16-bit halves (a second
// monitor left of or above the first gives negative positions).
LPARAM PackDropPoint(POINT screen);
POINT UnpackDropPoint(LPARAM lParam);

// The folder transfer files go to (the user's application-data folder).
std::string TransferFolder();
std::string TransferFileName(const std::string& folder, std::uint32_t n);

class InstrumentDropTarget final : public platform::DropTarget {
 public:
  // view: where UM_STOCK_DROPPED goes; folder: where transfer files are made
  // ("" the application-data folder).
  explicit InstrumentDropTarget(HWND view, std::string folder = {});
  DWORD DragEnter(const platform::DragData& data, POINT point, DWORD keys, DWORD allowed) override;
  DWORD DragOver(POINT point, DWORD keys, DWORD allowed) override;
  void DragLeave() override {}
  DWORD Drop(const platform::DragData& data, POINT point, DWORD keys, DWORD allowed) override;
  // The number the last transfer file got.
  std::uint32_t LastNumber() const { return last_; }

 private:
  HWND view_;
  std::string folder_;
  DWORD effect_ = DROPEFFECT_NONE;
  std::uint32_t last_ = 0;
};

// Reads and deletes transfer file n: the instrument it names (market by its
// data-folder name, code in any case); false when the file or the instrument
// is not there.
bool ReadDroppedInstrument(const std::string& folder, std::uint32_t n, STKPTR* out);
