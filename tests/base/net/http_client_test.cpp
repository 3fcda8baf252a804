/*
 * Exercises base::net::Client against a local HttpTestServer that records each request and can
 * delay, drop, stall or drip its answers. Requests are built by at and clients by make_client. The
 * blocking get and send return a response or an Error that carries the stage it failed at, while
 * send_async hands an Outcome to a callback. The tests pin down redirect limits and rules, scheme
 * refusal, time limits, body caps, cancellation, connection and transfer bounds, TLS trust, header
 * checks and streaming. They also check which headers survive a redirect to another origin.
 */
#include "base/net/http_client.hpp"

#include "gzip.hpp"
#include "http_test_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using base::net::Client;
using base::net::ClientOptions;
using base::net::Error;
using base::net::Request;
using sablo::test::Answer;
using sablo::test::HttpTestServer;

// A null cancel means the request has no flag that can abort it; a given flag is read by the
// client while the request runs.
Request at(std::string url, const std::atomic<bool>* cancel = nullptr) {
  Request r;
  r.url = std::move(url);
  r.cancel = cancel;
  return r;
}

// Unwraps Client::create, marking the test failed when no client could be made.
Client make_client(ClientOptions options = {}) {
  auto client = Client::create(std::move(options));
  EXPECT_TRUE(client.has_value());
  return std::move(*client);
}

TEST(HttpClient, SendsHeadersInOrderAndDecodesGzip) {
  Answer answer;
  answer.headers = {{"Content-Encoding", "gzip"}, {"Content-Type", "text/plain; charset=utf-8"}};
  answer.body = sablo::test::gzip("hello, gzip");
  // Routes match the whole target, query included, so "/p?q=1" answers only that exact target.
  HttpTestServer server(HttpTestServer::routes({{"/p?q=1", answer}}));
  ClientOptions options;
  options.user_agent = "Agent/1.0 (test)";
  Client client = make_client(options);

  // Accept-Encoding is passed as given, yet the gzip body below still comes back decoded.
  base::net::HeaderList headers = {
      {"Accept", "*/*"}, {"Accept-Encoding", "gzip, deflate, br"}, {"Range", "bytes=0-"}, {"X-Last", "z"}};
  Request request = at(server.base_url() + "/p?q=1");
  request.headers = headers;
  auto response = client.get(request);
  ASSERT_TRUE(response.has_value()) << response.error().text;
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "hello, gzip");
  EXPECT_EQ(response->content_type, "text/plain; charset=utf-8");

  auto recorded = server.requests().at(0).headers;
  sablo::test::Headers expected = {{"Host", server.base_url().substr(7)}, {"User-Agent", "Agent/1.0 (test)"}};
  expected.insert(expected.end(), headers.begin(), headers.end());
  EXPECT_EQ(recorded, expected);
}

TEST(HttpClient, FollowsTenRedirectsButNotEleven) {
  // /N redirects to /N-1, alternating 302 and 301, and /0 answers, so /10 takes ten redirects and
  // /11 takes eleven.
  auto chain = [](const sablo::test::RecordedRequest& r) {
    int hop = std::stoi(r.target.substr(1));
    if (hop == 0) {
      Answer done;
      done.body = "arrived";
      return done;
    }
    return Answer::redirect("/" + std::to_string(hop - 1), hop % 2 ? 302 : 301);
  };
  HttpTestServer server(chain);
  Client client = make_client();
  auto ten = client.get(at(server.base_url() + "/10"));
  ASSERT_TRUE(ten.has_value()) << ten.error().text;
  EXPECT_EQ(ten->body, "arrived");

  auto eleven = client.get(at(server.base_url() + "/11"));
  ASSERT_FALSE(eleven.has_value());
  EXPECT_EQ(eleven.error().stage, Error::Stage::Request);
  // A redirect past the limit fails at the Request stage, and its text names the URL first asked,
  // not the last hop.
  EXPECT_TRUE(eleven.error().text.starts_with("error sending request for url (" + server.base_url() + "/11): "))
      << eleven.error().text;
}

