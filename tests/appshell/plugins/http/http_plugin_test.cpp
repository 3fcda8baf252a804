/*
 * Drives the http plugin's fetch commands against a local TLS test server. The tests check that
 * the URL scope is enforced before any connection and again on every redirect, that response
 * headers come back trimmed and forbidden request headers are refused, and that body size limits
 * and cancellation behave. Each fixture starts a server with its own routes and trusts that
 * server's CA through the app's test settings. It then rewrites the base address to a host the
 * allow list accepts. A request is either opened with fetch, sent with fetch_send and read with
 * fetch_read_body, all keyed by the returned id, or made in a single fetch with "respond".
 */
#include "appshell/plugins/http.hpp"
#include "base/base64.hpp"

#include "gzip.hpp"
#include "http_test_server.hpp"
#include "peak_memory.hpp"
#include "threaded_app.hpp"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using sablo::test::Answer;
using sablo::test::HttpTestServer;
using sablo::test::ThreadedApp;
using sablo::test::value_of;

// A body as the answer carries it: bytes, which the bridge writes into its reply as base64.
std::string bytes_of(const json& body) {
  // Returns a readable marker instead of throwing when the value is not binary, so a failed
  // comparison shows what actually arrived.
  if (!body.is_binary()) return "(not bytes: " + body.dump() + ")";
  return std::string(body.get_binary().begin(), body.get_binary().end());
}

// Allows https on any subdomain of either pattern. The test server is reached through the second
// one, as api.mv.localhost.
appshell::CommandScope allow_list() {
  appshell::CommandScope scope;
  scope.allow = json::array({{{"url", "https://*.moravel.example"}}, {{"url", "https://*.mv.localhost"}}});
  return scope;
}

struct HttpPluginTest : ::testing::Test {
  HttpTestServer server;
  ThreadedApp app;
  appshell::Plugin plugin = appshell::make_http_plugin();
  std::string base;  // the server under an allowed development host

  // The server is declared before the app, so it is built first and its CA file exists when
  // config_with_ca runs in the app's initializer.
  explicit HttpPluginTest(HttpTestServer::Handler handler = HttpTestServer::routes({}))
      : server(std::move(handler), HttpTestServer::Tls::On), app(config_with_ca(server.ca_file())) {
    base = server.base_url();
    base.replace(base.find("127.0.0.1"), 9, "api.mv.localhost");
    app.install(plugin);
  }
  // Only the CA file is set, so the app trusts the test server's certificate while fake hosts and
  // automation stay off.
  static appshell::Config config_with_ca(std::filesystem::path ca) {
    appshell::Config config;
    config.test =
        appshell::TestSettings{.ca_file = std::move(ca), .cert_file = {}, .fake_hosts = {}, .automation = false};
    return config;
  }
  // Every call through this helper passes the allow list as the command scope. A test that needs
  // no scope at all calls app.call directly.
  json call(const std::string& command, json args) { return app.call(plugin, command, std::move(args), allow_list()); }
  json fetch(json client_config) { return call("fetch", {{"clientConfig", std::move(client_config)}}); }
};

struct Routed : HttpPluginTest {
  // /moved answers 303 to /hello. /hello answers with whitespace around its header values and a
  // body containing a NUL. /escape redirects to a bare IP that is off the list.
  static HttpTestServer::Handler handler() {
    Answer hello;
    hello.headers = {{"Set-Cookie", " a=1 "}, {"Set-Cookie", "b=2\t"}, {"Authorization", "  Bearer t2  "}};
    // The explicit length of 7 keeps the embedded NUL and the bytes after it, which the
    // single-argument constructor would drop.
    hello.body = std::string("bin\0ary", 7);
    Answer stalled;
    stalled.fault = Answer::Fault::Stall;
    Answer bomb;
    bomb.headers = {{"Content-Encoding", "gzip"}};
    bomb.body = sablo::test::gzip_bomb(256);
    Answer large;
    // 9 << 20 is 9437184 bytes. That is above the 8388608-byte cap of a one-call answer and below
    // the 64 MiB cap of a body read by its id.
    large.body = std::string(9 << 20, 'l');
    return HttpTestServer::routes({{"/moved", Answer::redirect("/hello", 303)},
                                   {"/large", large},
                                   {"/hello", hello},
                                   {"/escape", Answer::redirect("https://127.0.0.1/elsewhere")},
                                   {"/stall", stalled},
                                   {"/bomb", bomb}});
  }
  Routed() : HttpPluginTest(handler()) {}
};

