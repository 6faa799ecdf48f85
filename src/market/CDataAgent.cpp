// The agents' array, subscriptions, notification and the dispatch of
// downloads and history requests.
#include "market/CDataAgent.h"

#include <cstring>
#include <vector>

#include "core/MemAlloc.h"
#include "market/IInfoRequests.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "platform/windows/MessageQueue.h"

namespace {

// Starts at 1, while an emptied slot has sequence 0.
std::uint32_t g_sequence = 1;

// Zeroing makes the slot inactive and its buffers null. baseAgent needs -1 because 0 is a valid
// agent index.
CDataAgent EmptyAgent() {
  CDataAgent a{};
  a.baseAgent = -1;
  return a;
}

// Market and index decide; the class held in the handle is not compared.
bool SameInstrument(const CDataAgent& a, std::uint32_t handle) {
  STKPTR p = STKPTR::FromValue(handle);
  return a.instrument.market == p.market && a.instrument.index == p.index;
}

void FreeBuffers(CDataAgent& a) {
  MemFree(a.data);
  MemFree(a.minuteBars);
  a.data = nullptr;
  a.minuteBars = nullptr;
  a.capacity = 0;
  a.count = 0;
}

bool IsBarKind(int kind) { return kind >= kAgentBarsFirst && kind <= kAgentBarsLast; }

// Runs the agent's loader or bar build; true when it has data to show.
bool LoadAgent(int index, bool request) {
  CDataAgent* a = CDataAgent::At(index);
  if (!a) return false;
  switch (a->kind) {
    case kAgentTicks:
      return a->LoadTicks(request);
    case kAgentRecentTicks:
      return a->LoadRecentTicks(request);
    case kAgentTrend:
      return a->LoadTrend(request);
    default:
      // The request argument is not passed on for bars: they are rebuilt in full with request
      // false.
      if (IsBarKind(a->kind)) return a->BuildBars(true, false);
      return true;
  }
}

// Whether downloaded data of kind k and cycle c concerns the agent.
bool DownloadConcerns(const CDataAgent& a, int k, int c) {
  switch (k) {
    case kDownloadMinuteBars: {
      if (a.kind != kAgentMinuteBars) return false;
      // Each cycle answers to one download size, the largest that divides it: 120 takes 60-minute
      // data, 15 takes 5-minute data and 3 takes 1-minute data. RequestHistory splits cycles the
      // same way.
      const std::uint32_t n = a.cycle;
      if (c == 60) return n % 60 == 0;
      if (c == 5) return n % 5 == 0 && n % 60 != 0;
      if (c == 1) return n % 5 != 0;
      return false;
    }
    // Week, month and quarter agents are concerned too, whatever cycle the download names.
    case kDownloadDayBars:
      return a.kind >= kAgentDayBars && a.kind <= kAgentQuarterBars;
    case kDownloadTicks:
    case kDownloadRecentTicks:
    case kAgentEmpty:
      // The cycle is left out of the comparison because tick agents use that field as a running
      // count of live ticks.
      return a.kind == k;
    default:
      // Trend downloads end here, so they must carry the cycle the trend agent was subscribed
      // with, which is 0 for those that bar agents subscribe to.
      return a.kind == k && a.cycle == static_cast<std::uint32_t>(c);
  }
}

}  // namespace

EArray<CDataAgent>& CDataAgent::Agents() {
  static EArray<CDataAgent> agents(64);
  return agents;
}

namespace {
// The array is made at start-up, so its first 64 slots never wait on a later allocation.
[[maybe_unused]] const bool g_agentsMade = (CDataAgent::Agents(), true);
}  // namespace

// Only the range is checked. An emptied slot is still returned, so callers test IsActive
// themselves.
CDataAgent* CDataAgent::At(int agent) {
  EArray<CDataAgent>& all = Agents();
  if (agent < 0 || agent >= all.GetCount()) return nullptr;
  return all.GetData() + agent;
}

void CDataAgent::ReleaseAll() {
  EArray<CDataAgent>& all = Agents();
  // The agents hold raw buffer pointers and have no destructor, so the buffers must be freed
  // before the array is emptied.
  for (int i = 0; i < all.GetCount(); ++i) FreeBuffers(all.GetData()[i]);
  all.RemoveAll();
}

