// Test support for the trade event handler: a view that records what the
// pages would show, and a main window that hands message 2566 to the handler
// and records what the handler asks of it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/windows/MessageLoop.h"
#include "platform/windows/Window.h"
#include "trade/TradeBridgeApi.h"
#include "trade/TradeEventHandler.h"

struct RecordingView : TradeView {
  struct Entry {
    std::string text;
    TextColor color = TextColor::kNormal;
  };
  void SetText(TradeText control, const std::string& utf8, TextColor color) override {
    texts[control] = {utf8, color};
    if (control == TradeText::kStatusLine) statusLines.push_back(utf8);
  }
  std::string Text(TradeText control) const override {
    const auto it = texts.find(control);
    return it == texts.end() ? std::string() : it->second.text;
  }
  void ShowPage(int page) override { pages.push_back(page); }
  std::string status() const { return Text(TradeText::kStatusLine); }

  std::map<TradeText, Entry> texts;
  std::vector<std::string> statusLines;
  std::vector<int> pages;
};

class RecordingFrame : public TradeFrame {
 public:
  RecordingFrame() : window_(*this) {}
  HWND Window() const override { return window_.Handle(); }

  bool FindInstrument(const std::string& code, std::uint32_t* item) override {
    if (unknown.count(code)) return false;
    auto [it, added] = items.emplace(code, 0);
    // Market 0, class 0, code index n; a code of firstItem is the very first instrument, handle 0.
    if (added) it->second = code == firstItem ? 0 : static_cast<std::uint32_t>(items.size()) << 16;
    *item = it->second;
    return true;
  }
  std::string InstrumentName(std::uint32_t item) override {
    for (const auto& [code, id] : items) {
      if (id == item && names.count(code)) return names[code];
    }
    return {};
  }
  std::string DealSoundFile() const override { return dealSound; }
  void SetTitle(const std::string& utf8) override { title = utf8; }
  void SetTradePanelState(int state) override { panelStates.push_back(state); }
  bool HasAutoOrders() const override { return autoOrders; }
  void FillAutoOrderCheckList() override { ++checkListsFilled; }
  bool ClosePositionList() override {
    ++positionListsClosed;
    return true;
  }
  bool AddPosition(const PositionReplyRecord&) override {
    ++positionsAdded;
    return true;
  }
  void ApplyTradeToPositions(const Trade_Lite& trade) override { appliedTrades.push_back(trade); }
  bool MaxVolumeApplies(const MaxOrderVolumeRecord& r) const override { return panelContract == r.InstrumentID; }

  TradeEventHandler* handler = nullptr;
  // Sees every event first; true keeps it from the handler (an event lost on the way).
  std::function<bool(WPARAM, LPARAM)> intercept;
  std::map<std::string, std::uint32_t> items;
  std::map<std::string, std::string> names;  // GBK
  std::map<std::string, int> unknown;
  std::string firstItem;  // the code that gets handle 0
  std::string dealSound;
  std::string title;
  std::string panelContract = "cu2309";
  std::vector<int> panelStates;
  std::vector<Trade_Lite> appliedTrades;
  bool autoOrders = false;
  int checkListsFilled = 0;
  int positionListsClosed = 0;
  int positionsAdded = 0;
  int contractPosts = 0;

 private:
  class MainWindow : public platform::Window {
   public:
    explicit MainWindow(RecordingFrame& frame) : frame_(frame) { CreateHandle({}); }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
      if (msg == kUmTradeEvent && frame_.intercept && frame_.intercept(wParam, lParam)) return 0;
      if (msg == kUmTradeEvent && frame_.handler != nullptr) return frame_.handler->OnTradeEvent(wParam, lParam);
      if (msg == kUmTradeContracts) {
        ++frame_.contractPosts;
        return 0;
      }
      return platform::Window::WndProc(msg, wParam, lParam);
    }

   private:
    RecordingFrame& frame_;
  };
  MainWindow window_;
};