TEST_F(Routed, SendsTheRequestAndAnswersHeadersTrimmedFinalAddressAndBody) {
  // The POST goes to /moved, so one call covers both the request body and the 303 redirect. The
  // data is given in base64.
  auto rid = value_of(fetch({{"method", "POST"},
                             {"url", base + "/moved"},
                             {"headers", json::array({json::array({"Content-Type", "multipart/form-data; boundary=x"}),
                                                      json::array({"X-Branch", "nightly"})})},
                             {"data", base::base64_encode("--x\r\nbody")}}));
  auto head = value_of(call("fetch_send", {{"rid", rid}}));
  EXPECT_EQ(head["status"], 200);
  EXPECT_EQ(head["statusText"], "OK");
  EXPECT_EQ(head["url"], base + "/hello");
  json expected = json::array({json::array({"Set-Cookie", "a=1"}), json::array({"Set-Cookie", "b=2"}),
                               json::array({"Authorization", "Bearer t2"})});
  json seen = json::array();
  // Content-Length is skipped because the server adds it on its own and its value is not under
  // test.
  for (const auto& pair : head["headers"])
    if (pair[0] != "Content-Length") seen.push_back(pair);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(bytes_of(value_of(call("fetch_read_body", {{"rid", rid}}))), std::string("bin\0ary", 7));
  EXPECT_FALSE(call("fetch_read_body", {{"rid", rid}})["ok"]) << "the request is closed once read";

  // The server records exactly two requests: the POST to /moved and the follow-up to /hello.
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].body, "--x\r\nbody");
  EXPECT_EQ(requests[1].method, "GET") << "a 303 continues as GET";
}

// Asked with "respond", fetch sends at once and answers the whole response, with no number to hold; the
// scope holds for the address and every redirect as it does for a request opened first.
TEST_F(Routed, FetchWithRespondAnswersTheWholeResponseInOneCall) {
  // With respond set, a single call sends the request and answers status, address and body
  // together.
  auto respond = [&](const std::string& path) {
    return call("fetch", {{"clientConfig", {{"url", base + path}}}, {"respond", true}});
  };
  auto answer = value_of(respond("/moved"));
  EXPECT_EQ(answer["status"], 200);
  EXPECT_EQ(answer["statusText"], "OK");
  EXPECT_EQ(answer["url"], base + "/hello");
  EXPECT_EQ(bytes_of(answer["body"]), std::string("bin\0ary", 7));
  EXPECT_FALSE(answer.contains("rid"));
  EXPECT_EQ(respond("/escape")["error"], "url not allowed on the configured scope: https://127.0.0.1/elsewhere");
  EXPECT_EQ(call("fetch", {{"clientConfig", {{"url", "https://localhost/"}}}, {"respond", true}})["error"],
            "url not allowed on the configured scope: https://localhost/");
}

TEST_F(Routed, RefusesAddressesOffTheListBeforeConnecting) {
  // Each address is refused for a different reason: the http scheme, a bare domain that the
  // wildcard does not cover, and a host matching neither pattern.
  for (std::string url : {"http://api.mv.localhost/", "https://mv.localhost/", "https://localhost/"}) {
    auto answer = fetch({{"method", "GET"}, {"url", url}});
    EXPECT_EQ(answer["error"], "url not allowed on the configured scope: " + url);
  }
  EXPECT_EQ(app.call(plugin, "fetch", {{"clientConfig", {{"url", base + "/hello"}}}})["ok"], false)
      << "no scope, nothing allowed";
  // Zero connections shows that every refusal above happened before the plugin connected.
  EXPECT_EQ(server.connections(), 0);
}

