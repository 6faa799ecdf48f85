#include "market/IInfoRequests.h"
#include "market/IMarketUi.h"

namespace {

class SilentUi final : public IMarketUi {
 public:
  LRESULT Send(HWND, UINT, WPARAM, LPARAM) override { return 0; }
  void ShowError(const std::string&, const std::string&) override {}
};

SilentUi g_silent;
IMarketUi* g_ui = &g_silent;
IInfoRequests* g_info = nullptr;

}  // namespace

IInfoRequests* InfoClient() { return g_info; }
void SetInfoClient(IInfoRequests* client) { g_info = client; }

IMarketUi& MarketUi() { return *g_ui; }
void SetMarketUi(IMarketUi* ui) { g_ui = ui ? ui : &g_silent; }