TEST(HttpClient, RefusesOtherProtocolsAndGuessedSchemes) {
  HttpTestServer server(HttpTestServer::routes({{"/to-file", Answer::redirect("file:///etc/hostname")}}));
  Client client = make_client();
  const std::string urls[] = {"file:///etc/hostname", server.base_url().substr(7) + "/x", "ftp://127.0.0.1/x",
                              server.base_url() + "/to-file", ""};
  for (const auto& url : urls) {
    auto r = client.get(at(url));
    ASSERT_FALSE(r.has_value()) << url;
    EXPECT_EQ(r.error().stage, Error::Stage::Request) << url;
    EXPECT_TRUE(r.error().text.starts_with("error sending request for url (" + url + "): ")) << r.error().text;
  }
}

TEST(HttpClient, ReportsTheStatusAndBinaryBodyOfErrorPages) {
  Answer teapot;
  teapot.status = 418;
  teapot.body = std::string("a\0b", 3);
  HttpTestServer server(HttpTestServer::routes({{"/t", teapot}}));
  auto r = make_client().get(at(server.base_url() + "/t"));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->status, 418);
  EXPECT_EQ(r->body, std::string("a\0b", 3));
}

TEST(HttpClient, DropsAndStallsFailAtTheirStage) {
  auto with = [](Answer::Fault fault) {
    Answer a;
    // Small, so that the half sent before a stall leaves libcurl's speed window quickly.
    a.body = "xxxx";
    a.fault = fault;
    return a;
  };
  HttpTestServer server(HttpTestServer::routes({{"/drop", with(Answer::Fault::Drop)},
                                                {"/drop-body", with(Answer::Fault::DropBody)},
                                                {"/stall", with(Answer::Fault::Stall)},
                                                {"/stall-body", with(Answer::Fault::StallBody)}}));
  ClientOptions options;
  // One second below the speed limit counts as a stall, which keeps the two stall cases short.
  options.low_speed_time = 1s;
  Client client = make_client(options);
  const std::pair<const char*, Error::Stage> cases[] = {{"/drop", Error::Stage::Request},
                                                        {"/drop-body", Error::Stage::Body},
                                                        {"/stall", Error::Stage::Request},
                                                        {"/stall-body", Error::Stage::Body}};
  for (auto [path, stage] : cases) {
    std::string url = server.base_url() + path;
    auto r = client.get(at(url));
    ASSERT_FALSE(r.has_value()) << path;
    EXPECT_EQ(r.error().stage, stage) << path;
    // Body-stage errors carry a different prefix and still report the status of the head that did
    // arrive.
    std::string prefix = stage == Error::Stage::Body ? "error reading response body from url (" + url + "): "
                                                     : "error sending request for url (" + url + "): ";
    EXPECT_TRUE(r.error().text.starts_with(prefix)) << r.error().text;
    if (stage == Error::Stage::Body) {
      EXPECT_EQ(r.error().status, 200);
    }
  }
}

// A server that drips a byte now and then never trips the low-speed limit; one that never answers holds a
// request as long as that limit allows. The time limit ends both, and counts every hop of a redirect.
TEST(HttpClient, ATimeLimitEndsTheWholeRequestHoweverTheServerStalls) {
  Answer drip;
  drip.body = std::string(1000, 'd');
  drip.fault = Answer::Fault::Drip;
  Answer silent;
  silent.fault = Answer::Fault::Stall;
  // Three routes: one that drips its body slowly, one that never answers, and /ok, whose default
  // Answer succeeds.
  std::map<std::string, Answer> routes = {{"/drip", drip}, {"/silent", silent}, {"/ok", Answer{}}};
  // Three hops of 700 ms: each within the limit, together past it.
  for (int hop = 1; hop <= 3; ++hop) {
    Answer slow = Answer::redirect(hop == 3 ? "/ok" : "/hop" + std::to_string(hop + 1));
    slow.delay = 700ms;
    routes["/hop" + std::to_string(hop)] = slow;
  }
  HttpTestServer server(HttpTestServer::routes(routes));
  Client client = make_client();
  for (const std::string path : {"/drip", "/silent", "/hop1"}) {
    SCOPED_TRACE(path);
    Request request = at(server.base_url() + path);
    // 1500 ms is longer than any single 700 ms hop and shorter than the three together, so only a
    // limit that counts across redirects ends /hop1.
    request.time_limit = 1500ms;
    const auto started = std::chrono::steady_clock::now();
    auto r = client.get(std::move(request));
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().text.find("timed out"), std::string::npos) << r.error().text;
    // Far below the 30 s of the low-speed limit, and of the drip's 200 s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
  }
  Request quick = at(server.base_url() + "/ok");
  quick.time_limit = 1500ms;
  // The limit itself does not break a request that finishes in time.
  EXPECT_TRUE(client.get(std::move(quick)).has_value()) << "a request within its limit is answered";
}

