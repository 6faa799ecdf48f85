/*
 * Holds one set of side-panel fonts shared by all views and creates fonts from the settings.
 * Constructing a view rebuilds the whole set, deleting the previous handles, so a handle taken
 * from ViewFonts must be fetched again after a rebuild and not kept. The enlarged price font may
 * be the same handle as panel3, which decides the order of creating and deleting.
 */
#include "quotes/TChildView.h"

#include <strings.h>

#include <cstring>

#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"
#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/text/GbkCodec.h"

namespace {

ViewFontSet g_fonts;

}  // namespace

TChildView::TChildView(TMultiViewMain* page, const VIEW_ATTR_13* request, MVCDATA_12* data, ViewHistory* history,
                       PaneNode* node)
    : TMultiViewChild(page, data, history, node) {
  if (request != nullptr) {
    std::memcpy(static_cast<void*>(&m_Attr), request, sizeof(m_Attr));
    // The hand-over list belongs to the view that made it.
    std::memset(m_Attr.handOver, 0, sizeof(m_Attr.handOver));
  }
  m_nTextZoom = 1;
  RebuildViewFonts();
}

TChildView::~TChildView() = default;

int TChildView::HandleCommand(int, STKPTR, int, std::intptr_t) { return 0; }

HFONT CreateSchemeFont(int key, int extra, bool replaceSystem) {
  // Keys start at 1 and are not range-checked here, so a key of 0 would read before the table.
  const FontRecord& f = Settings().fonts[key - 1];
  char face[16] = {};
  std::memcpy(face, f.face, strnlen(f.face, sizeof f.face));
  int size = f.size + extra;
  if (replaceSystem && (strcasecmp(face, "System") == 0 || strcasecmp(face, "Fixedsys") == 0)) {
    std::strcpy(face, "Arial");
    size += 3;
  }
  // The negative height asks for character height, not cell height. Style bits 1, 2, 4 and 8 mean
  // bold, italic, underline and strikeout.
  return CreateFontA(-size, 0, 0, 0, (f.style & 1) ? FW_BOLD : FW_NORMAL, (f.style & 2) != 0, (f.style & 4) != 0,
                     (f.style & 8) != 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
}

SIZE TextSize(HFONT font, const char* utf8) {
  platform::Dc dc;
  HGDIOBJ old = SelectObject(&dc, font);
  // The measuring call takes bytes in the GBK encoding, so both the text and its length come from
  // the converted string.
  const std::string text = platform::GBK(utf8);
  SIZE s{};
  GetTextExtentPoint32A(&dc, text.c_str(), static_cast<int>(text.size()), &s);
  SelectObject(&dc, old);
  return s;
}

const ViewFontSet& ViewFonts() { return g_fonts; }

void DeleteViewFonts() {
  // When the enlarged font is only borrowed from panel3, the loop below deletes it; deleting it
  // here too would free one handle twice.
  if (g_fonts.enlargedPrice != nullptr && g_fonts.enlargedPrice != g_fonts.panel3) DeleteObject(g_fonts.enlargedPrice);
  for (HFONT* f : {&g_fonts.panel1, &g_fonts.panel2, &g_fonts.panel3}) {
    if (*f != nullptr) DeleteObject(*f);
  }
  g_fonts = ViewFontSet{};
}

void RebuildEnlargedPriceFont() {
  if (g_fonts.panel3 == nullptr) return;  // made with the others when the first view comes
  if (g_fonts.enlargedPrice != nullptr && g_fonts.enlargedPrice != g_fonts.panel3) DeleteObject(g_fonts.enlargedPrice);
  const int zoom = mkt::ProfileInt(UserFile("defui.ini"), "UI", "BSZoom1", 6);
  // A table size of 12 with zoom 6 gives 18; a zoom of 0 shares the panel3 handle.
  g_fonts.enlargedPrice = zoom > 0 ? CreateSchemeFont(5, zoom, true) : g_fonts.panel3;
}

void RebuildViewFonts() {
  DeleteViewFonts();
  g_fonts.panel1 = CreateSchemeFont(3, 0, false);
  g_fonts.panel2 = CreateSchemeFont(4, 0, false);
  g_fonts.panel3 = CreateSchemeFont(5, 0, false);
  // Comes last because it returns early without panel3 and may borrow that handle.
  RebuildEnlargedPriceFont();
}
