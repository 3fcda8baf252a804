#pragma once
// A small loopback HTTP/1.1 server for tests: records every request with its headers in order and answers
// from a script. Plain HTTP, or HTTPS with a CA and server certificate made when the server starts.
// Bounded: at most 64 connections at once, 64 KiB of request head; stalls and delays end when it stops.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sablo::test {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query as sent
  Headers headers;     // in the order received, names as sent
  std::string body;    // by Content-Length
};

struct Answer {
  enum class Fault {
    None,
    Drop,       // close the connection without answering
    DropBody,   // send the head and half of the body, then close
    Stall,      // send nothing until the server stops
    StallBody,  // send the head and half of the body, then nothing until the server stops
    Drip,       // send the head, then the body a byte every 200 ms
  };
  int status = 200;
  Headers headers;  // Content-Length is added
  std::string body;
  std::chrono::milliseconds delay{0};  // before anything is sent
  Fault fault = Fault::None;

  [[nodiscard]] static Answer redirect(std::string location, int status = 302);
};

class HttpTestServer {
 public:
  enum class Tls { Off, On };
  // Called on the connection's own thread, so possibly from several threads at once.
  using Handler = std::function<Answer(const RecordedRequest&)>;

  explicit HttpTestServer(Handler handler, Tls tls = Tls::Off);
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  // "http://127.0.0.1:{port}", or "https://localhost:{port}" with Tls::On.
  [[nodiscard]] std::string base_url() const;
  // The PEM file of the test CA (Tls::On only).
  [[nodiscard]] std::filesystem::path ca_file() const;
  [[nodiscard]] std::vector<RecordedRequest> requests() const;
  // Waits until `count` requests have been recorded; false if the bound passed first.
  [[nodiscard]] bool wait_for_requests(std::size_t count,
                                       std::chrono::milliseconds bound = std::chrono::minutes(1)) const;
  // Connections accepted so far.
  [[nodiscard]] int connections() const;

  // Answers by exact path (query included); every other target gets a 404.
  [[nodiscard]] static Handler routes(std::map<std::string, Answer> table);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sablo::test
