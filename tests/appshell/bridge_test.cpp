// The page bridge in a real web view: replies that wait for answers from other threads, across reloads,
// navigations and the window's end. JavaScriptCore's objects may be used and let go on the main thread only;
// WebKit hands every message in one shared context whose wrapper the bridge's pending replies keep, and a
// wrapper let go on a worker while the main thread took it up for the next message was left without its
// global object (the crash in JSC::JSLockHolder::JSLockHolder, reading address 0x38).

#include "bridge.hpp"
#include "test_bus.hpp"
#include "user_folders.hpp"
#include "web_window.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using appshell::Responder;
using nlohmann::json;
using sablo::testing::spin_until;

const appshell::PageNames kNames{"bridgetest", "bridgeTestHandler", "__BRIDGE_TEST__", "__BRIDGE_TEST_DELIVER__"};

// The pages the test serves, by path. Each drives itself and reports with "echo" calls, which are answered at
// once; "slow" calls wait for the test.
const std::map<std::string, std::string> kPages = {
    // One slow call; its answer is echoed a while later, after the answering thread has let go of it.
    {"/slow-once", R"(const bridge = window.__BRIDGE_TEST__;
      bridge.invoke("slow", {}).then((value) => setTimeout(() => bridge.invoke("echo", { got: value }), 200));)"},
    // A slow call that is left waiting: the page says so once the call is on its way.
    {"/hold", R"(const bridge = window.__BRIDGE_TEST__;
      bridge.invoke("slow", {}).then((value) => bridge.invoke("echo", { stray: value }));
      bridge.invoke("echo", { page: "hold" });)"},
    {"/after", R"(const bridge = window.__BRIDGE_TEST__;
      bridge.invoke("echo", { page: "after" }).then((value) => bridge.invoke("echo", { again: value.page }));)"},
    // A slow call, then an address change within the document, which is no new page.
    {"/push", R"(const bridge = window.__BRIDGE_TEST__;
      bridge.invoke("slow", {}).then((value) => bridge.invoke("echo", { got: value }));
      history.pushState({}, "", "/pushed");
      bridge.invoke("echo", { page: "pushed" });)"},
    // Ten slow calls, each made in a turn of its own and so sent in a message of its own; once all have
    // settled, the page says how many of its messages it posted and how many have come back, and how many
    // of its calls were answered.
    {"/turns", R"(const bridge = window.__BRIDGE_TEST__;
      const handler = window.webkit.messageHandlers.bridgeTestHandler;
      const post = handler.postMessage.bind(handler);
      let posted = 0, settled = 0;
      handler.postMessage = (message) => {
        posted++;
        const reply = post(message);
        reply.then(() => settled++, () => settled++);
        return reply;
      };
      const calls = [];
      const next = () => {
        calls.push(bridge.invoke("slow", {}));
        if (calls.length < 10) setTimeout(next, 0);
        else Promise.allSettled(calls).then((results) => bridge.invoke("echo", {
          posted, settled, answered: results.filter((result) => result.status === "fulfilled").length }));
      };
      next();)"},
    // A chain of slow calls, one in flight at a time, and a reload of the page every 150 ms; the page says
    // how many answers it had before each reload.
    {"/storm", R"(const bridge = window.__BRIDGE_TEST__;
      let answers = 0;
      const chain = () => bridge.invoke("slow", {}).then(() => { answers++; chain(); }, () => {});
      chain();
      setTimeout(() => bridge.invoke("echo", { storm: answers }).then(() => location.reload()), 150);)"},
};

std::string page_html(const std::string& path) {
  auto found = kPages.find(path);
  if (found == kPages.end()) return "<!doctype html><title>none</title>";
  return "<!doctype html><html><body><script>" + found->second + "</script></body></html>";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::string html = page_html(path ? path : "");
  base::GBytesPtr bytes(g_bytes_new(html.data(), html.size()));
  base::GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(html.size()), "text/html");
}

