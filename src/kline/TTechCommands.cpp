// The K-line view's commands that change what the chart computes or keeps:
// indicator choice, periods with their N prompts, 数据刷新, the parameter,
// reference-line and formula commands, properties, rebuild and reload, the
// sub-chart stepping and the Delete cascade's indicator part.
#include <strings.h>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "charts/ChartInstrument.h"
#include "core/PackedTime.h"
#include "formula/IndexFiles.h"
#include "formula/IndexParamValues.h"
#include "formula/VxIndexManager.h"
#include "formulaui/TIndexEditorDlg.h"
#include "formulaui/TIndexManagerDlg.h"
#include "formulaui/TIndexParamDlg.h"
#include "formulaui/TIndexRefLineDlg.h"
#include "formulaui/TInputTextDlg.h"
#include "kline/KLineCommands.h"
#include "kline/KLineProperties.h"
#include "kline/KLineSettings.h"
#include "kline/RefLineFile.h"
#include "kline/TTechForm.h"
#include "kline/TZoneStatDlg.h"
#include "market/CDataAgent.h"
#include "market/IInfoRequests.h"
#include "market/ProfileAccess.h"
#include "market/ReferZoneTable.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "platform/files/FileApi.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinApi.h"
#include "quotes/QuoteViewHost.h"

namespace {

// Posted by N3Click with the view in wParam and the period in lParam, 0 meaning all periods.
constexpr UINT kIndicatorParamsChanged = 2126;
constexpr UINT kKLineSettingsChanged = 2628;

bool Same(const char* a, const char* b) { return SameIndicatorName(a, b); }

// Taking the array by reference keeps sizeof at the field's full size. Clearing it first and
// copying one byte less leaves a terminator even when a long name is cut.
void SetName(char (&field)[kIndicatorNameBytes], const char* name) {
  std::memset(field, 0, sizeof field);
  std::strncpy(field, name, sizeof field - 1);
}

// The main window's key filter stays quiet while a dialog of the chart is open.
struct ModalScope {
  // The destructor clears the flag, so a cancelled dialog that returns from inside the scope
  // clears it too. Scopes are kept tight around ShowModal so that the work afterwards runs with
  // the flag down.
  ModalScope() { QuoteHost().SetModalFlag(true); }
  ~ModalScope() { QuoteHost().SetModalFlag(false); }
};

void Notice(HWND owner, const char* text, UINT icon = MB_ICONINFORMATION) {
  MessageBox(owner, text, "提示", icon | MB_TOPMOST);
}

}  // namespace

// ---------------------------------------------------------------- indicators

