/*
 * Drives the media plugin's set-up, report callback, shutdown and exit handling against stub
 * libraries placed where the plugin looks, under resources/dll in a temporary resource folder.
 * Resources picks the stub by name, SetUpPlugin runs set-up with standard output captured so its
 * messages can be compared, and report and is_loaded reach the library through dlopen without
 * loading it again. The module functions take no app, yet their reports land in the app last set
 * up.
 */
#include "media_plugin/media_plugin.hpp"

#include "fake_app.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using sablo::testing::FakeApp;

// A resource folder holding one stub as the media-session library.
struct Resources {
  fs::path root;
  explicit Resources(const char* stub) {
    // The process id and stub name keep folders apart between concurrent runs and between stubs.
    root = fs::temp_directory_path() / ("media-plugin-" + std::to_string(::getpid()) + "-" + stub);
    fs::create_directories(root / "resources" / "dll");
    // "not-a-library" writes a text file, "missing" leaves the folder empty, and any other name
    // copies libstub_<name>.so from STUB_DIR.
    if (std::string_view(stub) == "not-a-library") {
      std::ofstream(root / "resources" / "dll" / "libcantabel.so") << "not a library";
    } else if (std::string_view(stub) != "missing") {
      fs::copy_file(fs::path(STUB_DIR) / (std::string("libstub_") + stub + ".so"),
                    root / "resources" / "dll" / "libcantabel.so");
    }
  }
  ~Resources() { fs::remove_all(root); }
  [[nodiscard]] std::string library() const { return (root / "resources" / "dll" / "libcantabel.so").string(); }
};

std::string setup_output(FakeApp& app) {
  testing::internal::CaptureStdout();
  EXPECT_TRUE(sablo::media::setup_media_plugin(app).has_value());
  return testing::internal::GetCapturedStdout();
}

// The plugin set up over one stub; `output` holds what the set-up printed.
struct SetUpPlugin {
  // Declared before app, so the folder exists before set-up runs and outlives the app on
  // destruction.
  Resources resources;
  FakeApp app;
  std::string output;
  explicit SetUpPlugin(const char* stub) : resources(stub) {
    app.resource_folder = resources.root;
    // resource_folder must be set first, since set-up looks for the library under it.
    output = setup_output(app);
  }
};

void report(const Resources& resources, const char* text) {
  // RTLD_NOLOAD yields a handle only when this path is already loaded, so the test reaches the
  // plugin's own copy; the extra reference is released after the call.
  void* handle = ::dlopen(resources.library().c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr) << "the library is not loaded";
  // StubReport invokes whatever callback the plugin registered, as the library's thread would.
  reinterpret_cast<void (*)(const char*)>(::dlsym(handle, "StubReport"))(text);
  ::dlclose(handle);
}

bool is_loaded(const Resources& resources) {
  void* handle = ::dlopen(resources.library().c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

TEST(MediaPlugin, LoadsRegistersAndForwardsReportsAsOneJsonString) {
  SetUpPlugin plugin("full");
  auto& [resources, app, out] = plugin;
  EXPECT_EQ(out, "Attempting to load DLL from: \"" + resources.library() +
                     "\"\nSuccessfully loaded DLL\n"
                     "Registering callback...\nSuccessfully registered callback\n");

  // The text holds quotes, a backslash and non-ASCII; the payload must be this exact text as one
  // JSON string, not parsed JSON.
  const char* text = R"([{"app":"x","name":"say \"hi\" \\ ü"}])";
  report(resources, text);
  report(resources, "");
  // Empty and non-JSON text are forwarded as strings too, so three reports give three events.
  report(resources, "not json");
  auto emitted = app.emitted();
  ASSERT_EQ(emitted.size(), 3u);
  EXPECT_EQ(emitted[0].name, "media-update");
  EXPECT_EQ(emitted[0].payload, nlohmann::json(text));
  EXPECT_EQ(emitted[1].payload, nlohmann::json(""));
  EXPECT_EQ(emitted[2].payload, nlohmann::json("not json"));
}

