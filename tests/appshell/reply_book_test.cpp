// The bridge's bookkeeping of replies without a web view: which reply carries which answers, and what is
// let go when a page goes.

#include "reply_book.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using appshell::BridgeAnswer;
using appshell::ReplyBook;
using nlohmann::json;

// What became of each reply, by its name: "sent <text>" or "refused <reason>".
using Outcomes = std::vector<std::string>;

class RecordedReply final : public ReplyBook::Reply {
 public:
  RecordedReply(std::string name, std::shared_ptr<Outcomes> outcomes)
      : name_(std::move(name)), outcomes_(std::move(outcomes)) {}
  void send(std::string answers) override { outcomes_->push_back(name_ + " sent " + answers); }
  void refuse(const std::string& reason) override { outcomes_->push_back(name_ + " refused " + reason); }

 private:
  std::string name_;
  std::shared_ptr<Outcomes> outcomes_;
};

struct ReplyBookTest : ::testing::Test {
  ReplyBook book;
  std::shared_ptr<Outcomes> outcomes = std::make_shared<Outcomes>();

  void wait(const std::string& page, const std::string& reply) {
    book.wait(page, std::make_unique<RecordedReply>(reply, outcomes));
  }
  void answer(const std::string& page, std::uint64_t id, std::uint64_t generation = 0) {
    book.answer(generation ? generation : book.generation(), page, BridgeAnswer{id, {{"ok", true}, {"value", id}}});
  }
  Outcomes taken() { return std::exchange(*outcomes, {}); }
};

constexpr const char* kOne = R"([1,{"ok":true,"value":1}])";
constexpr const char* kTwo = R"([2,{"ok":true,"value":2}])";

TEST_F(ReplyBookTest, AWaitingReplyTakesEveryAnswerReadyWhenItGoesAndOnlyTheNewestWaits) {
  wait("p", "m1");
  book.send();
  EXPECT_EQ(taken(), Outcomes{}) << "nothing ready, so the reply waits";
  answer("p", 1);
  answer("p", 2);
  book.send();
  EXPECT_EQ(taken(), Outcomes{"m1 sent [" + std::string(kOne) + "," + kTwo + "]"});

  // A page that posts again while its message waits: the older reply goes at once, empty or with what is
  // ready, and the newer one waits.
  wait("p", "m2");
  wait("p", "m3");
  EXPECT_EQ(taken(), Outcomes{"m2 sent []"});
  answer("p", 1);
  wait("p", "m4");
  EXPECT_EQ(taken(), Outcomes{"m3 sent [" + std::string(kOne) + "]"});
  answer("p", 2);
  book.send();
  EXPECT_EQ(taken(), Outcomes{"m4 sent [" + std::string(kTwo) + "]"});
  // Answers wait for the page's next reply when none is waiting.
  answer("p", 1);
  book.send();
  EXPECT_EQ(taken(), Outcomes{});
  wait("p", "m5");
  book.send();
  EXPECT_EQ(taken(), Outcomes{"m5 sent [" + std::string(kOne) + "]"});
}

TEST_F(ReplyBookTest, APageReplacedMidTurnHasItsReplyRefusedAndItsLateAnswersGoNowhere) {
  wait("old", "m1");
  answer("old", 1);  // ready, not yet sent
  const auto old_generation = book.generation();
  book.drop_all("the page has gone");
  EXPECT_EQ(taken(), Outcomes{"m1 refused the page has gone"});
  EXPECT_EQ(book.pages(), 0u);

  // The next page's message, then an answer of a call the old page made: it reaches neither page.
  wait("new", "n1");
  answer("old", 2, old_generation);
  answer("new", 2, old_generation);
  book.send();
  EXPECT_EQ(taken(), Outcomes{});
  answer("new", 1);
  book.send();
  EXPECT_EQ(taken(), Outcomes{"n1 sent [" + std::string(kOne) + "]"});
}

TEST_F(ReplyBookTest, AnswersForAPageThatNeverPresentedTheKeyAreDropped) {
  answer("made-up", 1);
  EXPECT_EQ(book.pages(), 0u);
  wait("made-up", "m1");
  book.send();
  EXPECT_EQ(taken(), Outcomes{}) << "the answer that came before the page is not kept";
}

TEST_F(ReplyBookTest, HoldsABoundedNumberOfPagesAndLetsGoOfTheOneThatWaitedLongestAgo) {
  for (std::size_t i = 0; i < ReplyBook::kMaxPages; i++) wait("p" + std::to_string(i), "m" + std::to_string(i));
  wait("p0", "m0 again");  // p0 is now the newest
  EXPECT_EQ(taken(), Outcomes{"m0 sent []"});
  answer("p1", 1);
  wait("one too many", "x");
  EXPECT_EQ(taken(), Outcomes{"m1 refused " + std::string(ReplyBook::kPageReplaced)});
  EXPECT_EQ(book.pages(), ReplyBook::kMaxPages);
  // p1 comes back as a new page, without the answer that went with it, in the place of the page that now
  // waited longest ago.
  wait("p1", "m1 again");
  book.send();
  EXPECT_EQ(taken(), Outcomes{"m2 refused " + std::string(ReplyBook::kPageReplaced)});
}

TEST_F(ReplyBookTest, AReplyCarriesAboutItsShareOfAnswerTextAndALargerAnswerInParts) {
  wait("p", "m");
  const auto answer_of = [&](std::uint64_t id, std::string value) {
    book.answer(book.generation(), "p", BridgeAnswer{id, {{"ok", true}, {"value", std::move(value)}}});
  };
  for (std::uint64_t id = 1; id <= 3; id++) answer_of(id, std::string(ReplyBook::kReplyBytes / 3, 'x'));
  // Text whose parts must not cut a UTF-8 sequence, with quotes to escape.
  std::string large;
  while (large.size() < ReplyBook::kReplyBytes * 2) large += "\"\xC3\xA9\xE2\x82\xAC";
  answer_of(4, large);
  answer_of(5, "small");
  std::map<std::uint64_t, json> whole;
  std::map<std::uint64_t, std::string> parts;
  std::vector<std::size_t> reply_bytes;
  for (int reply = 0; reply < 6; reply++) {
    book.send();
    for (const auto& outcome : taken()) {
      const auto text = outcome.substr(outcome.find(" sent ") + 6);
      reply_bytes.push_back(text.size());
      for (const auto& [id, envelope] : json::parse(text).get<std::vector<std::pair<std::uint64_t, json>>>()) {
        if (!envelope.contains("part")) {
          whole[id] = envelope;
        } else if (parts[id] += envelope["part"].get<std::string>(); envelope.value("end", false)) {
          whole[id] = json::parse(parts[id]);
        }
      }
    }
    wait("p", "m");
  }
  ASSERT_EQ(whole.size(), 5u);
  EXPECT_EQ(whole[4]["value"], large);
  EXPECT_EQ(whole[5]["value"], "small");
  for (auto bytes : reply_bytes) EXPECT_LT(bytes, ReplyBook::kReplyBytes * 3 / 2);
  EXPECT_GE(reply_bytes.size(), 4u) << "the large answer took several replies";
}

}  // namespace