TEST(HttpClient, BodyCapRefusesAnnouncedAndDecodedOversizeBodies) {
  Answer announced;
  announced.body = std::string(2000, 'a');
  Answer decoded;  // 60 bytes on the wire, far more once decoded
  decoded.headers = {{"Content-Encoding", "gzip"}};
  decoded.body = sablo::test::gzip(std::string(100000, 'z'));
  Answer fits;
  fits.body = std::string(1000, 'f');
  HttpTestServer server(HttpTestServer::routes({{"/announced", announced}, {"/decoded", decoded}, {"/fits", fits}}));
  Client client = make_client();
  auto capped = [&](const char* path) {
    Request request = at(server.base_url() + path);
    // The cap is set per request, so the plain get further down has none.
    request.max_body_bytes = 1000;
    return client.get(request);
  };

  auto r = capped("/announced");
  ASSERT_FALSE(r.has_value());
  // A body announced larger than the cap is refused at the Request stage before it is read. A gzip
  // body small on the wire fails only once decoding passes 1000 bytes, at the Body stage.
  EXPECT_EQ(r.error().stage, Error::Stage::Request) << r.error().text;
  EXPECT_TRUE(r.error().text.ends_with("): response body is larger than 1000 bytes")) << r.error().text;
  r = capped("/decoded");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().stage, Error::Stage::Body);
  EXPECT_TRUE(r.error().text.ends_with("): response body is larger than 1000 bytes")) << r.error().text;
  r = capped("/fits");
  ASSERT_TRUE(r.has_value()) << r.error().text;
  // A body of exactly the cap, 1000 bytes, is accepted.
  EXPECT_EQ(r->body.size(), 1000u);
  r = client.get(at(server.base_url() + "/decoded"));
  ASSERT_TRUE(r.has_value()) << "the cap is the request's own";
  EXPECT_EQ(r->body.size(), 100000u);
}

TEST(HttpClient, CancelFlagAbortsARunningTransfer) {
  Answer stall;
  stall.fault = Answer::Fault::Stall;
  HttpTestServer server(HttpTestServer::routes({{"/stall", stall}}));
  Client client = make_client();
  std::atomic<bool> cancel{false};
  auto pending = std::async(std::launch::async, [&] { return client.get(at(server.base_url() + "/stall", &cancel)); });
  // Cancelled only once the transfer is under way: the server has its request and holds the answer.
  ASSERT_TRUE(server.wait_for_requests(1));
  cancel = true;
  // Sixty seconds only bounds the wait; the stall never ends on its own, so ready means the flag
  // aborted the transfer.
  ASSERT_EQ(pending.wait_for(60s), std::future_status::ready);
  auto r = pending.get();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "error sending request for url (" + server.base_url() + "/stall): cancelled");
}

