/*
 * Runs the book's flow. wait stores a page's newest reply after sending the one it replaces.
 * answer queues the results of the current generation. send flushes the replies of pages that have
 * answers ready. drop_all refuses everything and starts a new generation. send_ready packs a reply
 * up to kReplyBytes: it finishes any partial answer before the queued ones and turns an oversized
 * answer into a Partial that is sent in cuts that keep UTF-8 whole.
 */
#include "reply_book.hpp"

#include <algorithm>

namespace appshell {

// The next part that fits the reply's share, cut where a UTF-8 sequence begins; false when none fits.
bool ReplyBook::add_part(Partial& partial, BridgeReply& reply) {
  const std::string_view rest = std::string_view(partial.text).substr(partial.sent);
  // Room left in the reply, clamped to zero once the reply is full. For example, a 131072 limit
  // with 131000 bytes used leaves 72.
  std::size_t cut = std::min(rest.size(), kReplyBytes - std::min(kReplyBytes, reply.bytes()));
  while (cut > 0 && cut < rest.size() && (static_cast<unsigned char>(rest[cut]) & 0xC0) == 0x80) --cut;
  if (cut == 0) return false;
  reply.add_part(partial.id, rest.substr(0, cut), cut == rest.size());
  partial.sent += cut;
  return true;
}

void ReplyBook::send_ready(Page& page) {
  BridgeReply reply;
  while (reply.bytes() < kReplyBytes && (page.partial || !page.ready.empty())) {
    if (page.partial) {
      // There is no room for even one whole character, so the rest goes with the page's next
      // reply.
      if (!add_part(*page.partial, reply)) break;
      if (page.partial->sent == page.partial->text.size()) page.partial.reset();
      continue;
    }
    const std::uint64_t id = page.ready.front().first;
    std::string text = encode_envelope(page.ready.front().second);
    page.ready.pop_front();  // its bytes are in the text now
    // An answer over the limit becomes a Partial, which the next turn of the loop sends in pieces.
    // A smaller answer is added whole, even when it takes the reply past the limit, and the loop
    // then stops.
    if (text.size() > kReplyBytes) {
      page.partial = Partial{id, std::move(text)};
    } else {
      reply.add(id, text);
    }
  }
  // Taken out first: sending may run WebKit's code, which must find the book in order.
  auto waiting = std::move(page.waiting);
  // waiting is set here, because both callers reach send_ready only when the page has a reply
  // waiting.
  waiting->send(std::move(reply).take());
}

void ReplyBook::make_room() {
  if (pages_.size() < kMaxPages) return;
  // The page with the smallest last_wait, the one whose newest message is oldest, is removed. Its
  // waiting reply is refused only after the erase.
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
  // waits_ goes up on every wait across all pages, so last_wait orders the pages by how recently
  // they waited.
  found->second.last_wait = ++waits_;
  if (found->second.waiting) send_ready(found->second);
  found->second.waiting = std::move(reply);
}

void ReplyBook::answer(std::uint64_t generation, std::string_view page, BridgeAnswer answer) {
  // Answers from before a drop_all carry an older generation and are thrown away.
  if (generation != generation_) return;
  if (auto found = pages_.find(page); found != pages_.end()) found->second.ready.push_back(std::move(answer));
}

void ReplyBook::send() {
  for (auto& [name, page] : pages_) {
    if (page.waiting && (page.partial || !page.ready.empty())) send_ready(page);
  }
}

void ReplyBook::drop_all(const std::string& reason) {
  generation_++;
  // Swapped out first, so the book is already empty and in the new generation while the refuse
  // calls run.
  std::map<std::string, Page, std::less<>> gone;
  gone.swap(pages_);
  for (auto& [name, page] : gone) {
    if (page.waiting) page.waiting->refuse(reason);
  }
}

}  // namespace appshell