// Joins an active agent with the same instrument, kind and cycle if it has room for the
// subscriber; otherwise it sets up a slot and loads the data before returning. A full agent is
// passed over, so the same data can be held by two agents. Returns -1 when no slot can be added.
int CDataAgent::Subscribe(std::uint32_t handle, int kind, std::uint32_t cycle, std::intptr_t subscriber, int type) {
  EArray<CDataAgent>& all = Agents();
  const STKPTR p = STKPTR::FromValue(handle);
  int free = -1;
  for (int i = 0; i < all.GetCount(); ++i) {
    CDataAgent& a = all.GetData()[i];
    if (!a.IsActive()) {
      // The first free slot is only noted, since a matching agent may still follow.
      if (free < 0) free = i;
      continue;
    }
    if (!SameInstrument(a, handle) || a.kind != kind || a.cycle != cycle) continue;
    if (type == kSubscriberWindow && a.windowCount < kAgentMaxWindows) {
      a.windows[a.windowCount++] = static_cast<HWND>(subscriber);
      return i;
    }
    if (type == kSubscriberAgent && a.dependentCount < kAgentMaxDependents) {
      a.dependents[a.dependentCount++] = static_cast<std::int32_t>(subscriber);
      return i;
    }
  }
  int index = free;
  if (index < 0) {
    index = all.Add(EmptyAgent());
    if (index < 0) return -1;
  } else {
    all.GetData()[index] = EmptyAgent();
  }
  CDataAgent& a = all.GetData()[index];
  a.instrument = p;
  a.kind = static_cast<std::uint8_t>(kind);
  a.cycle = cycle;
  // A fresh number for each new agent lets NotifyAgent notice that a slot has changed hands.
  a.sequence = g_sequence++;
  // The subscriber is entered before any loading. For bars this matters: the nested Subscribe
  // below would otherwise see this slot as inactive and could take it for the trend agent.
  if (type == kSubscriberWindow) {
    a.windows[a.windowCount++] = static_cast<HWND>(subscriber);
  } else {
    a.dependents[a.dependentCount++] = static_cast<std::int32_t>(subscriber);
  }
  switch (kind) {
    case kAgentTicks:
      a.recordSize = sizeof(STKTICK);
      a.LoadTicks(true);
      break;
    case kAgentRecentTicks:
      a.recordSize = sizeof(STKTICK);
      a.LoadRecentTicks(true);
      break;
    case kAgentTrend:
      a.recordSize = sizeof(TrendMinuteRecord);
      a.LoadTrend(true);
      break;
    default:
      if (IsBarKind(kind)) {
        a.recordSize = sizeof(KLineBar);
        // The trend subscription may move the array: look the agent up again after it.
        const int base = Subscribe(handle, kAgentTrend, 0, index, kSubscriberAgent);
        CDataAgent& bars = all.GetData()[index];
        // base is -1 when no trend agent could be made; the bars are built all the same.
        bars.baseAgent = base;
        bars.BuildBars(true, false);
      }
      break;
  }
  // The loaders' results are not looked at, so a valid index does not prove that data was loaded.
  return index;
}

void CDataAgent::Unsubscribe(int agent, std::intptr_t subscriber, int type) {
  CDataAgent* a = At(agent);
  if (!a || !a->IsActive()) return;
  bool removed = false;
  if (type == kSubscriberWindow) {
    for (int i = 0; i < a->windowCount; ++i) {
      if (a->windows[i] != static_cast<HWND>(subscriber)) continue;
      // Closes the gap so that the first windowCount entries stay in use. One entry goes per call,
      // so a window subscribed twice must unsubscribe twice.
      std::memmove(a->windows + i, a->windows + i + 1, sizeof(HWND) * static_cast<std::size_t>(a->windowCount - i - 1));
      --a->windowCount;
      removed = true;
      break;
    }
  } else {
    for (int i = 0; i < a->dependentCount; ++i) {
      if (a->dependents[i] != static_cast<std::int32_t>(subscriber)) continue;
      std::memmove(a->dependents + i, a->dependents + i + 1,
                   sizeof(std::int32_t) * static_cast<std::size_t>(a->dependentCount - i - 1));
      --a->dependentCount;
      removed = true;
      break;
    }
  }
  // Nothing is released for an unknown subscriber or while another one remains.
  if (!removed || a->IsActive()) return;
  // Saved before the slot is wiped; the last line needs it to give up the trend agent, which is
  // freed in turn if this was its last subscriber.
  const int base = a->baseAgent;
  FreeBuffers(*a);
  *a = EmptyAgent();
  if (base >= 0) Unsubscribe(base, agent, kSubscriberAgent);
}