void TTechForm::SelectIndicator(const char* name, bool compute) {
  // The definition's pane kind decides the place: an overlay joins the main pane's chain, a main
  // indicator replaces its head, and the rest go to a sub pane. An unknown name or a missing right
  // returns before anything changes. With `compute` false the indicator is set up but not
  // calculated or drawn here.
  KLineModel& m = *model_;
  const CVxIndex* definition = IndexManager().FindIndex(name);
  if (definition == nullptr) return;
  if (IsRestrictedIndicator(name) && !UserHasRestrictedRight()) {
    MessageBox(Handle(), "您没有使用此指标的权限。  ", "警告", MB_ICONWARNING | MB_TOPMOST);
    return;
  }
  char chosen[kIndicatorNameBytes] = {};
  // The definition's name may fill its array without a terminator, so strnlen bounds the read and
  // the zeroed buffer supplies the end.
  std::memcpy(chosen, definition->name, std::min(sizeof chosen - 1, strnlen(definition->name, kIndexNameSize)));
  switch (definition->PaneKind()) {
    case kIndexPaneOverlay: {
      CVxIndex* head = m.PaneIndex[0].get();
      // An overlay needs a main indicator to hang on. One already in the chain is not added twice.
      if (head == nullptr) break;
      bool present = false;
      for (const CVxIndex* i = head; i != nullptr && !present; i = i->next.get()) present = Same(i->name, chosen);
      if (present) break;
      // MA added on top of K is remembered as a setting, which the main-pane case reads to bring
      // MA back whenever K is chosen again.
      if (Same(chosen, "MA") && Same(m.PaneNames[0], "K")) {
        KLineSettingsRef().maOnK = true;
        mkt::WriteProfileString(KLineSettingsFile(), "PARAMETER", "MaOnK", "1");
      }
      m.AppendMainIndicator(chosen, compute);
      break;
    }
    case kIndexPaneMain: {
      // The arbitrage view keeps its own main indicator, and choosing the one already shown
      // changes nothing.
      if (m.ShowsArbitrage() || Same(chosen, m.PaneNames[0])) break;
      SetName(m.PaneNames[0], chosen);
      if (!m.PaneIndex[0]) m.PaneIndex[0] = std::make_unique<CVxIndex>();
      CVxIndex* head = m.PaneIndex[0].get();
      if (m.CopyDefinition(head, chosen)) {
        m.LoadParams(head);
        if (compute) m.Calculate(head, false, false);
      }
      m.AssignPaneColours(0);
      // The pane's name is already K here, so the nested call sees the new main indicator. It runs
      // to its end, its own PostResubscribe included, before the overlays are handled.
      if (KLineSettingsRef().maOnK && Same(chosen, "K")) SelectIndicator("MA", compute);
      // Each overlaid instrument holds its own copy of the main indicator. All copies must follow
      // the change, with parameters loaded before they are calculated on their own node.
      for (COverlappedStock* node = m.Overlays.get(); node != nullptr; node = node->Next.get()) {
        if (!node->Index || !m.CopyDefinition(node->Index.get(), chosen)) continue;
        m.LoadParams(node->Index.get());
        if (compute) m.CalculateOnNode(node, node->Index.get(), false, false);
      }
      m.AssignOverlayColours();
      if (compute) RenderAndRefresh();
      break;
    }
    default: {
      // With only the main pane open, the first sub pane is created and the height split 60 to 40.
      // The count and ratios must be set before LayoutPanes uses them.
      if (m.PaneCount == 1) {
        SetName(m.PaneNames[1], chosen);
        m.PaneIndex[1] = m.NewIndicator(chosen);
        if (compute && m.PaneIndex[1]) m.Calculate(m.PaneIndex[1].get(), true, false);
        if (m.PaneIndex[1]) m.AssignPaneColours(1);
        m.PaneCount = 2;
        if (attached_) AddFiledLines(1, 2);
        m.ActivePane = 1;
        m.PaneRatios[0] = 0.6;
        m.PaneRatios[1] = 0.4;
        m.LayoutPanes();
        if (compute) RenderAndRefresh();
        break;
      }
      // With the main pane active the first sub pane takes it: no pane is dropped.
      const int pane = m.ActivePane > 0 ? m.ActivePane : 1;
      if (Same(chosen, m.PaneNames[pane])) break;
      // The pane's drawn lines belong to the indicator they were drawn on.
      if (attached_) SetAsidePaneLines(pane);
      // The name changes only after the old lines are set aside, since until then it still names
      // the indicator they were drawn on.
      SetName(m.PaneNames[pane], chosen);
      if (!m.PaneIndex[pane]) m.PaneIndex[pane] = std::make_unique<CVxIndex>();
      CVxIndex* target = m.PaneIndex[pane].get();
      // Parameters are loaded after the copy, because the copy brings in the definition's own
      // values, and before the calculation that uses them.
      if (m.CopyDefinition(target, chosen)) {
        m.LoadParams(target);
        if (compute) m.Calculate(target, false, false);
      }
      m.AssignPaneColours(pane);
      // Also after a failed save: the objects it held back are read with the file.
      if (attached_) LoadFiledLines();
      if (compute) RenderAndRefresh();
      break;
    }
  }
  // Reached from each case, also when the choice changed nothing; only the early returns at the
  // top skip it.
  PostResubscribe();
}

void TTechForm::PrevSubIndicator() {
  KLineModel& m = *model_;
  // Stepping applies to sub panes, so a chart with only its main pane ignores it. An empty name
  // from the lookup leaves the pane as it is.
  if (m.PaneCount <= 1) return;
  const std::string name = PrevSubIndicatorName(IndexManager(), m.PaneNames[m.ActivePane]);
  if (!name.empty()) SelectIndicator(name.c_str(), true);
}

void TTechForm::NextSubIndicator() {
  KLineModel& m = *model_;
  if (m.PaneCount <= 1) return;
  const std::string name = NextSubIndicatorName(IndexManager(), m.PaneNames[m.ActivePane]);
  if (!name.empty()) SelectIndicator(name.c_str(), true);
}

