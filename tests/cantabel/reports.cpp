/*
 * Keeps every report the callback delivers in one process-wide vector, guarded by a mutex. record
 * appends a report and wakes every waiter on the condition variable. Each wait re-checks its
 * predicate under the lock whenever a report arrives, so reports that arrived before the wait
 * began also count.
 */
#include "reports.hpp"

#include <condition_variable>
#include <mutex>

namespace cantabel::testing {

namespace {

std::mutex g_reportsMutex;
std::condition_variable g_reportsCv;
std::vector<std::string> g_reports;

}  // namespace

void Reports::record(const char* json) {
  std::lock_guard lock(g_reportsMutex);
  g_reports.emplace_back(json);
  g_reportsCv.notify_all();
}

std::vector<std::string> Reports::all() {
  std::lock_guard lock(g_reportsMutex);
  return g_reports;
}

std::size_t Reports::count() {
  std::lock_guard lock(g_reportsMutex);
  return g_reports.size();
}

bool Reports::wait_for(std::size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(g_reportsMutex);
  return g_reportsCv.wait_for(lock, timeout, [&] { return g_reports.size() >= n; });
}

void Reports::clear() {
  std::lock_guard lock(g_reportsMutex);
  g_reports.clear();
}

std::string Reports::wait_for_text(const std::string& text, std::chrono::milliseconds timeout) {
  return wait_for_report([&](const std::string& report) { return report.find(text) != std::string::npos; }, timeout);
}

std::string Reports::wait_for_report(const std::function<bool(const std::string&)>& wanted,
                                     std::chrono::milliseconds timeout) {
  std::unique_lock lock(g_reportsMutex);
  std::string found;
  g_reportsCv.wait_for(lock, timeout, [&] {
    for (const auto& report : g_reports) {
      // Scans the whole list, keeping the last match, so the newest qualifying report is returned
      // rather than the first.
      if (wanted(report)) found = report;
    }
    return !found.empty();
  });
  return found;
}

}  // namespace cantabel::testing