bool CDataAgent::GetData(int agent, const void** records, int* count) {
  *records = nullptr;
  *count = 0;
  const CDataAgent* a = At(agent);
  if (!a || !a->IsActive()) return false;
  *records = a->data;
  *count = a->count;
  // The pointer leads into the agent's own buffer. With 120 records it starts at record 70 and the
  // count is 50.
  if (a->kind == kAgentRecentTicks && a->count > kRecentTicksShown) {
    *records = static_cast<const STKTICK*>(a->data) + (a->count - kRecentTicksShown);
    *count = kRecentTicksShown;
  }
  return true;
}

void NotifyAgent(int agent, WPARAM wParam, bool dependents) {
  // A handler may subscribe or unsubscribe, which can move the array or free
  // this agent: work from copies and find the agent again after every send.
  const CDataAgent* a = CDataAgent::At(agent);
  if (!a || !a->IsActive()) return;
  const std::uint32_t sequence = a->sequence;
  // An index alone is not enough, because a handler may have freed the agent and a new one may
  // occupy its slot; the sequence tells them apart.
  const auto same = [&] {
    const CDataAgent* now = CDataAgent::At(agent);
    return now && now->IsActive() && now->sequence == sequence ? now : nullptr;
  };
  const std::vector<HWND> windows(a->windows, a->windows + a->windowCount);
  for (HWND w : windows) {
    const CDataAgent* now = same();
    if (!now) return;
    bool still = false;
    // A window that an earlier handler unsubscribed is still in the copied list and must not be
    // sent the message.
    for (int i = 0; i < now->windowCount && !still; ++i) still = now->windows[i] == w;
    if (still) SendMessage(w, UM_AGENT_DATA, wParam, static_cast<LPARAM>(agent));
  }
  const CDataAgent* now = same();
  if (!now || !dependents) return;
  struct Dependent {
    int index;
    std::uint32_t sequence;
  };
  std::vector<Dependent> deps;
  for (int i = 0; i < now->dependentCount; ++i) {
    const CDataAgent* d = CDataAgent::At(now->dependents[i]);
    if (d) deps.push_back({now->dependents[i], d->sequence});
  }
  for (const Dependent& dep : deps) {
    CDataAgent* d = CDataAgent::At(dep.index);
    // Skips a dependent that was freed, replaced or tied to another base while earlier handlers
    // ran.
    if (!d || !d->IsActive() || d->sequence != dep.sequence || d->baseAgent != agent) continue;
    // Progress values are passed on without a rebuild, since no records have changed yet.
    if (wParam == 0 || wParam == 100) d->BuildBars(false, false);
    // The false stops the notification at this level, so dependents of a dependent are not
    // visited.
    NotifyAgent(dep.index, wParam, false);
  }
}

void CDataAgent::Reload(int agent) {
  CDataAgent* a = At(agent);
  if (!a || !a->IsActive()) return;
  if (IsBarKind(a->kind)) {
    // The trend is loaded again before the bars are built from it; its own
    // windows hear of it when the trend agent itself is reloaded.
    if (a->baseAgent >= 0) LoadAgent(a->baseAgent, true);
    if (CDataAgent* bars = At(agent)) bars->BuildBars(true, false);
  } else {
    LoadAgent(agent, true);
  }
  NotifyAgent(agent, 100);
}

void CDataAgent::ReloadMarket(int market, int cls) {
  // The count is taken once: agents added by handlers during the loop are not visited, and
  // Subscribe has already loaded them.
  const int count = Agents().GetCount();
  for (int i = 0; i < count; ++i) {
    const CDataAgent* a = At(i);
    if (!a || !a->IsActive()) continue;
    if (market != 255 && a->instrument.market != market) continue;
    if (cls != 255 && a->instrument.cls != cls) continue;
    Reload(i);
  }
}

