/*
 * Drives the updater plugin end to end against a local HTTPS release server, and also checks
 * version precedence and the signed-release comment on their own. The UpdaterTest fixture owns the
 * server, whose handler serves whatever manifest and package publish() last stored. start() builds
 * a ThreadedApp with the plugin installed and pointed at one endpoint. Each test calls check() to
 * get an offered update and its rid, then install(rid), and judges the result by the answer's
 * error, the progress channel and the files left in the app's data folder. The fixture's mutex
 * guards everything the handler reads, because tests rewrite those values between requests.
 */
#include "appshell/plugins/updater.hpp"
#include "base/base64.hpp"
#include "base/json_reader.hpp"
#include "read_file.hpp"

#include "gzip.hpp"
#include "http_test_server.hpp"
#include "peak_memory.hpp"
#include "release.hpp"
#include "scratch_dir.hpp"
#include "semver.hpp"
#include "signed_release.hpp"
#include "test_signing.hpp"
#include "threaded_app.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace {

using appshell::SemVer;
using nlohmann::json;
using sablo::test::Answer;
using sablo::test::HttpTestServer;
using sablo::test::PackageEntry;
using sablo::test::TestKey;
using sablo::test::ThreadedApp;
using sablo::test::value_of;

TEST(SemVer, PrecedenceAgainstTheRunningVersion) {
  const auto current = SemVer::parse("0.4.2").value();
  struct Case {
    const char* offered;
    bool newer;
  };
  for (const auto& c : {Case{"0.4.3", true}, Case{"0.5.0", true}, Case{"1.0.0", true}, Case{"0.4.10", true},
                        Case{"0.4.3-beta.1", true}, Case{"0.4.2", false}, Case{"0.4.2+build.7", false},
                        Case{"0.4.2-rc.1", false}, Case{"0.4.1", false}, Case{"0.3.99", false}}) {
    EXPECT_EQ(SemVer::parse(c.offered).value() > current, c.newer) << c.offered;
  }
  // Pre-release identifiers compare field by field. A shorter list of otherwise equal fields ranks
  // lower. Numeric fields compare as numbers (2 before 11) and rank below alphanumeric ones (11
  // before a).
  EXPECT_LT(SemVer::parse("1.0.0-alpha").value(), SemVer::parse("1.0.0-alpha.1").value());
  EXPECT_LT(SemVer::parse("1.0.0-alpha.beta").value(), SemVer::parse("1.0.0-beta").value());
  EXPECT_LT(SemVer::parse("1.0.0-2").value(), SemVer::parse("1.0.0-11").value());
  EXPECT_LT(SemVer::parse("1.0.0-11").value(), SemVer::parse("1.0.0-a").value());
  // Each of these is refused: two or four numbers, a leading v, a leading zero in a number or in a
  // numeric pre-release field, an empty pre-release, the empty string and a non-digit number.
  for (const char* bad : {"0.4", "0.4.2.1", "v0.5.0", "01.0.0", "1.0.0-", "1.0.0-01", "", "1.x.0"})
    EXPECT_FALSE(SemVer::parse(bad).has_value()) << bad;
}

using sablo::test::read_file;

// A release server whose manifest and package the test sets.
struct UpdaterTest : ::testing::Test {
  // The release key; its id is the one the wrong-key-id error message in the verification test
  // expects.
  TestKey key{0x1122334455667788};
  // Guards manifest, package, split_locations and gzip_coded. The server handler reads them under
  // this lock while a test may be changing them.
  std::mutex mutex;
  std::string manifest;
  std::string package;
  std::vector<std::string> split_locations;  // the Location headers of /split.json
  std::set<std::string> gzip_coded;          // targets whose body is sent as gzip-coded
  // Serves /update.json with manifest and /sablo.tar.gz with package, answers /split.json with a
  // 302 that carries every entry of split_locations, and gives 404 for anything else. The
  // Content-Encoding header only labels the body; the stored bytes are sent unchanged.
  HttpTestServer server{[this](const sablo::test::RecordedRequest& r) {
                          std::lock_guard lock(mutex);
                          Answer a;
                          if (gzip_coded.contains(r.target)) a.headers = {{"Content-Encoding", "gzip"}};
                          if (r.target == "/update.json") {
                            a.body = manifest;
                          } else if (r.target == "/sablo.tar.gz") {
                            a.body = package;
                          } else if (r.target == "/split.json") {
                            a.status = 302;
                            for (const auto& location : split_locations) a.headers.emplace_back("Location", location);
                          } else {
                            a.status = 404;
                          }
                          return a;
                        },
                        HttpTestServer::Tls::On};
  // The app's data folder is made in here: whatever a package writes beside it goes with this folder, and
  // never into the shared temporary folder, where it would fail every later run.
  sablo::test::ScratchDir root;
  // Optional so that start() can replace the app with one that uses another endpoint.
  std::optional<ThreadedApp> app;
  // Made once and installed into whichever app start() builds.
  appshell::Plugin plugin = appshell::make_updater_plugin();