TEST_F(Routed, ARedirectThatLeavesTheListIsNotFollowed) {
  auto rid = value_of(fetch({{"url", base + "/escape"}}));
  auto answer = call("fetch_send", {{"rid", rid}});
  EXPECT_EQ(answer["error"], "url not allowed on the configured scope: https://127.0.0.1/elsewhere");
  // Only the request to /escape reached the server; the redirect target was never asked.
  EXPECT_EQ(server.requests().size(), 1u);
}

// Two Location headers: the first names an address off the list, the last an allowed one.
struct SplitRedirect : HttpPluginTest {
  static HttpTestServer::Handler handler(const std::string* allowed_base) {
    return [allowed_base](const sablo::test::RecordedRequest& r) {
      if (r.target != "/split") return Answer{};
      Answer split = Answer::redirect("https://127.0.0.1" + allowed_base->substr(allowed_base->rfind(':')) + "/secret");
      split.headers.emplace_back("Location", *allowed_base + "/hello");
      return split;
    };
  }
  SplitRedirect() : HttpPluginTest(handler(&base)) {}
};

TEST_F(SplitRedirect, ARedirectWhoseLocationsDisagreeIsRefused) {
  auto rid = value_of(fetch({{"url", base + "/split"}}));
  auto answer = call("fetch_send", {{"rid", rid}});
  EXPECT_EQ(answer["error"], "error sending request for url (" + base +
                                 "/split): the response has several Location headers that disagree");
  ASSERT_EQ(server.requests().size(), 1u) << "neither address is asked";
}

TEST_F(Routed, ABodyThatDecodesPastSixtyFourMebibytesIsRefusedAsItArrives) {
  using sablo::test::kMib;
  auto rid = value_of(fetch({{"url", base + "/bomb"}}));
  // Resetting after the request is opened means the measured peak covers only the sending and
  // decoding in fetch_send.
  sablo::test::reset_peak_memory();
  auto answer = call("fetch_send", {{"rid", rid}});
  // 67108864 is 64 MiB. The memory bound of twice that leaves room for the limit plus the
  // process's other use, so decoding has to stop while bytes arrive rather than after inflating
  // everything.
  EXPECT_LT(sablo::test::peak_memory_bytes(), 64 * kMib + 64 * kMib);
  EXPECT_EQ(answer["error"],
            "error reading response body from url (" + base + "/bomb): response body is larger than 67108864 bytes");
}

// What a page reads in one call's answer is the services' JSON, a few mebibytes at most; a larger body is
// read by its number.
TEST_F(Routed, AWholeAnswerTakesABodyOfAFewMebibytesAndRefusesALargerOne) {
  auto respond = [&](const std::string& path) {
    return call("fetch", {{"clientConfig", {{"url", base + path}}}, {"respond", true}});
  };
  // The two error prefixes show the plain 9 MiB body fails in the sending step while the
  // compressed one fails while its body is read.
  EXPECT_EQ(respond("/large")["error"],
            "error sending request for url (" + base + "/large): response body is larger than 8388608 bytes");
  EXPECT_EQ(respond("/bomb")["error"],
            "error reading response body from url (" + base + "/bomb): response body is larger than 8388608 bytes");
  // When read by its id, the same 9 MiB body comes back whole, because only the one-call answer
  // has the 8 MiB cap.
  auto rid = value_of(fetch({{"url", base + "/large"}}));
  value_of(call("fetch_send", {{"rid", rid}}));
  EXPECT_EQ(bytes_of(value_of(call("fetch_read_body", {{"rid", rid}}))), std::string(9 << 20, 'l'));
}

TEST_F(Routed, CancelStopsARequestInFlight) {
  auto rid = value_of(fetch({{"url", base + "/stall"}}));
  // call_async runs the send on another thread, so the test can cancel while that send is blocked
  // on the stalled route.
  auto sent = app.call_async(plugin, "fetch_send", {{"rid", rid}}, allow_list());
  // Waiting for the server to record the request makes the cancel hit a request in flight, not one
  // still unsent.
  ASSERT_TRUE(server.wait_for_requests(1));
  value_of(call("fetch_cancel", {{"rid", rid}}));
  ASSERT_EQ(sent.wait_for(std::chrono::minutes(1)), std::future_status::ready);
  auto answer = sent.get();
  EXPECT_EQ(answer["error"], "error sending request for url (" + base + "/stall): cancelled");
}

