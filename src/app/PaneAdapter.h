#pragma once
// The main window's view of one pane of the page: the hub, the fan-out and
// the timers see every view as an app::PageView; this adapter answers for a
// pane by asking the pane's view (TMultiViewChild and the kind's class over
// it). It lives as long as its pane (a child object of it), so a pane that
// closes takes its adapter along. GUI thread only.

#include <QObject>

#include "app/FrameNeighbours.h"

class TMultiViewChild;

namespace app {

class PaneAdapter final : public QObject, public PageView {
 public:
  // The pane's adapter, made on first use.
  static PaneAdapter* Of(TMultiViewChild* pane);

  TMultiViewChild& Pane() const { return pane_; }

  std::uintptr_t Id() const override { return reinterpret_cast<std::uintptr_t>(&pane_); }
  int Kind() const override;
  STKPTR Instrument() const override;
  // Blank panes and views not attached yet take no notices.
  bool Shown() const override;
  bool Linked() const override;
  std::int32_t CurrentBlock() const override;
  void SetCurrentBlock(std::int32_t id) override;
  void HandleCommand(int code, const STKPTR& instrument, std::uint32_t arg1, std::uint32_t arg2) override;
  void Attach() override;
  void ApplyDisplaySettings() override;
  void Call(ViewCall call, std::int64_t arg) override;
  bool InTickMode() const override;
  std::uint32_t NewsFilter() const override;
  std::string ArticleFile() const override;
  void InsertHeadline(const std::string& line, std::uint32_t id) override;
  std::uint32_t ExchangeNumber() const override;
  HWND Window() const override;

 private:
  explicit PaneAdapter(TMultiViewChild& pane);
  TMultiViewChild& pane_;
};

}  // namespace app