  // Every test begins with the app pointed at the fixture server's manifest.
  void SetUp() override { start(server.base_url() + "/update.json"); }

  // Builds a fresh app that reports version 0.4.2 and trusts the test server's certificate
  // authority. It checks only the given endpoint, verifies with the fixture key and expects the
  // release word that signed_as writes. emplace destroys any earlier app first.
  void start(const std::string& endpoint) {
    appshell::Config config;
    config.identity.version = "0.4.2";
    config.plugins["updater"] = {
        {"endpoints", json::array({endpoint})}, {"pubkey", key.public_key_setting()}, {"release", "sablo"}};
    config.test =
        appshell::TestSettings{.ca_file = server.ca_file(), .cert_file = {}, .fake_hosts = {}, .automation = false};
    app.emplace(std::move(config), root.path());
    app->install(plugin);
  }

  // Stores the package bytes and a manifest that offers the version for both Linux platform keys,
  // each with the same URL and base64 signature, so the host's platform finds its entry whichever
  // it is. An empty url means the fixture's own package path.
  void publish(const std::string& version, const std::string& bytes, const std::string& signature,
               std::string url = {}) {
    std::lock_guard lock(mutex);
    package = bytes;
    if (url.empty()) url = server.base_url() + "/sablo.tar.gz";
    manifest = json({{"version", version},
                     {"notes", "Fixes"},
                     {"pub_date", "2026-12-01T10:00:00Z"},
                     {"platforms",
                      {{"linux-x86_64", {{"url", url}, {"signature", base::base64_encode(signature)}}},
                       {"linux-aarch64", {{"url", url}, {"signature", base::base64_encode(signature)}}}}}})
                   .dump();
  }

  // The signature a release build makes: its trusted comment names the version and the platform.
  std::string signed_as(const std::string& bytes, const std::string& version, bool prehashed = true) const {
    // The trusted comment is the release word, the version and this host's platform key, the shape
    // check_signed_release accepts.
    return key.sign(bytes, "sablo " + version + " " + appshell::platform_key(), prehashed);
  }

  // Sends one extra request header, x-branch: nightly, which the first test then finds among the
  // recorded request headers.
  json check() {
    return app->call(plugin, "check", {{"headers", json::array({json::array({"x-branch", "nightly"})})}});
  }
  // Progress events go to channel __CHANNEL__:7, which tests read back through channel_messages.
  json install(const json& rid) {
    return app->call(plugin, "download_and_install", {{"rid", rid}, {"onEvent", "__CHANNEL__:7"}});
  }
};

const std::string kProgramBytes(100000, 'p');
// Each entry is a name, content, mode and tar type flag: '5' makes a directory and '0' a regular
// file. Directories are listed before the files inside them.
std::string good_package() {
  return sablo::test::make_package({{"resources", "", 0755, '5'},
                                    {"resources/dll", "", 0755, '5'},
                                    {"sablo", kProgramBytes, 0755, '0'},
                                    {"resources/dll/libcantabel.so", "lib", 0644, '0'}});
}