// An X server of the test's own: -displayfd makes it pick a free display and say which once it accepts
// clients. It ends with the test process, also when that one crashes (what this test is about); an X server
// left behind would keep the bus watcher's pipe, and so the test's bus, alive.
class Display final : public ::testing::Environment {
 public:
  void SetUp() override {
    static sablo::testing::UserFolders folders("bridge-test");
    // Before DISPLAY is set: GLib's test bus clears it.
    sablo::testing::start_private_session_bus();
    base::GCharPtr xvfb(g_find_program_in_path("Xvfb"));
    ASSERT_TRUE(xvfb) << "Xvfb is not installed";
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    std::string fd = std::to_string(fds[1]);
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::fcntl(fds[1], F_SETFD, 0);
      ::execl(xvfb.get(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }
  void TearDown() override {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = 0;
};

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new Display);

// Watches the JavaScriptCore contexts that WebKit hands messages in, without holding them: each one's end
// is recorded with whether it came on the main thread.
class ContextWatch {
 public:
  ContextWatch() {
    g_type_class_unref(g_type_class_ref(WEBKIT_TYPE_USER_CONTENT_MANAGER));
    guint signal = g_signal_lookup("script-message-with-reply-received", WEBKIT_TYPE_USER_CONTENT_MANAGER);
    hook_ = g_signal_add_emission_hook(signal, 0, &ContextWatch::on_message, this, nullptr);
    signal_ = signal;
  }
  ~ContextWatch() {
    g_signal_remove_emission_hook(signal_, hook_);
    for (GObject* context : live_) g_object_weak_unref(context, &ContextWatch::on_end, this);
  }

  [[nodiscard]] std::size_t live() const {
    std::lock_guard lock(mutex_);
    return live_.size();
  }
  [[nodiscard]] int ended() const { return ended_; }
  [[nodiscard]] int ended_off_main() const { return ended_off_main_; }

 private:
  static gboolean on_message(GSignalInvocationHint*, guint count, const GValue* params, gpointer data) {
    auto* self = static_cast<ContextWatch*>(data);
    if (count < 2) return TRUE;
    auto* message = static_cast<JSCValue*>(g_value_get_object(&params[1]));
    GObject* context = G_OBJECT(jsc_value_get_context(message));
    std::lock_guard lock(self->mutex_);
    if (self->live_.insert(context).second) g_object_weak_ref(context, &ContextWatch::on_end, self);
    return TRUE;
  }

  static void on_end(gpointer data, GObject* context) {
    auto* self = static_cast<ContextWatch*>(data);
    if (std::this_thread::get_id() != self->main_) ++self->ended_off_main_;
    ++self->ended_;
    std::lock_guard lock(self->mutex_);
    self->live_.erase(context);
  }

  std::thread::id main_ = std::this_thread::get_id();
  guint signal_ = 0;
  gulong hook_ = 0;
  mutable std::mutex mutex_;
  std::set<GObject*> live_;
  std::atomic<int> ended_{0};
  std::atomic<int> ended_off_main_{0};
};

// The program's side as the shell has it: a main-loop queue whose tasks are counted once they have run and
// are gone, a command handler that answers "echo" at once and keeps "slow" calls for the test, and a window.
class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base::GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new_ephemeral());
    web_context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
    webkit_web_context_register_uri_scheme(web_context_.get(), kNames.scheme.c_str(), serve, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(web_context_.get()),
                                                          kNames.scheme.c_str());
  }

  void TearDown() override {
    window_.reset();
    std::deque<Responder> unanswered;
    {
      std::lock_guard lock(mutex_);
      unanswered.swap(slow_);
    }
    unanswered.clear();  // their answers are posted like any other
    EXPECT_TRUE(spin_until([&] {
      std::lock_guard lock(mutex_);
      return tasks_run_ == tasks_posted_;
    }));
    // Nothing the bridge kept for a page outlives its window.
    EXPECT_TRUE(spin_until([&] { return watch_.live() == 0; })) << watch_.live() << " contexts still held";
    EXPECT_EQ(watch_.ended_off_main(), 0);
    web_context_.reset();
  }

  void open(const std::string& path) {
    auto post = [this](std::function<void()> task) {
      {
        std::lock_guard lock(mutex_);
        ++tasks_posted_;
      }
      auto* posted = new Posted{this, std::move(task)};
      g_idle_add(
          [](gpointer data) -> gboolean {
            auto* posted = static_cast<Posted*>(data);
            BridgeTest* self = posted->test;
            posted->task();
            delete posted;  // the task and what it holds are gone before the task counts as run
            self->task_ran();
            return G_SOURCE_REMOVE;
          },
          posted);
    };
    auto on_call = [this](appshell::BridgeCall call) {
      if (call.command == "echo") {
        echoes_.push_back(call.args);
        call.responder.resolve(call.args);
      } else if (call.command == "slow") {
        std::lock_guard lock(mutex_);
        slow_.push_back(std::move(call.responder));
        wake_.notify_all();
      }
    };
    auto bridge = std::make_unique<appshell::Bridge>(kNames, json::object(), post, on_call, [] { return true; });
    appshell::WindowConfig config;
    config.label = "main";
    config.url = path;
    window_ = std::make_unique<appshell::WebWindow>(config, kNames, web_context_.get(), std::move(bridge), nullptr,
                                                    appshell::WebWindow::Hooks{});
  }

  void task_ran() {
    std::lock_guard lock(mutex_);
    ++tasks_run_;
    wake_.notify_all();
  }

  // Takes the oldest slow call once the page has made it (main thread).
  std::optional<Responder> take_slow() {
    spin_until([&] {
      std::lock_guard lock(mutex_);
      return !slow_.empty();
    });
    std::lock_guard lock(mutex_);
    if (slow_.empty()) return std::nullopt;
    Responder responder = std::move(slow_.front());
    slow_.pop_front();
    return responder;
  }

  bool echoed(const json& args) {
    return spin_until([&] { return std::ranges::find(echoes_, args) != echoes_.end(); });
  }

  // Answers on a thread of its own, which then waits until the main loop has run the answer's task and let
  // it go, and only then lets go of the responder: the order in which a command on the worker pool ends
  // when the main thread is quick. Turns the main loop until the thread is done.
  void answer_late(Responder responder, json value) {
    std::atomic<bool> done{false};
    std::thread answering([&, responder = std::optional<Responder>(std::move(responder))]() mutable {
      const int answer = settle(*responder, value);
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return tasks_run_ >= answer; });
      lock.unlock();
      responder.reset();
      done = true;
    });
    spin_until([&] { return done.load(); });
    answering.join();
  }

  // Resolves on the calling thread; gives the count of run tasks at which the answer's task has run (the
  // main loop runs them in the order they were posted).
  int settle(const Responder& responder, const json& value) {
    responder.resolve(value);
    std::lock_guard lock(mutex_);
    return tasks_posted_;
  }

  void reload() { webkit_web_view_reload(window_->web_view()); }

  struct Posted {
    BridgeTest* test;
    std::function<void()> task;
  };

  ContextWatch watch_;
  base::GObjectPtr<WebKitWebContext> web_context_;
  std::unique_ptr<appshell::WebWindow> window_;
  std::vector<json> echoes_;  // main thread
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Responder> slow_;
  int tasks_posted_ = 0;
  int tasks_run_ = 0;
};

