// Bridge benchmark, in an application of the shell's own with one window and the HTTP plugin (the
// program's path from a page's call to its answer), run on a desktop of its own:
//  1. the main loop's longest silence while one turn of 10,000, 100,000 and 1,000,000 calls is routed and
//     answered (target: about 50 ms), seen by two tickers: one at the default priority, and one at the
//     window's repaint priority, which runs only when the loop has nothing more urgent to do;
//  2. the program's peak memory over what it held before, while a response body of 1, 16 and 60 MiB (and 7,
//     just under the cap of one call's answer) is read in one call's answer and by its number (target: about
//     twice the body).
// The loopback server runs in a child process, so that its copies of the bodies are not counted.
#include "appshell/builder.hpp"
#include "appshell/plugins/http.hpp"
#include "http_test_server.hpp"

#include <brotli/encode.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMib = std::size_t{1} << 20;

// The page drives the runs and reports each line; the program only answers.
constexpr const char* kPage = R"(<!doctype html><html><body><script>
const bridge = window.__BENCH__;
const invoke = (cmd, args = {}) => bridge.invoke(cmd, args);
const report = (line) => invoke("report", { line });
const pad = (value, width) => String(value).padStart(width);

async function silence(calls) {
  await invoke("silence_start");
  const started = performance.now();
  const pending = new Array(calls);
  for (let i = 0; i < calls; i++) pending[i] = invoke("noop", { i });
  const settled = await Promise.allSettled(pending);
  const turn = performance.now() - started;
  const failed = settled.filter((s) => s.status !== "fulfilled").length;
  const gaps = await invoke("silence_stop");
  await report(`${pad(calls.toLocaleString("en"), 10)} | ${pad(turn.toFixed(0), 9)} | ${pad(gaps.default_ms.toFixed(1), 22)} | ${pad(gaps.repaint_ms.toFixed(1), 21)} | ${failed}`);
}

async function memory(mib, path) {
  const clientConfig = { method: "GET", url: `${await invoke("server")}/body/${mib}`, headers: [], data: null };
  await invoke("peak_reset");
  const started = performance.now();
  let outcome = "answered";
  try {
    if (path === "one call") {
      await invoke("plugin:http|fetch", { clientConfig, respond: true });
    } else {
      const rid = await invoke("plugin:http|fetch", { clientConfig });
      await invoke("plugin:http|fetch_send", { rid });
      await invoke("plugin:http|fetch_read_body", { rid });
    }
    outcome += ` in ${(performance.now() - started).toFixed(0)} ms`;
  } catch (error) {
    outcome = String(error).replace(/^.*: /, "refused: ");
  }
  const raise = (await invoke("peak_read")) / (1 << 20);
  await report(`${pad(mib, 10)} | ${path.padEnd(9)} | ${pad(raise.toFixed(1), 16)} | ${pad((raise / mib).toFixed(2), 9)} | ${outcome}`);
}

(async () => {
  try {
    await report("calls/turn |   turn ms | longest silence, ms (default) | (repaint) | failed");
    for (const calls of [10000, 100000, 1000000]) await silence(calls);
    await report("");
    await report(" body, MiB | path      | peak raise, MiB  | x body    | outcome");
    for (const mib of [1, 7, 16, 60]) for (const path of ["one call", "by number"]) await memory(mib, path);
    await invoke("done", { code: 0 });
  } catch (error) {
    await report(`failed: ${error}`);
    await invoke("done", { code: 1 });
  }
})();
</script></body></html>)";

// The main loop's longest gap between two runs of a 1 ms ticker at each of two priorities.
class Silence {
 public:
  Silence() {
    for (auto& ticker : tickers_) {
      GSource* source = g_timeout_source_new(1);
      g_source_set_priority(source, &ticker == &tickers_[0] ? G_PRIORITY_DEFAULT : GDK_PRIORITY_REDRAW);
      g_source_set_callback(source, &Silence::tick, &ticker, nullptr);
      g_source_attach(source, nullptr);
      g_source_unref(source);
    }
  }
  void start() {
    for (auto& ticker : tickers_) ticker = Ticker{Clock::now(), Clock::duration::zero()};
  }
  [[nodiscard]] json stop() const {
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    return {{"default_ms", ms(tickers_[0].longest)}, {"repaint_ms", ms(tickers_[1].longest)}};
  }

 private:
  struct Ticker {
    Clock::time_point last = Clock::now();
    Clock::duration longest{};
  };
  static gboolean tick(gpointer data) {
    auto& ticker = *static_cast<Ticker*>(data);
    const auto now = Clock::now();
    ticker.longest = std::max(ticker.longest, now - ticker.last);
    ticker.last = now;
    return G_SOURCE_CONTINUE;
  }
  Ticker tickers_[2];
};

std::size_t status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field)) return std::stoull(line.substr(std::string_view(field).size()));
  return 0;
}

