#include "platform/windows/EWnd.h"

#include <cstring>
#include <unordered_map>

#include "platform/painting/WindowDcProvider.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/WindowRegistry.h"

namespace {

constexpr std::size_t kMapBuckets = 131;

ATOM classAtom = 0;
EWnd* creating = nullptr;      // the object whose window is being created, until its WM_CREATE
EWnd* insideCreate = nullptr;  // the object inside Create: never auto-deleted under the caller's feet

// Handle -> object. The standard map keeps the handle map's contract (bucket
// count set at class registration, all memory given back when the last window
// goes).
std::unordered_map<HWND, EWnd*>& handleMap() {
  static auto* map = new std::unordered_map<HWND, EWnd*>;
  return *map;
}

}  // namespace

EWnd::EWnd() {
  if (classAtom != 0) return;
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &EWnd::ClassProc;
  wc.lpszClassName = "EWnd";
  classAtom = RegisterClassA(&wc);
  handleMap().rehash(kMapBuckets);
}

EWnd::~EWnd() {
  if (m_hWnd == 0) return;
  // The object is already going: the final destroy message must not delete
  // it a second time, and a derived part is gone, so no handler may see it.
  handleMap().erase(m_hWnd);
  if (handleMap().empty()) std::unordered_map<HWND, EWnd*>().swap(handleMap());
  const HWND hwnd = m_hWnd;
  m_hWnd = 0;
  DestroyWindow(hwnd);
}

bool EWnd::Create(DWORD exStyle, DWORD style, int x, int y, int width, int height, HWND parent) {
  platform::AssertGuiThread("EWnd::Create");
  creating = this;
  EWnd* outer = insideCreate;
  insideCreate = this;
  CreateWindowExA(exStyle, "EWnd", "", style, x, y, width, height, parent, nullptr, nullptr, nullptr);
  insideCreate = outer;
  if (m_hWnd != 0) return true;
  creating = nullptr;
  return false;
}

LRESULT EWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcA(m_hWnd, msg, wParam, lParam); }

HDC EWnd::GetDC() {
  platform::WindowDcProvider* dcs = platform::CurrentWindowDcProvider();
  return dcs ? dcs->GetWindowDc(m_hWnd) : nullptr;
}

void EWnd::ReleaseDC(HDC dc) {
  platform::WindowDcProvider* dcs = platform::CurrentWindowDcProvider();
  if (dcs && dc) dcs->ReleaseWindowDc(m_hWnd, dc);
}

SIZE EWnd::TextExtent(const char* text, HDC dc, platform::GdiObject* font) {
  platform::WindowDcProvider* dcs = platform::CurrentWindowDcProvider();
  if (dcs == nullptr || text == nullptr) return SIZE{0, 0};
  const bool own = dc == nullptr;
  if (own) dc = GetDC();
  if (dc == nullptr) return SIZE{0, 0};
  const SIZE size = dcs->TextExtent(dc, std::string_view(text, std::strlen(text)), font);
  if (own) ReleaseDC(dc);
  return size;
}

void EWnd::RedrawNow() { RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }

void EWnd::Destroy() { DestroyWindow(m_hWnd); }

std::size_t EWnd::BoundWindowCount() { return handleMap().size(); }

LRESULT EWnd::ClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& map = handleMap();
  if (msg == WM_CREATE && creating != nullptr) {
    creating->m_hWnd = hwnd;
    map[hwnd] = creating;
    creating = nullptr;
  }
  auto it = map.find(hwnd);
  if (it == map.end()) return DefWindowProcA(hwnd, msg, wParam, lParam);
  EWnd* object = it->second;
  if (msg == WM_SIZE) {
    object->m_nWidth = LOWORD(static_cast<std::uintptr_t>(lParam));
    object->m_nHeight = HIWORD(static_cast<std::uintptr_t>(lParam));
  }
  const LRESULT result = object->WndProc(msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    map.erase(hwnd);
    if (map.empty()) std::unordered_map<HWND, EWnd*>().swap(map);  // the last window frees the table
    object->m_hWnd = 0;
    if (object->m_bAutoDelete && object != insideCreate) delete object;
  }
  return result;
}