void CDataAgent::DispatchDownload(std::uint32_t handle, int kind, int cycle, WPARAM wParam) {
  const int count = Agents().GetCount();
  for (int i = 0; i < count; ++i) {
    CDataAgent* a = At(i);
    if (!a || !a->IsActive() || !SameInstrument(*a, handle) || !DownloadConcerns(*a, kind, cycle)) continue;
    // Records are read again only on completion, and without a new request; other values just go
    // to the windows. A finished trend download reaches its bar agents through NotifyAgent.
    if (wParam == 100) {
      if (IsBarKind(a->kind)) {
        a->BuildBars(true, false);
      } else {
        LoadAgent(i, false);
      }
    }
    NotifyAgent(i, wParam);
  }
}

void CDataAgent::RequestHistory(int agent) {
  const CDataAgent* a = At(agent);
  if (!a || !a->IsActive() || a->count >= Settings().maxDataRecords) return;
  int serverCycle = 0, count = 1;
  const int n = static_cast<int>(a->cycle);
  switch (a->kind) {
    case kAgentMinuteBars:
      // Asks for the largest unit that divides the cycle and multiplies the count: 120 minutes
      // becomes code 7 with count 2, 15 becomes code 4 with count 3, and 3 becomes code 1 with
      // count 3.
      if (n % 60 == 0) {
        serverCycle = 7, count = n / 60;
      } else if (n % 5 == 0) {
        serverCycle = 4, count = n / 5;
      } else {
        serverCycle = 1, count = n;
      }
      break;
    case kAgentDayBars:
      serverCycle = 8, count = n;
      break;
    case kAgentWeekBars:
      serverCycle = 9;
      break;
    case kAgentMonthBars:
      serverCycle = 10;
      break;
    case kAgentQuarterBars:
      serverCycle = 11;
      break;
    default:
      // Ticks and trend have no history request.
      return;
  }
  if (IInfoRequests* client = InfoClient()) {
    client->RequestBars(a->instrument.market, a->instrument.index, serverCycle, count, 1, a->sequence);
  }
}

// n counts only for periods 3 and 12, where it is the number of minutes or days. Week, month and
// quarter leave the switch to get cycle 1, as does any code not listed, such as 8, which becomes
// single day bars.
void CycleToAgentKind(int period, int n, int* kind, std::uint32_t* cycle) {
  *kind = kAgentMinuteBars;
  switch (period) {
    case 1:
      *cycle = 1;
      return;
    case 2:
      *cycle = 3;
      return;
    case 3:
      *cycle = static_cast<std::uint32_t>(n);
      return;
    case 4:
      *cycle = 5;
      return;
    case 5:
      *cycle = 15;
      return;
    case 6:
      *cycle = 30;
      return;
    case 7:
      *cycle = 60;
      return;
    case 13:
      *cycle = 120;
      return;
    case 14:
      *cycle = 240;
      return;
    case 12:
      *kind = kAgentDayBars;
      *cycle = static_cast<std::uint32_t>(n);
      return;
    case 9:
      *kind = kAgentWeekBars;
      break;
    case 10:
      *kind = kAgentMonthBars;
      break;
    case 11:
      *kind = kAgentQuarterBars;
      break;
    default:
      *kind = kAgentDayBars;
      break;
  }
  *cycle = 1;
}

// Not an exact inverse: period 3 with n 15 is stored as cycle 15 and comes back as 5, and period
// 12 with n 1 comes back as 8. Kinds without a period give 0.
int AgentKindToPeriod(int kind, std::uint32_t cycle) {
  switch (kind) {
    case kAgentMinuteBars:
      switch (cycle) {
        case 240:
          return 14;
        case 120:
          return 13;
        case 60:
          return 7;
        case 30:
          return 6;
        case 15:
          return 5;
        case 5:
          return 4;
        case 3:
          return 2;
        case 1:
          return 1;
        default:
          return 3;
      }
    case kAgentDayBars:
      return cycle == 1 ? 8 : 12;
    case kAgentWeekBars:
      return 9;
    case kAgentMonthBars:
      return 10;
    case kAgentQuarterBars:
      return 11;
    default:
      return 0;
  }
}