TEST_F(BridgeTest, AnAnswerFromAnotherThreadLetsGoOfTheContextOnTheMainThread) {
  open("/slow-once");
  auto responder = take_slow();
  ASSERT_TRUE(responder);
  answer_late(std::move(*responder), "late");
  EXPECT_TRUE(echoed({{"got", "late"}}));
  EXPECT_GE(watch_.ended(), 1);
  EXPECT_EQ(watch_.ended_off_main(), 0) << "a context of the page's messages ended on the answering thread";
}

// The page that made a call goes (another page, a reload): the reply is let go at once, with what it kept,
// and the command's answer, when it comes, touches nothing.
TEST_F(BridgeTest, AReplyWhosePageHasGoneIsDroppedAndItsLateAnswerGoesNowhere) {
  for (bool reloading : {false, true}) {
    SCOPED_TRACE(reloading ? "reload" : "another page");
    open("/hold");
    auto responder = take_slow();
    ASSERT_TRUE(responder);
    ASSERT_TRUE(echoed({{"page", "hold"}}));
    const int ended = watch_.ended();
    echoes_.clear();
    if (reloading) {
      reload();
      ASSERT_TRUE(echoed({{"page", "hold"}}));
      take_slow();  // the reloaded page's own call, left waiting
    } else {
      window_->load("/after");
      ASSERT_TRUE(echoed({{"again", "after"}}));
    }
    EXPECT_TRUE(spin_until([&] { return watch_.ended() > ended; })) << "the gone page's reply is still held";
    answer_late(std::move(*responder), "for a page that went");
    EXPECT_EQ(std::ranges::count_if(echoes_, [](const json& e) { return e.contains("stray"); }), 0);
    window_.reset();
  }
}

