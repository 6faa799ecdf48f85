/*
 * Keeps a queue of noted statement queries and matches each arriving answer to the oldest one
 * still waiting. NoteStatementQuery stamps and appends, and TakeStatementQuery drops expired
 * entries before it removes the front one, so queries must be noted in the order they were asked.
 * The module also holds the pointer to the current receiver, without owning it, and has helpers
 * for the answer's file or text.
 */
#include "trade/SettlementReceiver.h"

#include <deque>
#include <filesystem>

#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/text/GbkCodec.h"

namespace {
SettlementReceiver* g_receiver = nullptr;
std::deque<StatementQuery> g_queries;  // GUI thread only, oldest first
}  // namespace

void SetSettlementReceiver(SettlementReceiver* receiver) { g_receiver = receiver; }
SettlementReceiver* CurrentSettlementReceiver() { return g_receiver; }

void NoteStatementQuery(StatementQuery query) {
  query.askedMs = platform::MonotonicMs();
  g_queries.push_back(std::move(query));
}

StatementQuery TakeStatementQuery() {
  // Entries are in time order, so expiry can stop at the first fresh one; an age of exactly 60000
  // ms still waits.
  const std::uint64_t now = platform::MonotonicMs();
  while (!g_queries.empty() && now - g_queries.front().askedMs > kStatementAnswerTimeoutMs) g_queries.pop_front();
  if (g_queries.empty()) return {};
  StatementQuery q = std::move(g_queries.front());
  g_queries.pop_front();
  return q;
}

void ForgetStatementQueries() { g_queries.clear(); }

void ForgetStatementQuery(const StatementQuery& query) {
  for (auto it = g_queries.begin(); it != g_queries.end(); ++it) {
    // The stamp is not compared, as it is set on the queue's own copy.
    if (it->asker == query.asker && it->day == query.day && it->walk == query.walk) {
      g_queries.erase(it);
      return;
    }
  }
}

bool DeleteLibraryTempFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link is refused here.
  if (path.empty() || !fs::is_regular_file(fs::symlink_status(path, ec))) return false;
  const fs::path folder = fs::weakly_canonical(platform::GetTempFolder(), ec);
  if (ec) return false;
  const fs::path parent = fs::canonical(fs::path(path).parent_path(), ec);
  if (ec) return false;
  // The parent must lie inside the temporary folder (the folder itself or below it).
  auto f = folder.begin(), p = parent.begin();
  for (; f != folder.end() && !f->empty(); ++f, ++p)
    if (p == parent.end() || *p != *f) return false;
  return platform::DeleteFilePath(path);
}

bool IsStatementMissingText(const std::string& gbk) {
  static const std::string unpublished = platform::GBK("未发布"), ungenerated = platform::GBK("未生成");
  return gbk.find(unpublished) != std::string::npos || gbk.find(ungenerated) != std::string::npos;
}