// The loopback server in a child of its own, which ends with this process; gives its address.
std::string start_server() {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  if (::fork() == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close(fds[0]);
    std::map<std::string, sablo::test::Answer> routes;
    for (int mib : {1, 7, 16, 60}) {
      sablo::test::Answer answer;
      answer.body.resize(mib * kMib);
      for (std::size_t i = 0; i < answer.body.size(); i++) answer.body[i] = static_cast<char>(i * 2654435761u >> 24);
      routes["/body/" + std::to_string(mib)] = std::move(answer);
    }
    sablo::test::HttpTestServer server(sablo::test::HttpTestServer::routes(std::move(routes)));
    const std::string address = server.base_url() + "\n";
    if (::write(fds[1], address.data(), address.size()) < 0) ::_exit(1);
    ::close(fds[1]);
    ::pause();
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string address;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') address += c;
  ::close(fds[0]);
  return address;
}

std::vector<std::uint8_t> brotli(std::string_view text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                             reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()))
    std::abort();
  out.resize(size);
  return out;
}

json capability() {
  return json::parse(R"({
    "identifier": "main",
    "description": "the benchmark's window",
    "scopes": {"1": {"allow": [{"url": "http://127.0.0.1"}], "deny": []}},
    "commands": {
      "plugin:http|fetch": [{"windows": ["main"], "webviews": [], "context": "local", "scope": 1}],
      "plugin:http|fetch_send": [{"windows": ["main"], "webviews": [], "context": "local", "scope": 1}],
      "plugin:http|fetch_read_body": [{"windows": ["main"], "webviews": [], "context": "local", "scope": 1}]
    }
  })");
}

}  // namespace

int main() {
  const std::string server = start_server();
  // Folders of its own: the web view keeps its data there.
  std::string home = (std::filesystem::temp_directory_path() / "bench-bridge-XXXXXX").string();
  if (!::mkdtemp(home.data())) return 1;
  for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) ::setenv(name, home.c_str(), 1);

  static const auto page = brotli(kPage);
  static const appshell::EmbeddedFile files[] = {{"/index.html", page}};
  static const appshell::AssetTable assets(files);

  appshell::Config config;
  config.identity = {"Bridge bench", "1.0.0", "app.sablo.bench-bridge"};
  config.page = {"benchbridge", "benchHandler", "__BENCH__", "__BENCH_DELIVER__"};
  appshell::WindowConfig window;
  window.label = "main";
  window.title = "bridge bench";
  window.url = "/";
  config.windows = {window};
  config.assets = &assets;
  auto granted = appshell::Capability::from_json(capability());
  if (!granted) {
    std::fprintf(stderr, "%s\n", granted.error().c_str());
    return 1;
  }
  config.capability = std::move(*granted);

  auto silence = std::make_shared<std::optional<Silence>>();
  std::size_t peak_base = 0;
  std::printf("bridge benchmark (the program's process; targets: silence about 50 ms, peak about 2x body)\n\n");
  auto handler = [&, silence](appshell::App& app, appshell::Invoke& invoke) {
    const auto& command = invoke.command;
    if (command == "noop") {
      invoke.responder.resolve(nullptr);
    } else if (command == "silence_start") {
      if (!*silence) silence->emplace();
      (*silence)->start();
      invoke.responder.resolve(nullptr);
    } else if (command == "silence_stop") {
      invoke.responder.resolve((*silence)->stop());
    } else if (command == "server") {
      invoke.responder.resolve(server);
    } else if (command == "peak_reset") {
      std::ofstream("/proc/self/clear_refs") << "5";
      peak_base = status_kib("VmRSS:");
      invoke.responder.resolve(nullptr);
    } else if (command == "peak_read") {
      // The peak may fall below what was resident at the reset, as memory is given back meanwhile.
      invoke.responder.resolve((std::max(status_kib("VmHWM:"), peak_base) - peak_base) * 1024);
    } else if (command == "report") {
      std::printf("%s\n", invoke.args.value("line", "").c_str());
      std::fflush(stdout);
      invoke.responder.resolve(nullptr);
    } else if (command == "done") {
      invoke.responder.resolve(nullptr);
      app.request_exit(invoke.args.value("code", 1));
    } else {
      return false;
    }
    return true;
  };
  appshell::Builder builder;
  builder.plugin(appshell::make_http_plugin()).invoke_handler(handler).setup([](appshell::App& app) {
    // A run that hangs ends all the same.
    static appshell::App* running = &app;
    g_timeout_add_seconds(
        900,
        [](gpointer) -> gboolean {
          std::fprintf(stderr, "the benchmark did not finish in 15 minutes\n");
          running->request_exit(1);
          return G_SOURCE_REMOVE;
        },
        nullptr);
    return std::expected<void, std::string>{};
  });
  auto ran = std::move(builder).run(std::move(config));
  std::fprintf(stderr, "%s\n", ran.error().c_str());
  return 1;
}
