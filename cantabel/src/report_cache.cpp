/*
 * Keeps two process-wide caches, each behind its own mutex. The first is a most-recent-first list
 * of base64 covers keyed by identity, bounded by entry count and total size. The second holds the
 * records of the last serialised report together with their text. FindCover moves a hit to the
 * front, so KeepCover's trimming drops the least recently used covers first. SerializeRecords
 * takes the previous report's entries out, reuses the text of any equal record, and stores the new
 * report in their place. ClearReportCache empties both caches without freeing them under a lock.
 */
#include <nlohmann/json.hpp>

#include "src/report_cache.hpp"

#include <list>
#include <mutex>
#include <utility>
#include <vector>

#include "src/leaky.hpp"

namespace cantabel {
namespace {

constexpr std::size_t kCoverEntries = 8;
// The bound counts base64 characters, and the front entry is always kept even when it alone
// exceeds it.
constexpr std::size_t kCoverBytes = 48 * 1024 * 1024;

struct CoverEntry {
  std::string identity;
  std::string base64;
};

struct RecordEntry {
  nlohmann::json record;
  std::string text;
};

// Leaves: nothing else is taken while one is held.
std::mutex g_coverCacheMutex;
Leaky<std::list<CoverEntry>> g_coverCache;  // most recent first
std::mutex g_recordCacheMutex;
Leaky<std::vector<RecordEntry>> g_recordCache;  // the records of the last report

}  // namespace

bool FindCover(const std::string& identity, std::string& base64) {
  std::lock_guard lock(g_coverCacheMutex);
  auto& entries = *g_coverCache;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->identity != identity) continue;
    // splice relinks the node at the front without copying its string, so a hit becomes the most
    // recent entry.
    entries.splice(entries.begin(), entries, it);
    base64 = entries.front().base64;
    return true;
  }
  return false;
}

void KeepCover(const std::string& identity, const std::string& base64) {
  std::lock_guard lock(g_coverCacheMutex);
  auto& entries = *g_coverCache;
  // No existing entry with the same identity is looked for, so an identity kept twice appears
  // twice until trimming drops the older copy.
  entries.push_front({identity, base64});
  std::size_t bytes = 0;
  std::size_t kept = 0;
  for (auto it = entries.begin(); it != entries.end();) {
    bytes += it->base64.size();
    // bytes keeps counting erased entries, so once the sum passes the bound every later entry
    // goes. With three 20 MB covers, the sums are 20, 40 and 60 MB, so the third is erased. A
    // ninth entry is always erased on count.
    if (++kept > kCoverEntries || (kept > 1 && bytes > kCoverBytes)) {
      it = entries.erase(it);
    } else {
      ++it;
    }
  }
}

std::string SerializeRecords(nlohmann::json records) {
  std::vector<RecordEntry> previous;
  {
    std::lock_guard lock(g_recordCacheMutex);
    // The entries are moved out under the lock and compared without it, so a concurrent call finds
    // the cache empty and dumps every record.
    previous = std::move(*g_recordCache);
  }
  std::vector<RecordEntry> current;
  std::string text = "[";
  for (auto& record : records) {
    std::string record_text;
    for (auto& entry : previous) {
      // A text already taken by an earlier equal record in this report is skipped by its
      // emptiness, so that record is dumped again.
      if (!entry.text.empty() && entry.record == record) {
        record_text = std::move(entry.text);
        break;
      }
    }
    // If dump throws, the previous entries are already out of the cache and are lost with
    // `current`, leaving the cache empty.
    if (record_text.empty()) record_text = record.dump();
    // text is "[" alone until the first record is appended, so a comma goes before every record
    // but the first.
    if (text.size() > 1) text.push_back(',');
    text.append(record_text);
    current.push_back({std::move(record), std::move(record_text)});
  }
  text.push_back(']');
  std::lock_guard lock(g_recordCacheMutex);
  *g_recordCache = std::move(current);
  return text;
}

void ClearReportCache() noexcept {
  std::list<CoverEntry> covers;
  std::vector<RecordEntry> records;
  {
    std::lock_guard lock(g_coverCacheMutex);
    // Swapping into locals moves the entries out; they are destroyed at the return, after both
    // locks are released.
    covers.swap(*g_coverCache);
  }
  std::lock_guard lock(g_recordCacheMutex);
  records.swap(*g_recordCache);
}

void DestroyReportCache() noexcept {
  g_coverCache.Destroy();
  g_recordCache.Destroy();
}

}  // namespace cantabel