// The page cancels a one-call request by the key it sent it with; a key that no running request holds
// is no error, since the abort may cross the answer.
TEST_F(Routed, AnAbortKeyCancelsARequestAnsweredInOneCall) {
  auto stalled = [&](const json& key) {
    return app.call_async(plugin, "fetch",
                          {{"clientConfig", {{"url", base + "/stall"}}}, {"respond", true}, {"abort", key}},
                          allow_list());
  };
  auto sent = stalled("k1");
  ASSERT_TRUE(server.wait_for_requests(1));
  // A second request with a key held by a running request is refused, and a key that is not a
  // string is an invalid argument.
  EXPECT_EQ(stalled("k1").get()["error"], "the abort key is already in use");
  EXPECT_EQ(stalled(7).get()["error"], "invalid argument `abort`");
  // No running request holds k2, and cancelling it still succeeds.
  value_of(call("fetch_cancel", {{"abort", "k2"}}));
  value_of(call("fetch_cancel", {{"abort", "k1"}}));
  ASSERT_EQ(sent.wait_for(std::chrono::minutes(1)), std::future_status::ready);
  EXPECT_EQ(sent.get()["error"], "error sending request for url (" + base + "/stall): cancelled");
  // Once the cancelled request has ended, k1 can be used again. The final cancel of k1, with
  // nothing running under it, also succeeds.
  auto again = call("fetch", {{"clientConfig", {{"url", base + "/hello"}}}, {"respond", true}, {"abort", "k1"}});
  EXPECT_EQ(bytes_of(value_of(again)["body"]), std::string("bin\0ary", 7)) << "an ended request's key is free again";
  value_of(call("fetch_cancel", {{"abort", "k1"}}));
}

TEST_F(Routed, BadHeadersAndNumbersAreRefused) {
  // A header value that is not a string is refused when the request is opened.
  EXPECT_FALSE(fetch({{"url", base + "/hello"}, {"headers", json::array({json::array({"X-A", 1})})}})["ok"]);
  // A value carrying CR LF is accepted by fetch but fails at send. That failure closes the id, so
  // the next send reports it as invalid.
  auto rid =
      value_of(fetch({{"url", base + "/hello"}, {"headers", json::array({json::array({"X-A", "v\r\nX-B: 1"})})}}));
  EXPECT_FALSE(call("fetch_send", {{"rid", rid}})["ok"]);
  EXPECT_EQ(call("fetch_send", {{"rid", rid}})["error"], "resource id " + rid.dump() + " is invalid")
      << "a failed request is closed";
  // "eA==" is a body given with no method, which is refused as a GET with a body.
  EXPECT_EQ(fetch({{"url", base + "/hello"}, {"data", "eA=="}})["error"], "a GET or HEAD request cannot have a body");
  EXPECT_EQ(call("fetch_send", {{"rid", 999}})["error"], "resource id 999 is invalid");
  EXPECT_EQ(server.connections(), 0);
}

TEST_F(Routed, HeadersThatChooseTheHostOrFrameTheConnectionAreRefusedBeforeSending) {
  // The mixed letter case shows the names are matched without regard to case. Each name follows an
  // allowed header, so the check covers more than the first entry.
  for (std::string name : {"Host", "content-length", "Transfer-Encoding", "CONNECTION", "Keep-Alive", "te", "Trailer",
                           "Upgrade", "Expect", "Proxy-Authorization", "proxy-connection"}) {
    auto answer = fetch({{"method", "POST"},
                         {"url", base + "/hello"},
                         {"headers", json::array({json::array({"X-Branch", "nightly"}), json::array({name, "1"})})},
                         {"data", base::base64_encode("x")}});
    EXPECT_EQ(answer["error"], "forbidden request header: " + name);
  }
  EXPECT_EQ(server.connections(), 0);
}

}  // namespace