TEST(MediaPlugin, DropsNullAndInvalidUtf8Reports) {
  SetUpPlugin plugin("full");
  auto& [resources, app, out] = plugin;
  testing::internal::CaptureStdout();
  sablo::media::media_update_callback(nullptr);
  // A lead byte followed by '(' is an invalid sequence at index 2; the next case is a sequence cut
  // short at index 0.
  sablo::media::media_update_callback("ab\xC3(");
  sablo::media::media_update_callback("\xE2\x82");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: Received null pointer in callback\n"
            "Failed to convert DLL data to string: invalid utf-8 sequence of 1 bytes from index 2\n"
            "Failed to convert DLL data to string: incomplete utf-8 byte sequence from index 0\n");
  sablo::media::media_update_callback("ok");
  // Only "ok" was emitted: each rejected report prints one line and emits nothing.
  EXPECT_EQ(app.emitted().size(), 1u);
}

TEST(MediaPlugin, StartsWithoutMediaWhenTheLibraryCannotBeUsed) {
  struct Case {
    const char* stub;
    std::string expected_tail;
  };
  // Each case fails at a different step: no file, a file dlopen refuses, a library lacking
  // RegisterCallback. Set-up still succeeds, nothing stays loaded, and shutdown succeeds.
  const Case cases[] = {
      {"missing", "Failed to load DLL: DLL file does not exist at the specified path\n"},
      {"not-a-library", "Failed to load DLL: dlopen failed: "},
      {"no_register", "Successfully loaded DLL\nFailed to get RegisterCallback function: dlsym failed: "},
  };
  for (const auto& c : cases) {
    SetUpPlugin plugin(c.stub);
    auto& [resources, app, out] = plugin;
    EXPECT_NE(out.find(c.expected_tail), std::string::npos) << c.stub << ": " << out;
    EXPECT_FALSE(is_loaded(resources)) << c.stub;
    EXPECT_TRUE(sablo::media::shutdown_dll().has_value()) << c.stub;
  }
}

TEST(MediaPlugin, ShutdownUnregistersWhileAReportIsRunningThenUnloads) {
  SetUpPlugin plugin("full");
  auto& [resources, app, out] = plugin;
  testing::internal::CaptureStdout();
  // The stub's UnregisterCallback waits for a report on another thread: this must not deadlock.
  EXPECT_TRUE(sablo::media::shutdown_dll().has_value());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Calling UnregisterCallback...\nDLL unloaded successfully\n");
  // The one event is the report the stub sends from its thread during unregistering, so the
  // callback still delivers then.
  EXPECT_EQ(app.emitted().size(), 1u);
  EXPECT_FALSE(is_loaded(resources));
  testing::internal::CaptureStdout();
  // A second shutdown finds nothing loaded, prints nothing and succeeds.
  EXPECT_TRUE(sablo::media::shutdown_dll().has_value());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(MediaPlugin, ShutdownWithoutUnregisterExportStillUnloads) {
  SetUpPlugin plugin("no_unregister");
  auto& [resources, app, out] = plugin;
  testing::internal::CaptureStdout();
  auto result = sablo::media::shutdown_dll();
  // Nothing is printed since the lookup fails before the calling message would be; the library is
  // unloaded anyway.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Failed to get UnregisterCallback function");
  EXPECT_FALSE(is_loaded(resources));
  EXPECT_TRUE(sablo::media::shutdown_dll().has_value());
}

// Ready is ignored. The first ExitRequested is prevented, shutdown runs, and exit is requested
// anew with code 0 rather than the event's 3; a later request passes untouched.
TEST(MediaPlugin, FirstExitRequestIsHeldBackForTheCleanUpAndLaterOnesPass) {
  SetUpPlugin plugin("full");
  auto& [resources, app, out] = plugin;

  appshell::RunEvent ready{appshell::RunEvent::Kind::Ready};
  testing::internal::CaptureStdout();
  sablo::media::handle_exit_request(app, ready);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  appshell::ExitRequested first{3};
  appshell::RunEvent first_event{appshell::RunEvent::Kind::ExitRequested, &first};
  testing::internal::CaptureStdout();
  sablo::media::handle_exit_request(app, first_event);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ExitRequested event received\nCalling UnregisterCallback...\nDLL unloaded successfully\nExiting app\n");
  EXPECT_TRUE(first.prevented);
  EXPECT_EQ(app.exit_requests(), std::vector<int>{0});
  EXPECT_FALSE(is_loaded(resources));

  appshell::ExitRequested second{0};
  appshell::RunEvent second_event{appshell::RunEvent::Kind::ExitRequested, &second};
  testing::internal::CaptureStdout();
  sablo::media::handle_exit_request(app, second_event);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ExitRequested event received\n");
  EXPECT_FALSE(second.prevented);
}

}  // namespace
