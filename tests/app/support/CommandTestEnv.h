// An install tree with three markets (two stock markets of seven classes each
// and one futures market), the fake loop, a recording main window and an
// executor over them. Boards: M = 3 markets, C = 7 classes in market 0.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/CommandExecutor.h"
#include "app/support/RecordingTarget.h"
#include "market/MarketTestEnv.h"
#include "market/TBlockGroup.h"
#include "platform/text/GbkCodec.h"

class CommandTestEnv {
 public:
  CommandTestEnv() {
    auto stockMarket = [](const char* name, const char* folder) {
      fixtures::MarketDesc m;
      m.type = 1;
      m.name = name;
      m.folder = folder;
      m.ext = folder;
      m.capacity = 100;
      m.classes.assign(7, fixtures::ClassDesc{});
      return m;
    };
    fixtures::MarketDesc futures;
    futures.type = 2;
    futures.name = "FU";
    futures.folder = "fu";
    futures.ext = "fu";
    built = env.Build({stockMarket("SH", "sh"), stockMarket("SZ", "sz"), futures},
                      {{{0, 0, "000001", "I", 100, 1, 2, 0}, {0, 1, "600000", "P", 100, 1, 2, 1}},
                       {{1, 0, "399001", "I", 100, 1, 2, 0}},
                       {{2, 0, "IF2412", "F", 1, 1, 0, 0}}});
  }

  // Calls to the main window and views, then what was posted or shown, in the form
  // "page <msg> view <lParam>", "view <id> msg <msg> <wParam>", "view <id> strip click",
  // "box <caption>:<text>" and "open <address>".
  std::vector<std::string> Effects() {
    env.driver.ProcessPending();
    std::vector<std::string> out = target.calls;
    for (const auto& m : target.page_.messages) {
      if (m.msg >= 2000) out.push_back("page " + std::to_string(m.msg) + " view " + std::to_string(m.lParam));
    }
    for (ViewId id = 1; id <= target.ViewCount(); ++id) {
      for (const auto& m : target.View(id).window.messages) {
        if (m.msg >= 2000)
          out.push_back("view " + std::to_string(id) + " msg " + std::to_string(m.msg) + " " +
                        std::to_string(m.wParam));
      }
      if (!target.View(id).strip.Of(WM_LBUTTONDOWN).empty())
        out.push_back("view " + std::to_string(id) + " strip click");
    }
    for (const std::string& box : env.Boxes()) out.push_back("box " + box);
    for (const auto& e : env.driver.Shell().Events()) out.push_back("open " + e.target);
    return out;
  }
  bool HasEffect(const std::string& wanted) {
    const std::vector<std::string> all = Effects();
    return std::any_of(all.begin(), all.end(),
                       [&](const std::string& e) { return e.find(wanted) != std::string::npos; });
  }
  MarketTestEnv env;
  bool built = false;
  RecordingTarget target;
  CommandExecutor exec{target, nullptr};
};