// Progress must open with Started carrying the package's full length and close with Finished, with
// only Progress events in between whose chunk lengths add up to that length. The installed program
// must keep the execute bit from its mode 0755.
TEST_F(UpdaterTest, ChecksWithTheBranchHeaderAndInstallsWithProgressInOrder) {
  std::string pkg = good_package();
  publish("0.5.0", pkg, signed_as(pkg, "0.5.0"));
  auto update = value_of(check());
  EXPECT_EQ(update["version"], "0.5.0");
  EXPECT_EQ(update["currentVersion"], "0.4.2");
  EXPECT_EQ(update["body"], "Fixes");
  EXPECT_EQ(update["date"], "2026-12-01T10:00:00Z");
  // Only the manifest has been requested so far, so exactly one request is recorded.
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(std::ranges::find(requests[0].headers, std::pair<std::string, std::string>{"x-branch", "nightly"}),
            requests[0].headers.end());

  value_of(install(update["rid"]));
  auto events = app->channel_messages("__CHANNEL__:7");
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), json({{"event", "Started"}, {"data", {{"contentLength", pkg.size()}}}}));
  EXPECT_EQ(events.back(), json({{"event", "Finished"}}));
  std::size_t received = 0;
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i]["event"], "Progress");
    received += events[i]["data"]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(received, pkg.size());
  EXPECT_EQ(read_file(app->data_dir() / "sablo"), kProgramBytes);
  EXPECT_EQ(read_file(app->data_dir() / "resources/dll/libcantabel.so"), "lib");
  struct stat st {};
  ASSERT_EQ(stat((app->data_dir() / "sablo").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

// Packs with the system tar so the installer also meets the names that tool writes, such as the
// leading ./ entry. The staging folder is removed before install, so the installed files can only
// come from the package.
TEST_F(UpdaterTest, InstallsWhatTheSystemTarPacks) {
  auto stage = app->data_dir() / "stage";
  std::filesystem::create_directories(stage / "resources/dll");
  std::ofstream(stage / "sablo") << "new program";
  std::filesystem::permissions(stage / "sablo", std::filesystem::perms(0755));
  std::ofstream(stage / "resources/dll/libcantabel.so") << "new library";
  auto archive = app->data_dir() / "pkg.tar.gz";
  std::string command =
      "tar --format=ustar --owner=0 --group=0 -czf " + archive.string() + " -C " + stage.string() + " .";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::filesystem::remove_all(stage);
  std::string pkg = read_file(archive);
  publish("0.4.3", pkg, signed_as(pkg, "0.4.3"));
  value_of(install(value_of(check())["rid"]));
  EXPECT_EQ(read_file(app->data_dir() / "sablo"), "new program");
  EXPECT_EQ(read_file(app->data_dir() / "resources/dll/libcantabel.so"), "new library");
}

TEST_F(UpdaterTest, SameOrOlderVersionsAreNoUpdate) {
  std::string pkg = good_package();
  // 0.4.2-rc.1 is a pre-release of the running version and so is older; check answers null for
  // each of the three.
  for (const char* version : {"0.4.2", "0.4.1", "0.4.2-rc.1"}) {
    publish(version, pkg, signed_as(pkg, version));
    EXPECT_EQ(value_of(check()), nullptr) << version;
  }
}

// Each bad case must fail install with its exact message and leave no program in the data folder.
// The same app serves every case, so a file wrongly written by one case would also fail the cases
// after it.
TEST_F(UpdaterTest, PackagesThatDoNotVerifyAreNeverInstalled) {
  std::string pkg = good_package();
  // Because the id matches, the id check passes and the failure comes from the signature itself.
  TestKey other(0x1122334455667788);  // same id, another key
  TestKey stranger(0x0102030405060708);
  std::string signature = signed_as(pkg, "0.5.0");
  std::string bad_comment = signature;
  // Swaps the release-word-and-version text inside the signature file for text of the same eleven
  // characters. Only the trusted comment changes, so that comment's own signature stops matching.
  bad_comment.replace(bad_comment.find("sablo 0.5.0"), 11, "sablo 0.5.1");
  std::string tampered = pkg;
  // Flips the lowest bit of the middle byte and keeps the size.
  tampered[tampered.size() / 2] ^= 1;
  struct Case {
    const char* what;
    std::string bytes, signature, error;
  };
  for (const auto& c : std::vector<Case>{
           {"tampered package", tampered, signature, "the package signature does not verify"},
           {"another key, same id", pkg, other.sign(pkg), "the package signature does not verify"},
           {"wrong key id", pkg, stranger.sign(pkg),
            "the package was signed with another key (key id 0102030405060708, expected 1122334455667788)"},
           {"bad trusted comment", pkg, bad_comment, "the signature's trusted comment does not verify"},
           {"not a signature", pkg, "hello", "invalid signature: not a minisign signature file"}}) {
    publish("0.5.0", c.bytes, c.signature);
    auto update = value_of(check());
    EXPECT_EQ(install(update["rid"])["error"], c.error) << c.what;
    EXPECT_FALSE(std::filesystem::exists(app->data_dir() / "sablo")) << c.what;
  }
  // The legacy form signs the file itself.
  publish("0.5.0", pkg, signed_as(pkg, "0.5.0", false));
  value_of(install(value_of(check())["rid"]));
}

// Parent-relative, absolute and symlink ('2') entries are each refused with an invalid-package
// error. Nothing named escape may appear in the scratch root.
TEST_F(UpdaterTest, UnsafePackagesAndPlainHttpAreRefused) {
  for (const auto& entries : std::vector<std::vector<PackageEntry>>{
           {{"../escape", "x", 0644, '0'}}, {{"/etc/escape", "x", 0644, '0'}}, {{"link", "", 0777, '2'}}}) {
    std::string pkg = sablo::test::make_package(entries);
    publish("0.5.0", pkg, signed_as(pkg, "0.5.0"));
    auto answer = install(value_of(check())["rid"]);
    EXPECT_TRUE(answer.value("error", std::string()).starts_with("invalid update package: ")) << answer.dump();
  }
  EXPECT_FALSE(std::filesystem::exists(root.path() / "escape"));

  std::string pkg = good_package();
  // A manifest fetched over https whose package URL is plain http is refused at check time, before
  // any download.
  publish("0.5.0", pkg, signed_as(pkg, "0.5.0"), "http://127.0.0.1:1/sablo.tar.gz");
  EXPECT_EQ(check()["error"], "the update package address must use https: http://127.0.0.1:1/sablo.tar.gz");
  // Replaces the app with one whose endpoint itself is plain http.
  start("http://127.0.0.1:1/update.json");
  EXPECT_EQ(check()["error"], "the update endpoint must use https: http://127.0.0.1:1/update.json");
}

// The redirect carries two Location headers, and the first points to a plain-http server. check
// must refuse the disagreement, and plain.connections() staying at zero shows that no request went
// there.
TEST_F(UpdaterTest, AnEndpointRedirectWhoseFirstLocationIsPlainHttpIsRefused) {
  // libcurl would follow the first Location; the last is the https one a check of it would pass.
  HttpTestServer plain([](const sablo::test::RecordedRequest&) { return Answer{}; });
  {
    std::lock_guard lock(mutex);
    split_locations = {plain.base_url() + "/update.json", server.base_url() + "/update.json"};
  }
  std::string pkg = good_package();
  publish("0.5.0", pkg, signed_as(pkg, "0.5.0"));
  start(server.base_url() + "/split.json");
  EXPECT_EQ(check()["error"], "error sending request for url (" + server.base_url() +
                                  "/split.json): the response has several Location headers that disagree");
  EXPECT_EQ(plain.connections(), 0);
}

// Both gzip-coded bodies decode past their caps: 1 MiB for the manifest and 512 MiB for the
// package. Reading must stop at the cap, and peak memory must stay under the cap plus 64 MiB. The
// download must also leave no program behind.
TEST_F(UpdaterTest, AManifestOrPackageThatDecodesPastItsCapIsRefusedAsItArrives) {
  using sablo::test::kMib;
  {
    std::lock_guard lock(mutex);
    manifest = sablo::test::gzip_bomb(256, ' ');
    gzip_coded = {"/update.json"};
  }
  sablo::test::reset_peak_memory();
  EXPECT_EQ(check()["error"], "error reading response body from url (" + server.base_url() +
                                  "/update.json): response body is larger than 1048576 bytes");
  EXPECT_LT(sablo::test::peak_memory_bytes(), 1 * kMib + 64 * kMib);

  // The signature is never checked, because the download fails first.
  publish("0.5.0", sablo::test::gzip_bomb(600), "unused");
  {
    std::lock_guard lock(mutex);
    gzip_coded = {"/sablo.tar.gz"};
  }
  auto update = value_of(check());
  // Reset after check so that only the download is measured.
  sablo::test::reset_peak_memory();
  EXPECT_EQ(install(update["rid"])["error"], "error reading response body from url (" + server.base_url() +
                                                 "/sablo.tar.gz): response body is larger than 536870912 bytes");
  EXPECT_LT(sablo::test::peak_memory_bytes(), 512 * kMib + 64 * kMib);
  EXPECT_FALSE(std::filesystem::exists(app->data_dir() / "sablo"));
}

// The answer's rawJson is copied and dumped, which recurses: a manifest nested past the reader's limit is
// an invalid one, and one at it is answered whole.
TEST_F(UpdaterTest, AManifestNestedPastTheLimitIsInvalidAndOneAtItIsAnsweredWhole) {
  publish("0.5.0", good_package(), signed_as(good_package(), "0.5.0"));
  const std::string valid = manifest;
  // For example, depth 3 appends ,"extra":[[]] before the closing brace: the object and two arrays
  // make three levels.
  auto with_member = [&](int depth) {
    // The manifest's own object holds the member, so the member's arrays reach one level less.
    return valid.substr(0, valid.size() - 1) + R"(,"extra":)" + std::string(depth - 1, '[') +
           std::string(depth - 1, ']') + "}";
  };
  for (const auto& [depth, refused] :
       {std::pair{base::kMaxJsonNesting, false}, {base::kMaxJsonNesting + 1, true}, {100'000, true}}) {
    SCOPED_TRACE(depth);
    {
      std::lock_guard lock(mutex);
      manifest = with_member(depth);
    }
    auto answer = check();
    if (refused) {
      EXPECT_EQ(answer["error"], "invalid update manifest: not JSON the program can read (nested too deeply)");
    } else {
      EXPECT_EQ(value_of(answer)["rawJson"], json::parse(with_member(depth)));
    }
  }
}

// Gives the other of the two platform keys that publish writes, for signing a package meant for a
// platform that is not this host's.
std::string other_platform() { return appshell::platform_key() == "linux-x86_64" ? "linux-aarch64" : "linux-x86_64"; }

// The arguments are the signed comment, the release word, the offered version and the running
// version; an empty expected error means success. The version must match the offer as exact text,
// so 0.5.0+b1 fails against 0.5.0 even though precedence ranks them equal. A mismatch is reported
// before the not-newer check: 0.4.1 offered as 0.5.0 gets the mismatch error. A doubled space or a
// different first word means no release is named.
TEST(SignedRelease, TheSignedCommentMustNameTheOfferedNewerVersionForThisPlatform) {
  const std::string here = appshell::platform_key();
  struct Case {
    std::string comment, offered, error;
  };
  for (const auto& c : std::vector<Case>{
           {"sablo 0.5.0 " + here, "0.5.0", ""},
           {"sablo 0.5.0-rc.1 " + here, "0.5.0-rc.1", ""},
           {"sablo 0.4.1 " + here, "0.5.0", "the package is signed as version 0.4.1, but the update offers 0.5.0"},
           {"sablo 0.5.0+b1 " + here, "0.5.0",
            "the package is signed as version 0.5.0+b1, but the update offers 0.5.0"},
           {"sablo 0.4.2 " + here, "0.4.2",
            "the package's signed version 0.4.2 is not newer than the running version 0.4.2"},
           {"sablo 0.4.1 " + here, "0.4.1",
            "the package's signed version 0.4.1 is not newer than the running version 0.4.2"},
           {"sablo 0.5.0 " + other_platform(), "0.5.0",
            "the package is signed for " + other_platform() + ", not for " + here},
           {"sablo v0.5 " + here, "v0.5", "invalid version: v0.5"},
           {"timestamp:1 file:pkg", "0.5.0",
            "the package's signed comment does not name a release (\"sablo <version> <platform>\"): timestamp:1 "
            "file:pkg"},
           {"sablo  0.5.0 " + here, "0.5.0",
            "the package's signed comment does not name a release (\"sablo <version> <platform>\"): sablo  0.5.0 " +
                here},
           {"other 0.5.0 " + here, "0.5.0",
            "the package's signed comment does not name a release (\"sablo <version> <platform>\"): other 0.5.0 " +
                here}}) {
    auto checked = appshell::check_signed_release(c.comment, "sablo", c.offered, "0.4.2");
    EXPECT_EQ(checked ? std::string() : checked.error(), c.error) << c.comment;
  }
  // With an empty release word, even a comment that begins with the space that word would come
  // before is refused.
  EXPECT_FALSE(appshell::check_signed_release(" 0.5.0 " + here, "", "0.5.0", "0.4.2")) << "no release word set";
}

// The manifest itself is fine, so check offers 0.5.0 and only install fails on the signed comment.
// The separate install call then reports that nothing was downloaded, so a refused download leaves
// nothing to install.
TEST_F(UpdaterTest, ARollbackOrAnotherPlatformsPackageIsNeverInstalled) {
  std::string pkg = good_package();
  struct Case {
    std::string comment, error;
  };
  for (const auto& c :
       std::vector<Case>{{"sablo 0.4.1 " + appshell::platform_key(),
                          "the package is signed as version 0.4.1, but the update offers 0.5.0"},
                         {"sablo 0.5.0 " + other_platform(),
                          "the package is signed for " + other_platform() + ", not for " + appshell::platform_key()}}) {
    publish("0.5.0", pkg, key.sign(pkg, c.comment));
    auto update = value_of(check());
    EXPECT_EQ(update["version"], "0.5.0");
    EXPECT_EQ(install(update["rid"])["error"], c.error) << c.comment;
    EXPECT_FALSE(std::filesystem::exists(app->data_dir() / "sablo")) << c.comment;
    EXPECT_EQ(app->call(plugin, "install", {{"rid", update["rid"]}})["error"], "the update has not been downloaded");
  }
}

}  // namespace
