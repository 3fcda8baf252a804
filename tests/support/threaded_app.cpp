/*
 * Implements an appshell::App for plugin tests in which command handlers and posted tasks run on
 * the calling thread under a recursive lock that stands in for a main thread, spawned tasks run on
 * real threads, and channel messages are kept per channel name. call_async builds an Invoke whose
 * responder fulfils a shared promise, so a command may settle at once or later from a worker, and
 * call waits on that future with a one-minute bound. The data folder is made by mkdtemp at
 * construction and removed with its contents at destruction, once every worker has been joined.
 */
#include "threaded_app.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace sablo::test {

ThreadedApp::ThreadedApp(appshell::Config config, const std::filesystem::path& parent) : config_(std::move(config)) {
  // mkdtemp rewrites the trailing six X characters in place, so it needs the mutable buffer of a
  // std::string; if it fails, data_dir_ is left empty.
  std::string folder = (parent / "sablo-plugin-XXXXXX").string();
  data_dir_ = ::mkdtemp(folder.data()) ? folder : std::string();
}

ThreadedApp::~ThreadedApp() {
  // Workers are joined first so that none is still writing into the folder when it is removed; the
  // error_code overload keeps the destructor from throwing.
  for (auto& worker : workers_) worker.join();
  std::error_code ignored;
  std::filesystem::remove_all(data_dir_, ignored);
}

void ThreadedApp::emit(std::string_view, const nlohmann::json&) {}

void ThreadedApp::send_to_channel(std::string_view channel, const nlohmann::json& message) {
  // mutex_ guards channels_ and workers_, since worker threads send and spawn while the test
  // thread reads.
  std::lock_guard lock(mutex_);
  channels_[std::string(channel)].push_back(message);
}

std::vector<nlohmann::json> ThreadedApp::channel_messages(std::string_view channel) const {
  std::lock_guard lock(mutex_);
  // The std::less<> comparator lets a string_view be looked up directly; a copy is returned under
  // the lock, and an unknown channel gives an empty vector.
  auto it = channels_.find(channel);
  return it == channels_.end() ? std::vector<nlohmann::json>{} : it->second;
}

void ThreadedApp::spawn(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  workers_.emplace_back(std::move(task));
}

void ThreadedApp::post(std::function<void()> task) {
  // The task runs at once on the caller's thread; main_ is recursive, so a task that posts or
  // calls a command again from inside does not deadlock.
  std::lock_guard lock(main_);
  task();
}

void ThreadedApp::install(const appshell::Plugin& plugin) {
  if (plugin.setup) {
    // ASSERT_TRUE in a void function returns only from install, so the calling test carries on
    // after a failed setup unless it checks HasFatalFailure.
    ASSERT_TRUE(plugin.setup(*this).has_value());
  }
}

std::future<nlohmann::json> ThreadedApp::call_async(const appshell::Plugin& plugin, const std::string& command,
                                                    nlohmann::json args,
                                                    const std::optional<appshell::CommandScope>& scope) {
  // Held by shared_ptr so that the responder can settle the promise after call_async has returned,
  // for example from a spawned worker.
  auto promise = std::make_shared<std::promise<nlohmann::json>>();
  auto future = promise->get_future();
  // The command takes the form "plugin:<name>|<command>", so plugin "zip" and command "list" give
  // "plugin:zip|list".
  appshell::Invoke invoke{.command = "plugin:" + plugin.name + "|" + command,
                          .args = std::move(args),
                          .window = nullptr,
                          .responder = appshell::Responder(
                              [promise](nlohmann::json envelope) { promise->set_value(std::move(envelope)); })};
  auto it = plugin.commands.find(command);
  if (it == plugin.commands.end()) {
    // An unknown command is rejected through the same responder, so the returned future still
    // settles.
    invoke.responder.reject("no command " + command);
  } else {
    // The lock is held only while the handler runs; a handler that hands its work to a worker
    // releases it before that work responds.
    std::lock_guard lock(main_);
    it->second(*this, invoke, scope);
  }
  return future;
}

nlohmann::json ThreadedApp::call(const appshell::Plugin& plugin, const std::string& command, nlohmann::json args,
                                 const std::optional<appshell::CommandScope>& scope) {
  auto future = call_async(plugin, command, std::move(args), scope);
  // A safety bound only: a command may do seconds of work (a download decoded up to its cap), which a
  // loaded machine stretches many times over.
  if (future.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
    ADD_FAILURE() << command << " did not settle";
    // A timeout fails the test without throwing and returns a rejection-shaped envelope, so
    // value_of and other envelope checks still work on it.
    return {{"ok", false}, {"error", "timed out"}};
  }
  return future.get();
}

nlohmann::json value_of(const nlohmann::json& envelope) {
  EXPECT_TRUE(envelope.value("ok", false)) << envelope.dump();
  // An envelope without "value" yields null.
  return envelope.value("value", nlohmann::json());
}

}  // namespace sablo::test