TEST(HttpClient, AsyncSendsReturnAtOnceAndEachReportsOnceAlsoWhenTheClientGoes) {
  Answer stall;
  stall.fault = Answer::Fault::Stall;
  Answer ok;
  ok.body = "answered";
  HttpTestServer server(HttpTestServer::routes({{"/stall", stall}, {"/ok", ok}}));
  constexpr int kStalled = 20;
  std::mutex mutex;
  std::condition_variable reported;
  std::vector<std::string> outcomes;
  auto record = [&](base::net::Outcome outcome) {
    std::lock_guard lock(mutex);
    // The body is recorded for a success and the error text for a failure, under the lock because
    // callbacks come from the client's threads.
    outcomes.push_back(outcome ? outcome->body : outcome.error().text);
    reported.notify_all();
  };
  {
    Client client = make_client();
    // Every call comes back while its answer is held: no thread of the caller's waits for it.
    for (int i = 0; i < kStalled; ++i) client.send_async(at(server.base_url() + "/stall"), record);
    client.send_async(at(server.base_url() + "/ok"), record);
    ASSERT_TRUE(server.wait_for_requests(kStalled + 1));
    std::unique_lock lock(mutex);
    // The /ok answer is reported while all twenty stalled requests are still held.
    ASSERT_TRUE(reported.wait_for(lock, 60s, [&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, std::vector<std::string>{"answered"});
  }
  // The client's end cancels the held ones, each reported once, before the destructor returned.
  EXPECT_EQ(outcomes.size(), std::size_t{kStalled + 1});
  EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(),
                       "error sending request for url (" + server.base_url() + "/stall): cancelled"),
            kStalled);
}

// Sends `count` requests at once, each from a thread of its own; true when every one got `body`.
bool all_answered(const Client& client, const HttpTestServer& server, int count, const std::string& body) {
  std::vector<std::future<bool>> all;
  for (int i = 0; i < count; ++i) {
    // The futures capture by reference; every future is joined below before return, so client,
    // server and body outlive them.
    all.push_back(std::async(std::launch::async, [&, i] {
      auto r = client.get(at(server.base_url() + "/r" + std::to_string(i)));
      return r.has_value() && r->body == body;
    }));
  }
  bool answered = true;
  // f.get() comes first so every future is waited on, even after one has failed.
  for (auto& f : all) answered = f.get() && answered;
  return answered;
}

TEST(HttpClient, ConcurrentRequestsShareOneConnectionPool) {
  Answer slow;
  slow.body = "segment";
  slow.delay = 50ms;
  HttpTestServer server([&](const sablo::test::RecordedRequest&) { return slow; });
  Client client = make_client();
  // Three rounds of ten concurrent requests. At most ten connections for thirty requests means
  // later rounds reuse pooled connections.
  for (int round = 0; round < 3; ++round) EXPECT_TRUE(all_answered(client, server, 10, "segment"));
  EXPECT_EQ(server.requests().size(), 30u);
  EXPECT_LE(server.connections(), 10);
}

TEST(HttpClient, ABurstBeyondTheHostLimitWaitsForTheOpenConnections) {
  Answer slow;
  slow.body = "line";
  slow.delay = 20ms;
  HttpTestServer server([&](const sablo::test::RecordedRequest&) { return slow; });
  ClientOptions options;
  options.max_host_connections = 4;
  Client client = make_client(options);
  // Forty requests at once with a host limit of four: all must still be answered, and the server
  // never sees more than four connections.
  EXPECT_TRUE(all_answered(client, server, 40, "line"));
  EXPECT_EQ(server.requests().size(), 40u);
  EXPECT_LE(server.connections(), 4);
}

