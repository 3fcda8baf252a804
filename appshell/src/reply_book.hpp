#pragma once
// The bridge's bookkeeping of replies: the pages that presented the key, the reply each has waiting and
// the answers gathered for it. Apart from WebKit, so that it can be tested alone. Main thread only.
//
// A reply carries every answer to its page ready when it goes (up to a size), so that a busy page gets
// many answers in one message instead of one message each; the page keeps a message waiting while it has
// calls unanswered. Only the page's newest message waits: one that came before it is answered at once,
// with nothing when nothing is ready. A page that posts in more turns than its answers come in would
// otherwise leave its messages waiting without end, each holding its promise and calls in the page and its
// reply here. So a page holds one reply at most, and the book holds a bounded number of pages.

#include "bridge_message.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace appshell {

class ReplyBook {
 public:
  // One message's reply: sent once with a reply's text, or refused; the book does one or the other.
  class Reply {
   public:
    virtual ~Reply() = default;
    virtual void send(std::string answers) = 0;
    virtual void refuse(const std::string& reason) = 0;
  };

  // Pages a book holds at once: a page and the one replacing it, with room to spare. A page beyond them
  // takes the place of the one that waited longest ago.
  static constexpr std::size_t kMaxPages = 8;
  // A reply goes with about this much answer text, so that building and handing it over never holds the
  // main loop long nor makes a large copy in the engine; the rest goes with the page's next messages, an
  // answer larger than this in parts.
  static constexpr std::size_t kReplyBytes = 128u << 10;
  static constexpr const char* kPageReplaced = "the program is keeping replies for too many pages";

  // The answers of calls made before the pages were let go are nobody's.
  [[nodiscard]] std::uint64_t generation() const { return generation_; }

  // A message of `page` that carried the key waits for answers; the page's older waiting reply goes at once
  // with what is ready.
  void wait(const std::string& page, std::unique_ptr<Reply> reply);

  // Kept for the page's next reply; dropped when it belongs to another generation or to a page the book
  // does not hold.
  void answer(std::uint64_t generation, std::string_view page, BridgeAnswer answer);

  // Every page with answers ready and a reply waiting sends that reply.
  void send();

  // Every waiting reply is refused with `reason` and every ready answer dropped; a new generation begins.
  void drop_all(const std::string& reason);

  [[nodiscard]] std::size_t pages() const { return pages_.size(); }

 private:
  // An answer too large for one reply, as text, and how much of it has gone.
  struct Partial {
    std::uint64_t id;
    std::string text;
    std::size_t sent = 0;
  };
  struct Page {
    std::unique_ptr<Reply> waiting;
    std::optional<Partial> partial;  // goes before the answers ready after it
    std::deque<BridgeAnswer> ready;
    std::uint64_t last_wait = 0;  // when the page's newest message came, by the book's count
  };

  static void send_ready(Page& page);
  static bool add_part(Partial& partial, BridgeReply& reply);
  void make_room();

  std::map<std::string, Page, std::less<>> pages_;
  std::uint64_t generation_ = 1;
  std::uint64_t waits_ = 0;
};

}  // namespace appshell
