#include "m3u8downloader/show_file.hpp"
#include "file_manager.hpp"
#include "folder_app.hpp"
#include "sample_archives.hpp"
#include "scratch_dir.hpp"

#include "base/handles.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>

extern char** environ;

namespace {

namespace fs = std::filesystem;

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
  <listen>unix:dir=)" << folder.string()
                          << R"(</listen>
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

// The fake file manager, recording what it was asked to show.
class RecordingFileManager {
 public:
  explicit RecordingFileManager(const std::string& address)
      : manager_(address, [this](const std::vector<std::string>& uris) {
          std::lock_guard lock(mutex_);
          calls_.push_back(uris);
        }) {}

  [[nodiscard]] std::vector<std::vector<std::string>> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::vector<std::string>> calls_;
  sablo::test::FakeFileManager manager_;
};

class ShowFile : public ::testing::Test {
 protected:
  // One bus and one set of XDG folders for the process, set before GIO first reads them. The default
  // application for folders is the fake one, for the whole run.
  static void SetUpTestSuite() {
    home_ = new sablo::test::ScratchDir;
    const fs::path root = home_->path();
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root / "none").c_str(), 1);
    const std::string folders = std::string(sablo::test::FakeFolderApp::kName) + ".desktop";
    fs::create_directories(root / "data/applications");
    std::ofstream(root / "data/applications" / folders)
        << "[Desktop Entry]\nType=Application\nName=Folders\nExec=false %u\nDBusActivatable=true\n"
           "MimeType=inode/directory;\n";
    fs::create_directories(root / "config");
    std::ofstream(root / "config/mimeapps.list") << "[Default Applications]\ninode/directory=" << folders << "\n";
    bus_ = new PrivateBus(root);
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
    folder_app_ = new sablo::test::FakeFolderApp(bus_->address());
    // The shared connection that show_file and GIO's launch use stays the same one for the run.
    session_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  }
  static void TearDownTestSuite() {
    g_clear_object(&session_);
    delete folder_app_;
    delete bus_;
    delete home_;
  }

  // What the folder application was asked to open by the time it answers a call that the shared
  // connection sends now: it takes that connection's messages in the order they were sent, so every
  // launch show_file made before is in.
  static std::vector<std::vector<std::string>> opened() {
    base::GVariantPtr answered(g_dbus_connection_call_sync(
        session_, sablo::test::FakeFolderApp::kName, "/org/sablo/TestFolders", "org.freedesktop.Application",
        "Activate", g_variant_new("(a{sv})", nullptr), nullptr, G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, nullptr));
    EXPECT_TRUE(answered) << "the folder application answers";
    return folder_app_->opened();
  }

  static fs::path make_download(const std::string& name) {
    const fs::path file = home_->path() / "Videos" / name;
    sablo::test::write_file(file, sablo::test::to_bytes("video"));
    return file;
  }

  static inline sablo::test::ScratchDir* home_ = nullptr;
  static inline PrivateBus* bus_ = nullptr;
  static inline sablo::test::FakeFolderApp* folder_app_ = nullptr;
  static inline GDBusConnection* session_ = nullptr;
};

TEST_F(ShowFile, AsksTheFileManagerToShowTheItem) {
  RecordingFileManager manager(bus_->address());
  const fs::path file = make_download("vod 1.mp4");
  const fs::path folder = file.parent_path();

  sablo::m3u8::show_file(file.string());
  sablo::m3u8::show_file(folder.string() + "/");
  sablo::m3u8::show_file((folder / "missing.mp4").string());

  // The call returns after the file manager answered, so its record is complete here.
  const std::vector<std::vector<std::string>> expected = {{file_uri(file)}, {file_uri(folder)}};
  EXPECT_EQ(manager.calls(), expected);
  EXPECT_EQ(opened(), std::vector<std::vector<std::string>>{}) << "nothing falls back while the file manager answers";
}

TEST_F(ShowFile, WithoutAFileManagerOpensTheParentFolderNeverTheFile) {
  const fs::path file = make_download("clip.mp4");
  sablo::m3u8::show_file((file.parent_path() / "missing.mp4").string());
  sablo::m3u8::show_file(file.string());
  // Only the parent folder: the missing path opened nothing before it.
  const std::vector<std::vector<std::string>> expected = {{file_uri(file.parent_path())}};
  EXPECT_EQ(opened(), expected);
}

}  // namespace