// An address change within the document (the web UI's own routes) is no new page: the reply stays.
TEST_F(BridgeTest, AReplyOutlivesAnAddressChangeWithinItsDocument) {
  open("/push");
  auto responder = take_slow();
  ASSERT_TRUE(responder);
  ASSERT_TRUE(echoed({{"page", "pushed"}}));
  answer_late(std::move(*responder), "kept");
  EXPECT_TRUE(echoed({{"got", "kept"}}));
}

// A page that posts in more turns than its answers come in: the messages before its newest come back at
// once, so none is left waiting once every call is answered (each would keep its promise and its calls in
// the page, and its reply here).
TEST_F(BridgeTest, OnlyThePagesNewestMessageWaitsForAnswers) {
  open("/turns");
  std::vector<Responder> calls;
  for (int i = 0; i < 10; i++) {
    auto responder = take_slow();
    ASSERT_TRUE(responder) << "call " << i;
    calls.push_back(std::move(*responder));
  }
  // Answered together, so their answers go in one reply.
  for (const auto& call : calls) call.resolve("answered");
  const auto said = [&] { return std::ranges::find_if(echoes_, [](const json& e) { return e.contains("posted"); }); };
  ASSERT_TRUE(spin_until([&] { return said() != echoes_.end(); })) << "the page's calls never all settled";
  EXPECT_EQ(*said(), (json{{"posted", 10}, {"settled", 10}, {"answered", 10}}));
}

// The window ends with a call in flight: the reply goes with it, and the late answer touches nothing.
TEST_F(BridgeTest, AReplyIsDroppedWithItsWindow) {
  open("/hold");
  auto responder = take_slow();
  ASSERT_TRUE(responder);
  ASSERT_TRUE(echoed({{"page", "hold"}}));
  window_.reset();
  EXPECT_TRUE(spin_until([&] { return watch_.live() == 0; })) << "the closed window's reply is still held";
  answer_late(std::move(*responder), "for a window that went");
}

// Many slow calls answered from other threads at random moments while the page reloads itself again and
// again: what the crash needed, a reply's last holder on another thread while the next message came in.
TEST_F(BridgeTest, SlowRepliesAcrossReloadsSettleOnTheMainThread) {
  std::atomic<bool> stop{false}, done{false};
  std::thread answering([&] {
    std::mt19937 random(7);
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait_for(lock, std::chrono::milliseconds(1), [&] { return stop || !slow_.empty(); });
      if (slow_.empty()) {
        if (stop) break;
        continue;
      }
      std::optional<Responder> responder(std::move(slow_.front()));
      slow_.pop_front();
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 1500));
      const int answer = settle(*responder, 1);
      lock.lock();
      wake_.wait_for(lock, std::chrono::seconds(5), [&] { return tasks_run_ >= answer; });
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 800));
      responder.reset();
      lock.lock();
    }
    done = true;
  });
  open("/storm");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  spin_until([&] { return std::chrono::steady_clock::now() >= end; });
  window_.reset();
  {
    std::lock_guard lock(mutex_);
    stop = true;
    wake_.notify_all();
  }
  EXPECT_TRUE(spin_until([&] { return done.load(); }));
  answering.join();
  const auto reloads = std::ranges::count_if(echoes_, [](const json& e) { return e.contains("storm"); });
  const auto answered = std::ranges::count_if(echoes_, [](const json& e) { return e.value("storm", 0) > 0; });
  std::printf("%td reloads, %td of them after answers\n", reloads, answered);
  EXPECT_GE(reloads, 5);
  EXPECT_GE(answered, 1);
}

}  // namespace