TEST(HttpClient, TransfersBeyondTheBoundWaitInOrderAndACancelReachesAWaitingOne) {
  Answer stall;
  stall.fault = Answer::Fault::Stall;
  Answer ok;
  ok.body = "answered";
  HttpTestServer server(HttpTestServer::routes({{"/stall", stall}, {"/a", ok}, {"/b", ok}, {"/c", ok}}));
  ClientOptions options;
  // Only one transfer may run at a time; the rest wait in the order they were sent.
  options.max_transfers = 1;
  std::mutex mutex;
  std::condition_variable reported;
  std::vector<std::string> outcomes;
  auto record = [&](const std::string& name) {
    return [&, name](base::net::Outcome outcome) {
      std::lock_guard lock(mutex);
      outcomes.push_back(name + ": " + (outcome ? outcome->body : outcome.error().text));
      reported.notify_all();
    };
  };
  auto reported_count = [&](std::size_t count) {
    std::unique_lock lock(mutex);
    return reported.wait_for(lock, 60s, [&] { return outcomes.size() >= count; });
  };
  Client client = make_client(options);
  std::atomic<bool> stalled_cancel{false};
  std::atomic<bool> a_cancel{false};
  client.send_async(at(server.base_url() + "/stall", &stalled_cancel), record("stall"));
  client.send_async(at(server.base_url() + "/a", &a_cancel), record("a"));
  // Its time limit counts from when it goes out, not while it waits behind the stalled one.
  Request b = at(server.base_url() + "/b");
  b.time_limit = 200ms;
  client.send_async(std::move(b), record("b"));
  client.send_async(at(server.base_url() + "/c"), record("c"));
  // Only the stalled request has reached the server; a, b and c are waiting.
  ASSERT_TRUE(server.wait_for_requests(1));
  // A waiting transfer's cancel ends it without its request going out.
  a_cancel = true;
  ASSERT_TRUE(reported_count(1));
  // a was reported as cancelled while the server still had one request, so it never went out.
  EXPECT_EQ(server.requests().size(), 1u);
  // Longer than b's 200 ms limit, so b can only succeed if its clock starts when it leaves the
  // queue.
  std::this_thread::sleep_for(400ms);
  stalled_cancel = true;
  ASSERT_TRUE(reported_count(4));
  const std::string cancelled = "error sending request for url (" + server.base_url();
  EXPECT_EQ(outcomes,
            (std::vector<std::string>{"a: " + cancelled + "/a): cancelled",
                                      "stall: " + cancelled + "/stall): cancelled", "b: answered", "c: answered"}));
  std::vector<std::string> targets;
  for (const auto& request : server.requests()) targets.push_back(request.target);
  // The cancelled a never reached the server, and b and c went out in order once the stall was
  // cancelled.
  EXPECT_EQ(targets, (std::vector<std::string>{"/stall", "/b", "/c"}));
}

TEST(HttpClient, HttpsWithTheNamedCaOnly) {
  Answer ok;
  ok.body = "secure";
  // The server's certificate is checked only against ca_file, so a client without it must fail at
  // the Request stage.
  HttpTestServer server(HttpTestServer::routes({{"/s", ok}}), HttpTestServer::Tls::On);
  ClientOptions with_ca;
  with_ca.ca_file = server.ca_file();
  auto trusted = make_client(with_ca).get(at(server.base_url() + "/s"));
  ASSERT_TRUE(trusted.has_value()) << trusted.error().text;
  EXPECT_EQ(trusted->body, "secure");

  auto untrusted = make_client().get(at(server.base_url() + "/s"));
  ASSERT_FALSE(untrusted.has_value());
  EXPECT_EQ(untrusted.error().stage, Error::Stage::Request);
}

}  // namespace

TEST(HttpClient, SendsMethodAndBodyAndReportsTrimmedHeadersAndFinalAddress) {
  Answer answer;
  // Values are reported trimmed of spaces and tabs at both ends, duplicates keep their order, and
  // an all-blank value becomes empty.
  answer.headers = {{"X-Dup", "  one \t"}, {"X-Dup", "two"}, {"X-Empty", "   "}};
  // A 307 redirect keeps the method and body, so the second request must still be a PUT with the
  // same bytes.
  HttpTestServer server(HttpTestServer::routes({{"/from", Answer::redirect("/to", 307)}, {"/to", answer}}));
  Client client = make_client();
  Request request = at(server.base_url() + "/from");
  request.method = "PUT";
  request.body = std::string("a\0b", 3);
  auto response = client.send(request);
  ASSERT_TRUE(response.has_value()) << response.error().text;
  EXPECT_EQ(response->url, server.base_url() + "/to");
  base::net::HeaderList dups;
  for (const auto& h : response->headers)
    if (h.first.starts_with("X-")) dups.push_back(h);
  EXPECT_EQ(dups, (base::net::HeaderList{{"X-Dup", "one"}, {"X-Dup", "two"}, {"X-Empty", ""}}));
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].target, "/to");
  EXPECT_EQ(seen[1].method, "PUT");
  EXPECT_EQ(seen[1].body, std::string("a\0b", 3));
  // A body with no Content-Type given is sent without one.
  for (const auto& [name, value] : seen[1].headers) EXPECT_NE(name, "Content-Type") << "no guessed form type";
}