void TTechForm::ShowSubPage(int code) {
  // Codes work in pairs: 28 and 29 open the history table of an attached view, 77 and 78 step
  // back, 79 and 80 step forward. Other codes do nothing.
  if ((code == 28 || code == 29) && attached_) ShowHistoryTable();
  if (code == 77 || code == 78) PrevSubIndicator();
  if (code == 79 || code == 80) NextSubIndicator();
}

// ---------------------------------------------------------------- periods

void TTechForm::SetPeriod(int period) {
  KLineModel& m = *model_;
  if (period < 1 || period > 14) return;
  // Choosing the current period again is a no-op, except for 3 and 12, whose N can be changed by
  // asking again.
  if (period == m.View().period && period != 3 && period != 12) return;
  if (period == 3 || period == 12) {
    const bool minutes = period == 3;
    const char* key = minutes ? "LastAnyMin" : "LastAnyDay";
    const std::string file = UserFile("SETTING.INI");
    formulaui::TInputTextDlg dialog(this);
    dialog.SetPrompt(minutes ? "任意分钟技术分析" : "任意天技术分析",
                     minutes ? "请输入分钟数:" : "请输入天数:", nullptr, formulaui::TInputTextDlg::kPlainText, 10);
    dialog.Edit1->setText(QString::number(mkt::ProfileInt(file, "PARAMETER", key, 1)));
    int result = IDCANCEL;
    {
      ModalScope modal;
      result = dialog.ShowModal();
    }
    const std::string text = dialog.Text();
    // strtol reads leading digits only: "15x" gives 15, "x" gives 0. Cancel and empty text also
    // give 0, so one test below covers each way of having no usable number.
    const long n = result == IDOK && !text.empty() ? std::strtol(text.c_str(), nullptr, 10) : 0;
    if (n <= 0) {
      // The period is unchanged, so the tools are set back to what the chart really shows.
      UpdateFrameTools();
      return;
    }
    // long can be wider than the 32-bit field, so a huge entry is capped instead of wrapping to a
    // wrong or negative N.
    m.View().cycleN = static_cast<std::int32_t>(std::min<long>(n, INT_MAX));
    mkt::WriteProfileString(file, "PARAMETER", key, std::to_string(static_cast<unsigned>(m.View().cycleN)));
    WriteKLineCycle(m.View().cycleN, &m_Attr);
  }
  // The period is kept twice, in the model's view and in the view's attributes; both must change
  // together.
  m.View().period = static_cast<std::uint8_t>(period);
  m_Attr.period = static_cast<std::uint8_t>(period);
  m.ScrollStart = -1;
  // A view not yet attached only records the new period; there is nothing to load or draw.
  if (!attached_) return;
  // Parameter values are saved per period, so the indicators, overlays included, must take the new
  // period's values before they are recomputed.
  for (int i = 0; i < m.PaneCount; ++i)
    if (m.PaneIndex[i]) m.LoadParams(m.PaneIndex[i].get());
  for (COverlappedStock* node = m.Overlays.get(); node != nullptr; node = node->Next.get())
    if (node->Index) m.LoadParams(node->Index.get());
  // The order matters: the indicators are computed from the bars, so the bars must be loaded
  // first, and drawing comes last.
  m.SubscribeChartData(0, true);
  m.LoadBars(true, true, kHistoryOverlaysLater);
  m.RecomputeIndicators(nullptr, false);
  UpdateFrameTools();
  RenderAndRefresh();
  UpdateDataWindow();
  PostResubscribe();
}

void TTechForm::UpdateFrameTools() {
  TMultiViewChild::UpdateFrameTools();  // the tool buttons raised first
  QuoteHost().ShowChartPeriod(model_->View().period);
}

