// TChildView: the base of every data view of a page (quote list, ranking,
// text and chart views). It adds the text zoom step to the pane base and
// builds the shared side-panel fonts; its weight is in the shared quote
// functions of this folder. GUI thread only.
#pragma once

#include "pages/TMultiViewChild.h"
#include "pages/ViewHistory.h"
#include "platform/painting/Gdi.h"

class TChildView : public TMultiViewChild {
 public:
  // request: the record the view is built from (null: the kind's defaults,
  // which the derived view fills).
  TChildView(TMultiViewMain* page, const VIEW_ATTR_13* request, MVCDATA_12* data, ViewHistory* history, PaneNode* node);
  ~TChildView() override;

  int HandleCommand(int code, STKPTR instrument, int arg1, std::intptr_t arg2) override;
  using TMultiViewChild::HandleCommand;
  void ApplyHotkeyCaptions() override { TMultiViewChild::ApplyHotkeyCaptions(); }

  int m_nTextZoom = 1;  // text views: 0 .. 10, subtracted from their font heights
};

// The four shared fonts of the chart side panels: FONT03, FONT04, FONT05 and
// the enlarged price font (FONT05 grown by defui.ini [UI] BSZoom1, or FONT05
// itself when BSZoom1 <= 0).
struct ViewFontSet {
  HFONT panel1 = nullptr;
  HFONT panel2 = nullptr;
  HFONT panel3 = nullptr;
  HFONT enlargedPrice = nullptr;
};
const ViewFontSet& ViewFonts();
void RebuildViewFonts();
// Only the enlarged price font, after BSZoom1 changed.
void RebuildEnlargedPriceFont();
void DeleteViewFonts();

// A font of the scheme's table (FONTnn, 1-based) with `extra` added to its
// size; faces "System" and "Fixedsys" become "Arial" (3 pixels larger) when
// replaceSystem is set.
HFONT CreateSchemeFont(int key, int extra, bool replaceSystem);
// The size of a (UTF-8) text in a font, as GetTextExtentPoint32 gives it.
SIZE TextSize(HFONT font, const char* utf8);