TEST(HttpClient, RefusesInjectedMethodsAndHeadersBeforeSending) {
  HttpTestServer server(HttpTestServer::routes({}));
  Client client = make_client();
  struct Case {
    std::string method;
    base::net::HeaderList headers;
  };
  // A CR LF inside the method, a CR LF inside a header value, a space in a header name, and a NUL
  // in a value: each must be refused.
  for (const auto& c : std::vector<Case>{{"GET / HTTP/1.1\r\nX: y", {}},
                                         {"GET", {{"X-A", "v\r\nInjected: 1"}}},
                                         {"GET", {{"X A", "v"}}},
                                         {"GET", {{"X-A", std::string("v\0w", 3)}}}}) {
    Request request = at(server.base_url() + "/");
    request.method = c.method;
    request.headers = c.headers;
    EXPECT_FALSE(client.send(request).has_value());
  }
  // Zero connections shows every refusal happened before anything was sent.
  EXPECT_EQ(server.connections(), 0);
}

TEST(HttpClient, RedirectCheckSeesResolvedTargetsAndCanRefuse) {
  // "b" is relative, so from /a it resolves to /b; check_redirect is given absolute URLs.
  HttpTestServer server(HttpTestServer::routes({{"/a", Answer::redirect("b")}, {"/b", Answer::redirect("/c")}}));
  Client client = make_client();
  std::vector<std::string> targets;
  Request request = at(server.base_url() + "/a");
  request.check_redirect = [&](const std::string& target) -> std::optional<std::string> {
    targets.push_back(target);
    if (target.ends_with("/c")) return "refused: " + target;
    return std::nullopt;
  };
  auto response = client.send(request);
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().text, "refused: " + server.base_url() + "/c");
  // The check saw both hops, and its returned text became the error unchanged.
  EXPECT_EQ(targets, (std::vector<std::string>{server.base_url() + "/b", server.base_url() + "/c"}));
  EXPECT_EQ(server.requests().size(), 2u) << "the refused target is never asked";
}

TEST(HttpClient, StreamsTheBodyAfterTheHead) {
  Answer answer;
  answer.body = std::string(300000, 'x');
  HttpTestServer server(HttpTestServer::routes({{"/big", answer}}));
  Client client = make_client();
  Request request = at(server.base_url() + "/big");
  std::vector<std::string> order;
  std::size_t received = 0;
  // on_head sees the status before any piece of the body arrives.
  request.on_head = [&](const base::net::ResponseHead& head) {
    order.push_back("head " + std::to_string(head.status));
  };
  request.on_body = [&](std::string_view piece) {
    if (received == 0) order.push_back("body");
    received += piece.size();
  };
  auto response = client.send(request);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(order, (std::vector<std::string>{"head 200", "body"}));
  EXPECT_EQ(received, answer.body.size());
  // With on_body set, the pieces go to the callback and the returned response holds no body.
  EXPECT_TRUE(response->body.empty());
}

TEST(HttpClient, ARedirectWithLocationsThatDisagreeIsRefusedAndOneThatRepeatsItselfIsFollowed) {
  Answer split = Answer::redirect("/allowed");
  // Two Location headers with different targets: the redirect is refused before check_redirect is
  // asked.
  split.headers.emplace_back("Location", "/elsewhere");
  Answer repeated = Answer::redirect("/allowed");
  // A second Location differing only in the header name's case and repeating the same target is
  // accepted.
  repeated.headers.emplace_back("location", "/allowed");
  Answer arrived;
  arrived.body = "arrived";
  HttpTestServer server(HttpTestServer::routes(
      {{"/split", split}, {"/repeated", repeated}, {"/allowed", arrived}, {"/elsewhere", arrived}}));
  Client client = make_client();
  std::vector<std::string> judged;
  auto send = [&](const char* path) {
    Request request = at(server.base_url() + path);
    request.check_redirect = [&](const std::string& target) -> std::optional<std::string> {
      judged.push_back(target);
      return std::nullopt;
    };
    return client.send(request);
  };

  auto refused = send("/split");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text, "error sending request for url (" + server.base_url() +
                                      "/split): the response has several Location headers that disagree");
  auto followed = send("/repeated");
  ASSERT_TRUE(followed.has_value()) << followed.error().text;
  EXPECT_EQ(followed->body, "arrived");
  // Only the /repeated redirect reached the check; the split one was refused before it.
  EXPECT_EQ(judged, std::vector<std::string>{server.base_url() + "/allowed"});
  std::vector<std::string> asked;
  for (const auto& r : server.requests()) asked.push_back(r.target);
  EXPECT_EQ(asked, (std::vector<std::string>{"/split", "/repeated", "/allowed"}));
}

