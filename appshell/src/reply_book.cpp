#include "reply_book.hpp"

#include <algorithm>

namespace appshell {

void ReplyBook::send_ready(Page& page) {
  BridgeReply reply;
  while (!page.ready.empty() && reply.bytes() < kReplyBytes) {
    reply.add(page.ready.front());
    page.ready.pop_front();
  }
  // Taken out first: sending may run WebKit's code, which must find the book in order.
  auto waiting = std::move(page.waiting);
  waiting->send(std::move(reply).take());
}

void ReplyBook::make_room() {
  if (pages_.size() < kMaxPages) return;
  auto oldest = std::ranges::min_element(pages_, {}, [](const auto& entry) { return entry.second.last_wait; });
  auto gone = std::move(oldest->second.waiting);
  pages_.erase(oldest);
  if (gone) gone->refuse(kPageReplaced);
}

void ReplyBook::wait(const std::string& page, std::unique_ptr<Reply> reply) {
  auto found = pages_.find(page);
  if (found == pages_.end()) {
    make_room();
    found = pages_.emplace(page, Page{}).first;
  }
  found->second.last_wait = ++waits_;
  if (found->second.waiting) send_ready(found->second);
  found->second.waiting = std::move(reply);
}

void ReplyBook::answer(std::uint64_t generation, std::string_view page, BridgeAnswer answer) {
  if (generation != generation_) return;
  if (auto found = pages_.find(page); found != pages_.end()) found->second.ready.push_back(std::move(answer));
}

void ReplyBook::send() {
  for (auto& [name, page] : pages_) {
    if (page.waiting && !page.ready.empty()) send_ready(page);
  }
}

void ReplyBook::drop_all(const std::string& reason) {
  generation_++;
  std::map<std::string, Page, std::less<>> gone;
  gone.swap(pages_);
  for (auto& [name, page] : gone) {
    if (page.waiting) page.waiting->refuse(reason);
  }
}

}  // namespace appshell
