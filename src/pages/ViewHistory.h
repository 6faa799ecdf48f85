// A pane's view history and the factory that maps view kinds to view classes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "core/EArray.h"
#include "pages/PageRecords.h"
#include "pages/ViewRequest.h"

constexpr int16_t VIEW_TREND = 4097;
constexpr int16_t VIEW_KLINE = 4098;
constexpr int16_t VIEW_RANKING = 8192;
constexpr int16_t VIEW_NEWS = 8195;
constexpr int16_t VIEW_F10 = 8196;
constexpr int16_t VIEW_NOTICE = 8197;
constexpr uint32_t kTrendTickFlag = 0x08;

// The records of the views a pane showed, newest last, at most 20. Records are
// copied as bytes (see CopyStk) and never carry the hand-over fields.
class ViewHistory {
 public:
  static constexpr int kCapacity = 20;
  static constexpr int kDropWhenFull = 5;

  ViewHistory() : items_(kCapacity) {}
  int Count() const { return items_.GetCount(); }
  const VIEW_ATTR_13& At(int i) const { return items_.GetData()[i]; }
  // A record to change in place (the commands clear a record's flags).
  VIEW_ATTR_13& Edit(int i) { return items_.GetData()[i]; }
  // Replaces the newest record of the same kind (trend views: same tick mode),
  // makes room by dropping the 5 oldest when full, then appends.
  void Push(const VIEW_ATTR_13& record);
  // Index of the newest record of the kind, or -1.
  int FindNewest(int16_t kind) const;
  // Drops the n newest records (all when fewer).
  void DropNewest(int n);

 private:
  EArray<VIEW_ATTR_13> items_;
};

// Who builds the views, and what a kind without a class becomes.
enum class ViewSituation { kSplit, kPageRead, kSwitch };

class PaneView;
struct MVCDATA_12;
struct PaneNode;
class TMultiViewMain;

struct ViewBuildArgs {
  const VIEW_ATTR_13* request = nullptr;  // null: a view from its own defaults
  MVCDATA_12* data = nullptr;             // null: defaults are made
  ViewHistory* history = nullptr;         // null: a new one
  int news_start = 1;
  TMultiViewMain* page = nullptr;  // owner page of a windowed view
  PaneNode* node = nullptr;        // the leaf that will hold it, when known
  // The instruments the request hands over (beside the record, never in it);
  // a view that pages through instruments keeps its own share of them.
  InstrumentList handOver;
};

class ViewFactory {
 public:
  using Builder = std::function<PaneView*(const ViewBuildArgs&)>;
  void Register(int16_t kind, Builder builder) { builders_[kind] = std::move(builder); }
  // Kind 0 is the blank pane. A kind without a class gives a blank pane, or,
  // when switching a pane's view, a quote list from its own defaults.
  PaneView* Build(int16_t kind, ViewSituation situation, const ViewBuildArgs& args) const;

 private:
  std::map<int16_t, Builder> builders_;
};
