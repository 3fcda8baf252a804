#pragma once
// One transfer of the client, from its first request to the response after the last redirect: its state,
// the libcurl easy handle it drives, and the error it ends with.

#include "base/handles.hpp"
#include "base/net/http_client.hpp"
#include "redirect_policy.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace base::net {

// One transfer: owned by the client's loop from the moment it is queued until its `done` has been called.
struct Transfer {
  const ClientOptions* options = nullptr;
  Request request;
  base::CurlEasy easy;
  base::CurlUrl url;
  base::CurlHeaders headers;
  char errbuf[CURL_ERROR_SIZE] = {};
  Response response;
  // The header block of the final (not redirected) response has ended.
  bool final_headers = false;
  std::vector<std::string> block_locations;
  HeaderList block_headers;
  std::optional<std::string> refused_redirect;
  // Redirects: the method the next request uses, the origin credentials may go to and whether they still
  // go, the hops so far, and the address the response now arriving redirects to (its body is then read
  // past, not kept).
  std::string method;
  std::string first_origin;
  Credentials credentials = Credentials::Send;
  int redirects = 0;
  std::optional<std::string> next_url;
  std::uint64_t redirect_body = 0;
  bool redirect_body_dropped = false;
  bool body_too_large = false;
  std::uint64_t streamed = 0;  // body bytes handed to Request::on_body
  // Where Request::time_limit is set: when the whole transfer must have ended, each hop given what is left.
  std::chrono::steady_clock::time_point deadline;

  std::function<void(Outcome)> done;
};

// Builds the easy handle; an error here is a request that cannot be made.
[[nodiscard]] std::optional<std::string> prepare(Transfer& t);

// Starts the request's time limit: when the transfer goes into the multi handle, so that its wait for room
// there does not count.
void start_time_limit(Transfer& t);

// Turns the transfer to the redirect's target: the method as the status asks, credentials only while every
// hop so far stayed on the first request's origin. A text when the next request cannot be made.
[[nodiscard]] std::optional<std::string> prepare_redirect(Transfer& t);

// How the transfer ended once libcurl finished it with `code` or a cancel stopped it: none when it
// succeeded (the response then has its status and type), else the error.
[[nodiscard]] std::optional<Error> outcome(Transfer& t, CURLcode code, bool cancelled);

}  // namespace base::net
