#include "m3u8downloader/show_file.hpp"
#include "sample_archives.hpp"
#include "scratch_dir.hpp"

#include "base/handles.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string file_uri(const fs::path& path) {
  base::GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri.get();
}

// A session bus of the test's own, with no activatable services, so nothing real answers on it.
class PrivateBus {
 public:
  explicit PrivateBus(const fs::path& folder) {
    const fs::path config = folder / "bus.conf";
    std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" << folder.string() << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    const std::string config_arg = "--config-file=" + config.string();
    char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(config_arg.c_str()),
                    const_cast<char*>("--nofork"), const_cast<char*>("--print-address=1"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const int spawned = posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) throw std::runtime_error("cannot start dbus-daemon");
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
    ::close(out[0]);
    if (address_.empty()) throw std::runtime_error("dbus-daemon gave no address");
  }
  ~PrivateBus() {
    ::kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  [[nodiscard]] const std::string& address() const { return address_; }

 private:
  pid_t pid_ = 0;
  std::string address_;
};

// org.freedesktop.FileManager1 on its own connection and thread, recording what it was asked to show.
class FakeFileManager {
 public:
  explicit FakeFileManager(const std::string& address) {
    context_.reset(g_main_context_new());
    g_main_context_push_thread_default(context_.get());
    connection_.reset(g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
    if (!connection_) throw std::runtime_error("cannot connect to the test bus");
    static constexpr char kInterface[] = R"(<node><interface name="org.freedesktop.FileManager1">
      <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    </interface></node>)";
    node_.reset(g_dbus_node_info_new_for_xml(kInterface, nullptr));
    static const GDBusInterfaceVTable vtable = {&FakeFileManager::on_call, nullptr, nullptr, {}};
    g_dbus_connection_register_object(connection_.get(), "/org/freedesktop/FileManager1", node_->interfaces[0],
                                      &vtable, this, nullptr, nullptr);
    base::GVariantPtr owned(g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.FileManager1", 4u /* do not queue */), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
    g_main_context_pop_thread_default(context_.get());
    if (!owned) throw std::runtime_error("cannot own the file manager's name");
    loop_.reset(g_main_loop_new(context_.get(), FALSE));
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_.get());
      g_main_loop_run(loop_.get());
      g_main_context_pop_thread_default(context_.get());
    });
  }
  ~FakeFileManager() {
    g_main_loop_quit(loop_.get());
    thread_.join();
  }

  [[nodiscard]] std::vector<std::vector<std::string>> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  struct NodeRelease {
    void operator()(GDBusNodeInfo* node) const { g_dbus_node_info_unref(node); }
  };

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                      GDBusMethodInvocation* invocation, gpointer self) {
    base::GVariantPtr uris(g_variant_get_child_value(parameters, 0));
    std::vector<std::string> items;
    for (gsize i = 0; i < g_variant_n_children(uris.get()); ++i) {
      base::GVariantPtr item(g_variant_get_child_value(uris.get(), i));
      items.emplace_back(g_variant_get_string(item.get(), nullptr));
    }
    auto* fake = static_cast<FakeFileManager*>(self);
    {
      std::lock_guard lock(fake->mutex_);
      fake->calls_.push_back(std::move(items));
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  base::GMainContextPtr context_;
  base::GObjectPtr<GDBusConnection> connection_;
  std::unique_ptr<GDBusNodeInfo, NodeRelease> node_;
  base::GMainLoopPtr loop_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::vector<std::string>> calls_;
};

class ShowFile : public ::testing::Test {
 protected:
  // One bus and one set of XDG folders for the process, set before GIO first reads them.
  static void SetUpTestSuite() {
    home_ = new sablo::test::ScratchDir;
    const fs::path root = home_->path();
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root / "none").c_str(), 1);
    // The default handler for folders records what it was asked to open.
    const fs::path recorder = root / "record-open";
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_file().string() << "'\n";
    fs::permissions(recorder, fs::perms(0755));
    fs::create_directories(root / "data/applications");
    std::ofstream(root / "data/applications/sablo-test-folders.desktop")
        << "[Desktop Entry]\nType=Application\nName=Folders\nExec=" << recorder.string()
        << " %u\nMimeType=inode/directory;\n";
    fs::create_directories(root / "config");
    std::ofstream(root / "config/mimeapps.list") << "[Default Applications]\ninode/directory=sablo-test-folders.desktop\n";
    bus_ = new PrivateBus(root);
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete bus_;
    delete home_;
  }

  static fs::path opened_file() { return home_->path() / "opened.txt"; }

  // The lines the folder handler recorded, once it has written `count` of them or after a while.
  static std::vector<std::string> opened(std::size_t count) {
    std::vector<std::string> lines;
    for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;) {
      lines.clear();
      std::ifstream in(opened_file());
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(20ms);
    }
    return lines;
  }

  static fs::path make_download(const std::string& name) {
    const fs::path file = home_->path() / "Videos" / name;
    sablo::test::write_file(file, sablo::test::to_bytes("video"));
    return file;
  }

  static inline sablo::test::ScratchDir* home_ = nullptr;
  static inline PrivateBus* bus_ = nullptr;
};

TEST_F(ShowFile, AsksTheFileManagerToShowTheItem) {
  FakeFileManager manager(bus_->address());
  const fs::path file = make_download("vod 1.mp4");
  const fs::path folder = file.parent_path();

  sablo::m3u8::show_file(file.string());
  sablo::m3u8::show_file(folder.string() + "/");
  sablo::m3u8::show_file((folder / "missing.mp4").string());

  // The call returns after the file manager answered, so its record is complete here.
  const std::vector<std::vector<std::string>> expected = {{file_uri(file)}, {file_uri(folder)}};
  EXPECT_EQ(manager.calls(), expected);
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(opened_file())) << "nothing falls back while the file manager answers";
}

TEST_F(ShowFile, WithoutAFileManagerOpensTheParentFolderNeverTheFile) {
  const fs::path file = make_download("clip.mp4");
  sablo::m3u8::show_file((file.parent_path() / "missing.mp4").string());
  sablo::m3u8::show_file(file.string());
  // GIO hands a local folder to the handler as its path.
  EXPECT_EQ(opened(1), std::vector<std::string>{file.parent_path().string()});
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(opened(1).size(), 1u) << "the missing path opened nothing";
}

}  // namespace