// Deletes the cached files of the chart's instrument and its overlays, then loads the bars again.
void TTechForm::RefreshData() {
  // One refresh per instrument within two seconds, for every K-line view of the process.
  static STKPTR lastInstrument(255, 255, 0xFFFF);
  static DWORD lastTick = 0;
  const DWORD now = GetTickCount();
  // Only the last instrument is remembered. After A at tick 10000, A at 11000 is refused, but B at
  // 11000 passes, and then A at 11500 passes too.
  if (charts::SameInstrument(lastInstrument, m_Attr.instrument) && !TicksElapsed(lastTick, now, 2000)) return;
  lastInstrument = m_Attr.instrument;
  lastTick = now;
  KLineModel& m = *model_;
  const STKNAME* name = charts::NameOf(m_Attr.instrument);
  // Without an information client or a known name the cached files are left in place.
  if (InfoClient() == nullptr || name == nullptr) return;
  const int period = m.View().period;
  // Folder and suffix depend on the period and its N, so only the current period's bar file is
  // removed; those of other periods stay.
  const BarCacheFile bars = BarCacheFileOf(period, m.View().cycleN);
  // The market's cache paths refuse folder and code names that would leave the data folder.
  auto remove = [&](STKPTR stock, bool ticks) {
    TMarketData* market = charts::MarketOf(stock);
    const STKNAME* n = charts::NameOf(stock);
    if (market == nullptr || n == nullptr) return;
    const std::string_view code = CodeOf(*n);
    std::vector<std::string> paths{market->CachePath(bars.folder, code, bars.suffix)};
    if (ticks) {
      paths.push_back(market->CachePath("tick", code, ".tr3"));
      paths.push_back(market->CachePath("tick", code, ".nnt"));
    }
    for (const std::string& path : paths)
      if (!path.empty()) platform::DeleteFilePath(path);
  };
  // The main instrument always loses its tick files as well; overlays lose theirs only in minute
  // periods.
  remove(m_Attr.instrument, true);
  for (COverlappedStock* node = m.Overlays.get(); node != nullptr; node = node->Next.get())
    remove(node->Stock, IsMinutePeriod(period));
  // An unattached view stops here, with the files already removed.
  if (!attached_) return;
  m.SubscribeChartData(0, true);
  m.LoadBars(true, true, kHistoryMore);
  m.RecomputeIndicators(nullptr, false);
  RenderAndRefresh();
}

void TTechForm::RebuildData() {
  KLineModel& m = *model_;
  if (TMarketData* market = charts::MarketOf(m_Attr.instrument)) {
    char code[8] = {};
    // At most seven bytes are copied into the zeroed eight-byte buffer, so the code ends with a
    // terminator.
    std::memcpy(code, m.TableCode, 7);
    const int found = market->FindCodeIndex(code);
    // The instrument is found again by its code, as its position in the market's table may differ
    // now. Both stored copies of the index are updated. If the code is not found the old index
    // stays and the reload still runs.
    if (found >= 0) {
      m_Attr.instrument.index = static_cast<std::uint16_t>(found);
      STKPTR s = m.Stock();
      s.index = static_cast<std::uint16_t>(found);
      m.View().instrument = s.Value();
    }
  }
  if (!attached_) return;
  m.SubscribeChartData(0, true);
  m.LoadBars(true, true, kHistoryOverlaysLater);
  m.RecomputeIndicators(nullptr, false);
  RenderAndRefresh();
  PaintQuoteBoard();
  UpdateDataWindow();
}

void TTechForm::ReloadAll() {
  KLineModel& m = *model_;
  if (!attached_) return;
  // Unlike RebuildData, this keeps the instrument's index and asks LoadBars for no history.
  m.SubscribeChartData(1, true);
  m.LoadBars(false, true, kHistoryNone);
  m.RecomputeIndicators(nullptr, false);
  RenderAndRefresh();
  UpdateDataWindow();
}

void TTechForm::SetZoomLevel(int level) {
  // Levels run from 0 to 28. Others are ignored rather than clamped, and an unchanged level does
  // not redraw.
  if (level < 0 || level > 28 || level == model_->ZoomLevel) return;
  model_->ZoomLevel = level;
  RenderAndRefresh();
}

void TTechForm::Call(ViewCall call, std::int64_t arg) {
  switch (call) {
    case ViewCall::kRebuildData:
      RebuildData();
      break;
    case ViewCall::kReloadSettings:
      ReloadAll();
      break;
    case ViewCall::kSetZoomLevel:
      SetZoomLevel(static_cast<int>(arg));
      break;
    case ViewCall::kRenderChart:
      RenderChart();
      break;
    case ViewCall::kRefreshChart:
      RenderAndRefresh();
      break;
    case ViewCall::kRepaintSideGrid:
      PaintQuoteBoard();
      break;
    default:
      TDrawView::Call(call, arg);  // the trade marks' fetch
      break;
  }
}