// Which of the credentials and one other header a request carried.
std::vector<std::string> names(const sablo::test::RecordedRequest& r) {
  std::vector<std::string> out;
  for (const auto& [name, value] : r.headers)
    if (name == "Authorization" || name == "Cookie" || name == "X-Keep") out.push_back(name);
  return out;
}

// Sends both credentials and one other header; the redirects end at an answer "done".
void send_with_credentials(Client& client, const std::string& url) {
  Request request = at(url);
  request.headers = {{"Authorization", "Bearer t"}, {"Cookie", "a=1"}, {"X-Keep", "k"}};
  auto response = client.send(request);
  ASSERT_TRUE(response.has_value()) << response.error().text;
  EXPECT_EQ(response->body, "done");
}

TEST(HttpClient, CredentialsStayWithTheFirstOriginAndNeverComeBackAfterADetour) {
  HttpTestServer server([](const sablo::test::RecordedRequest& r) {
    if (r.target == "/same") {
      Answer moved = Answer::redirect("/next");
      moved.body = std::string(100000, 'r');  // read past, or dropped with its connection, never kept
      return moved;
    }
    // Another origin on the same server: "localhost" where the request named 127.0.0.1.
    const auto port = [&] { return r.target.substr(r.target.find('?') + 1); };
    if (r.target.starts_with("/other")) return Answer::redirect("http://localhost:" + port() + "/next");
    // A detour: away to the other origin, which sends the request back to a path of its choosing.
    if (r.target.starts_with("/away")) return Answer::redirect("http://localhost:" + port() + "/back?" + port());
    if (r.target.starts_with("/back")) return Answer::redirect("http://127.0.0.1:" + port() + "/next");
    Answer done;
    done.body = "done";
    return done;
  });
  Client client = make_client();
  // The port is whatever follows the last ':' of the base URL.
  auto port = server.base_url().substr(server.base_url().rfind(':') + 1);
  for (const std::string& path : {std::string("/same"), "/other?" + port, "/away?" + port})
    send_with_credentials(client, server.base_url() + path);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 7u);
  const std::vector<std::string> all{"Authorization", "Cookie", "X-Keep"}, kept{"X-Keep"};
  EXPECT_EQ(names(requests[1]), all) << "same origin";
  EXPECT_EQ(names(requests[3]), kept) << "another origin";
  // requests[4] is /away itself, the first request, so it carries everything.
  EXPECT_EQ(names(requests[4]), all) << requests[4].target;
  EXPECT_EQ(names(requests[5]), kept) << requests[5].target;
  EXPECT_EQ(requests[6].target, "/next");
  EXPECT_EQ(names(requests[6]), kept) << "back on the first origin after the detour";
}

// An origin has a port: a second server on the first one's host is another origin.
TEST(HttpClient, CredentialsStayBehindOnARedirectToAnotherPortOfTheSameHost) {
  HttpTestServer second([](const sablo::test::RecordedRequest&) {
    Answer done;
    done.body = "done";
    return done;
  });
  HttpTestServer first([&](const sablo::test::RecordedRequest&) { return Answer::redirect(second.base_url() + "/x"); });
  // Both servers share scheme and host and differ only by port.
  ASSERT_EQ(first.base_url().substr(0, first.base_url().rfind(':')),
            second.base_url().substr(0, second.base_url().rfind(':')));
  Client client = make_client();
  send_with_credentials(client, first.base_url() + "/start");
  auto requests = second.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The hop to the other port carries only the ordinary header.
  EXPECT_EQ(names(requests[0]), std::vector<std::string>{"X-Keep"});
}