// Unlisted handlers are ignored here, while Call passes what it does not know to the base class.
void TTechForm::RunHandler(ViewHandler handler) {
  switch (handler) {
    case ViewHandler::kSidePanel:
      N5Click();
      break;
    case ViewHandler::kOverlay:
      N29Click();
      break;
    case ViewHandler::kArbitrage:
      N20Click();
      break;
    case ViewHandler::kLineTools:
      NLineClick();
      break;
    case ViewHandler::kIndicatorManager:
      N30Click();
      break;
    case ViewHandler::kInvertAxis:
      N37Click();
      break;
    default:
      break;
  }
}

ExRights TTechForm::Adjustment() const {
  switch (model_->Adjust) {
    case ExRightsMode::kForward:
      return ExRights::kForward;
    case ExRightsMode::kBackward:
      return ExRights::kBackward;
    default:
      return ExRights::kNone;
  }
}

// The enum value goes to N25Click as a plain number, so that method's argument and the order of
// ExRights must stay in step.
void TTechForm::SetAdjustment(ExRights adjustment) { N25Click(static_cast<int>(adjustment)); }

// ---------------------------------------------------------------- 指标参数 / 参考线 / 修改公式

namespace {

// The indicator the parameter and formula commands act on; `spread` tells
// that the main pane's selected indicator is the arbitrage spread.
CVxIndex* SelectedTarget(KLineModel& m, bool* spread, bool* main) {
  *spread = false;
  *main = false;
  // Looks in a fixed order and returns the first selected indicator: the main head, then its
  // copies on the overlays or the chain behind the head, then the sub panes. `main` is set only
  // when the head is the answer, which tells N3Click to carry the values to the overlays.
  CVxIndex* head = m.PaneIndex[0].get();
  if (head != nullptr && head->selected) {
    *spread = m.ShowsArbitrage();
    *main = true;
    return head;
  }
  if (m.ShowsOverlays()) {
    for (COverlappedStock* node = m.Overlays.get(); node != nullptr; node = node->Next.get()) {
      if (node->Index && node->Index->selected) {
        *main = true;
        return head;  // the overlays carry the main indicator
      }
    }
  } else if (!m.Overlays && head != nullptr) {
    // These share the main pane but are not the main indicator, so `main` stays false.
    for (CVxIndex* i = head->next.get(); i != nullptr; i = i->next.get())
      if (i->selected) return i;
  }
  for (int p = 1; p < m.PaneCount; ++p)
    for (CVxIndex* i = m.PaneIndex[p].get(); i != nullptr; i = i->next.get())
      if (i->selected) return i;
  return nullptr;
}

}  // namespace

// Edits the selected indicator's parameters. Accepted values go into the chart's copy, are saved,
// are passed to the overlays when the main indicator was edited, and are then recalculated and
// drawn.
void TTechForm::N3Click() {
  KLineModel& m = *model_;
  bool spread = false, main = false;
  CVxIndex* target = SelectedTarget(m, &spread, &main);
  if (spread) return Notice(Handle(), "套利分析无需设置参数。  ");
  if (target == nullptr) return Notice(Handle(), "请先选中要修改参数的指标。  ");
  const int period = m.View().period;
  formulaui::TIndexParamDlg dialog(this, target, period);
  {
    ModalScope modal;
    if (dialog.ShowModal() != IDOK) return;
  }
  bool changed = false;
  // The smaller of the two counts keeps the loop inside both the dialog's values and the
  // indicator's parameters.
  const int count = std::min<int>(dialog.ParamCount(), static_cast<int>(target->paramCount));
  for (int i = 0; i < count; ++i) {
    CVxIndexParam& p = target->params[i];
    const double v = dialog.ParamValue(i);
    // Out of range is dropped without a word, as is an unchanged value.
    if (v == p.current || v < p.minimum || v > p.maximum) continue;
    p.current = v;
    changed = true;
  }
  const bool allPeriods = dialog.ApplyToAllPeriods();
  // Applying to all periods still saves when no value changed here, since other periods may hold
  // different ones.
  if (!changed && !allPeriods) return;
  // Period 0 stands for all periods, both here and in the message posted below.
  SaveIndexParamValues(target, static_cast<std::int8_t>(allPeriods ? 0 : period));
  if (main) {
    // The overlays hold copies of the main indicator, so they take the same parameters and are
    // recalculated on their own nodes. Nodes without an indicator are skipped.
    for (COverlappedStock* node = m.Overlays.get(); node != nullptr; node = node->Next.get()) {
      if (!node->Index) continue;
      for (std::uint32_t i = 0; i < std::min(node->Index->paramCount, target->paramCount); ++i)
        node->Index->params[i] = target->params[i];
      m.CalculateOnNode(node, node->Index.get(), false, false);
    }
  }
  m.Calculate(target, false, false);
  RenderAndRefresh();
  // The pointer is cast to TMultiViewChild first because a base class may sit at a different
  // address than the full object. The receiver must cast back to that same type.
  PostMessage(QuoteHost().MainWindow(), kIndicatorParamsChanged,
              reinterpret_cast<WPARAM>(static_cast<TMultiViewChild*>(this)), allPeriods ? 0 : period);
}

// Reference lines belong to the main pane's first indicator, so none has to be selected. They are
// saved only after OK.
void TTechForm::R3Click() {
  CVxIndex* head = model_->PaneIndex[0].get();
  if (head == nullptr) return;
  formulaui::TIndexRefLineDlg dialog(this, head);
  {
    ModalScope modal;
    if (dialog.ShowModal() != IDOK) return;
  }
  RenderAndRefresh();
  SaveRefLines();
}

void TTechForm::F1Click() {
  KLineModel& m = *model_;
  bool spread = false, main = false;
  CVxIndex* target = SelectedTarget(m, &spread, &main);
  if (spread) return Notice(Handle(), "套利分析的公式不可修改。  ");
  if (target == nullptr) return Notice(Handle(), "请先选中要修改的指标。  ");
  // These four are refused by name, before the manager's lock is taken.
  for (const char* fixed : {"K", "TWR", "BAR", "OX"}) {
    if (!Same(target->name, fixed)) continue;
    char text[96];
    std::snprintf(text, sizeof text, "指标 %.*s 不可修改。  ", static_cast<int>(strnlen(target->name, kIndexNameSize)),
                  target->name);
    return Notice(Handle(), text, MB_ICONWARNING);
  }
  CVxIndexManager& manager = IndexManager();
  // Held until the command ends, whichever way: the save thread waits for it.
  struct Held {
    ECriticalSection& lock;
    explicit Held(ECriticalSection& l) : lock(l) { lock.Lock(); }
    ~Held() { lock.Unlock(); }
  } held(manager.lock);
  // The target is the chart's copy; the editor needs the manager's definition, which is what gets
  // changed and saved.
  CVxIndex* definition = manager.FindIndex(target->name);
  if (definition == nullptr) return;
  // The question is asked only for system indicators; any answer but yes ends the command.
  if ((definition->flags & kIndexSystem) &&
      MessageBox(Handle(), "确定要修改系统指标吗？指标修改后不可恢复，并且修改的内容有可能在软件更新时被覆盖。  ",
                 "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES)
    return;
  if (definition->flags & kIndexProtected) {
    // A gate before the editor: the formula's text is not shown until it is passed.
    const std::string password(definition->password, strnlen(definition->password, kIndexPasswordSize));
    for (;;) {
      // A new prompt is made for each try, so it opens empty. The loop ends on a match, ignoring
      // letter case, or on cancel, which ends the whole command.
      formulaui::TInputTextDlg prompt(this);
      prompt.SetPrompt("输入密码", "请输入指标公式的密码:", nullptr, formulaui::TInputTextDlg::kPassword, 31);
      int result = IDCANCEL;
      {
        ModalScope modal;
        result = prompt.ShowModal();
      }
      if (result != IDOK) return;
      if (strcasecmp(prompt.Text().c_str(), password.c_str()) == 0) break;
    }
  }
  formulaui::TIndexEditorDlg editor(this, &manager);
  editor.SetIndex(*definition);
  {
    ModalScope modal;
    if (editor.ShowModal() != IDOK) return;
  }
  const CVxIndex& edited = editor.Index();
  // Decides whether charts must be told: formula, parameter count, pane kind and parameter records
  // count. This must be worked out before Assign, after which the two definitions no longer
  // differ.
  bool changed = std::strcmp(edited.Formula(), definition->Formula()) != 0 ||
                 edited.paramCount != definition->paramCount || edited.PaneKind() != definition->PaneKind();
  for (std::uint32_t i = 0; !changed && i < edited.paramCount && i < kMaxIndexParams; ++i)
    changed = std::memcmp(&edited.params[i], &definition->params[i], sizeof edited.params[i]) != 0;
  // The relative flag is compared only for overlays, so on other kinds a difference in it alone
  // sends no message.
  if (!changed && edited.PaneKind() == kIndexPaneOverlay &&
      (edited.flags & kIndexRelativeOverlay) != (definition->flags & kIndexRelativeOverlay))
    changed = true;
  // Runs even when `changed` is false, so that edits outside the comparison are kept and saved
  // too.
  definition->Assign(edited);
  StartSaveIndexThread(manager);
  if (!changed) return;
  // Static because the message is posted: the main window reads the name after this method has
  // returned.
  static char changedName[kIndexNameSize];
  std::memset(changedName, 0, sizeof changedName);
  std::memcpy(changedName, definition->name, strnlen(definition->name, kIndexNameSize));
  PostMessage(QuoteHost().MainWindow(), formulaui::UM_INDICATOR_CHANGED, reinterpret_cast<WPARAM>(changedName), 0);
}

// ---------------------------------------------------------------- reference lines

namespace {

// Reference lines are filed under market folder and instrument code. A missing market or
// instrument leaves its part of the key empty.
RefLineKey KeyOf(const KLineModel& m) {
  RefLineKey key;
  if (m.Instrument != nullptr) key.code = std::string(CodeOf(*m.Instrument));
  if (TMarketData* market = TDataIO::Market(m.Stock().market)) {
    const MKINFO& info = market->Info();
    key.market.assign(info.folder, strnlen(info.folder, sizeof info.folder));
  }
  return key;
}

}  // namespace

void TTechForm::LoadRefLines() {
  KLineModel& m = *model_;
  if (!m.PaneIndex[0] || m.Instrument == nullptr) return;
  ::LoadRefLines(RefLineFilePath(), KeyOf(m), m.PaneIndex[0].get());
}

bool TTechForm::SaveRefLines() {
  KLineModel& m = *model_;
  // False means nothing was saved, including when there is no main indicator or no instrument to
  // file the lines under.
  if (!m.PaneIndex[0] || m.Instrument == nullptr) return false;
  return ::SaveRefLines(RefLineFilePath(), KeyOf(m), *m.PaneIndex[0]);
}

// ---------------------------------------------------------------- 属性

void TTechForm::NPropertyClick() {
  // Fills a set of values from the current state, lets the dialog edit it, then applies only what
  // differs. Cancel returns before any setting is touched.
  const KLinePropertiesDialog& dialog = CurrentKLinePropertiesDialog();
  if (!dialog) return;
  KLineModel& m = *model_;
  // A reference, so setBit below writes straight into the view's attributes. The model's copy must
  // be brought up to date by hand after each group of changes.
  std::uint32_t& property = m_Attr.Property;
  const std::string uiFile = UserFile("defui.ini");
  KLinePropertyValues v;
  v.instrument = m_Attr.instrument;
  v.sidePanel = PanelShown();
  v.panelLeft = (property & kPropertyPanelLeft) != 0;
  // This bit and the Enter bit are stored as negatives: a clear bit means the option is on, so
  // both are flipped on the way in and on the way out.
  v.orderLines = (property & kPropertyNoOrderLines) == 0;
  v.todayMinOnly = mkt::ProfileInt(uiFile, "UI", "TodayMinOnly", 0) != 0;
  v.noAxis = (property & kPropertyNoValueAxis) != 0;
  v.axisRight = (property & kPropertyAxisRight) != 0;
  v.dealsBottomUp = (property & kPropertyDealsBottomUp) != 0;
  v.enterSwitches = (property & kPropertyEnterNoSwitch) == 0;
  LoadDetailItems(m_Attr.instrument.market, DetailItems);
  std::memcpy(v.items, DetailItems, sizeof v.items);
  const int type = charts::MarketTypeOf(m_Attr.instrument);
  if (type == kMarketStocks || type == kMarketHongKong) {
    TMarketData* market = charts::MarketOf(m_Attr.instrument);
    const int cls = charts::ClassOf(m_Attr.instrument);
    // For stock and Hong Kong markets the detail items are marked locked when the instrument's
    // class is an index class.
    v.itemsLocked = market != nullptr && cls < kMaxClasses && market->Info().classes[cls].isIndex != 0;
  }
  {
    ModalScope modal;
    if (!dialog(this, &v)) return;
  }
  // Returns whether the bit really changed, which lets the code below redo only the layout or
  // drawing concerned.
  auto setBit = [&property](std::uint32_t bit, bool on) {
    const bool was = (property & bit) != 0;
    property = on ? property | bit : property & ~bit;
    return was != on;
  };
  const bool sideChanged = setBit(kPropertyPanelLeft, v.panelLeft);
  const bool orderLinesChanged = setBit(kPropertyNoOrderLines, !v.orderLines);
  m.View().property = property;
  // N5Click runs only when the wanted panel state differs from the present one. A change of side
  // alone needs just a new layout.
  if (PanelShown() != v.sidePanel) {
    N5Click();
  } else if (sideChanged) {
    m.ChartRect = RECT{};
    FormResize();
  }
  if (v.todayMinOnly != (mkt::ProfileInt(uiFile, "UI", "TodayMinOnly", 0) != 0)) {
    mkt::WriteProfileString(uiFile, "UI", "TodayMinOnly", v.todayMinOnly ? "1" : "0");
    // Sent, not posted: the main window has handled the change, already written to the file,
    // before this method goes on.
    SendMessage(QuoteHost().MainWindow(), kKLineSettingsChanged, 0, 0);
  }
  for (const auto& [bit, on] :
       {std::pair{kPropertyNoValueAxis, v.noAxis}, std::pair{kPropertyAxisRight, v.axisRight}}) {
    // An unchanged bit costs nothing. A changed one is copied to the model before the resize, so
    // the new layout sees it.
    if (!setBit(bit, on)) continue;
    m.View().property = property;
    m.ChartRect = RECT{};
    FormResize();
  }
  std::uint8_t items[35] = {};
  std::memcpy(items, v.items, sizeof v.items);
  // Items are stored and saved per market, so the file is written and the board repainted only on
  // a real difference.
  if (std::memcmp(items, DetailItems, sizeof DetailItems) != 0) {
    std::memcpy(DetailItems, items, sizeof DetailItems);
    SaveDetailItems(m_Attr.instrument.market, DetailItems);
    PaintQuoteBoard();
  }
  if (setBit(kPropertyDealsBottomUp, v.dealsBottomUp)) {
    // With the order reversed the old top row would show other deals, so the grid goes back to its
    // start before it is refilled.
    DealGrid.topRow = 0;
    FillDealGrid(true);
  }
  setBit(kPropertyEnterNoSwitch, !v.enterSwitches);
  // Carries the last two bits into the model as well, before the final drawing.
  m.View().property = property;
  if (orderLinesChanged) RenderAndRefresh();
}

// ---------------------------------------------------------------- 区间统计

void TTechForm::ShowZoneStatistics(std::uint32_t start, std::uint32_t end) {
  KLineModel& m = *model_;
  // Only one statistics dialog may be open, and without bars there is nothing to count.
  if (TZoneStatDlg::IsOpen() || m.BarCount == 0) return;
  const int cls = charts::ClassOf(m_Attr.instrument);
  // Both ends are moved in place to the reference zone's time. They are by-value parameters, so
  // the caller's numbers are untouched.
  ToReferZoneTime(&ReferZones(), m_Attr.instrument.market, cls, &start);
  ToReferZoneTime(&ReferZones(), m_Attr.instrument.market, cls, &end);
  int kind = 0;
  std::uint32_t cycle = 0;
  m.CycleKind(&kind, &cycle);
  {
    // Note the argument order: the end of the interval goes in before its start.
    TZoneStatDlg dialog(this, Handle(), m.BarCount, end, start, m.Bars, m.Axis.Data(), kind, m_Attr.instrument);
    ModalScope modal;
    dialog.ShowModal();
  }
  // The dialog is gone by now. The marked interval is reset before drawing, so the new picture no
  // longer shows it.
  SetMarkedInterval(0, 0);
  RenderAndRefresh();
  UpdateDataWindow();
}
