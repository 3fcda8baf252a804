#include "credentials/token_store.hpp"
#include "credentials/secret_service.hpp"
#include "read_file.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace sablo::credentials;

const std::string kEntryAttributes = "xdg:schema app.moravel.companion.Token service moravel";

// What the Secret Service itself holds, through the command-line client of the same service.
std::string stored_in_service() {
  std::string out;
  if (FILE* pipe = popen(("secret-tool lookup " + kEntryAttributes + " 2>/dev/null").c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

bool any_file_under_home_contains(const std::string& text) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::getenv("HOME"))) {
    if (!entry.is_regular_file()) continue;
    if (sablo::test::read_file(entry.path()).find(text) != std::string::npos) return true;
  }
  return false;
}

// Run on a session bus with an unlocked gnome-keyring (see CMakeLists.txt).
TEST(SecretServiceToken, TheServiceAnswers) { EXPECT_TRUE(secret_service_answers()); }

TEST(SecretServiceToken, RoundTripKeptInMemoryAndNeverInAFile) {
  ASSERT_TRUE(delete_token().has_value()) << "deleting when nothing is stored is no error";
  auto none = get_token();
  ASSERT_TRUE(none.has_value()) << none.error();
  EXPECT_EQ(*none, std::nullopt);

  const std::string token = "tok-3f9a7c1e-unique-plaintext";
  ASSERT_TRUE(set_token(token).has_value());
  EXPECT_EQ(stored_in_service(), token);
  EXPECT_EQ(get_token().value(), token);
  EXPECT_FALSE(any_file_under_home_contains(token));

  // A change behind its back is not seen: reads come from memory after the first.
  ASSERT_EQ(std::system(("printf other | secret-tool store --label=x " + kEntryAttributes).c_str()), 0);
  ASSERT_EQ(stored_in_service(), "other");
  EXPECT_EQ(get_token().value(), token);

  ASSERT_TRUE(delete_token().has_value());
  EXPECT_EQ(stored_in_service(), "");
  EXPECT_EQ(get_token().value(), std::nullopt);
}

// Run with a session bus address that leads nowhere.
// A session bus that knows no Secret Service, as on a desktop without gnome-keyring, KWallet or KeePassXC.
TEST(SecretServiceAbsent, TheBusSaysSo) {
  GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
  g_test_dbus_up(bus);
  const auto answers = secret_service_answers();
  ASSERT_FALSE(answers);
  EXPECT_NE(answers.error().find("org.freedesktop.secrets"), std::string::npos) << answers.error();
}

// No session bus at all.
TEST(NoSecretService, EveryOperationFailsWithTheCause) {
  EXPECT_FALSE(secret_service_answers());
  EXPECT_FALSE(secret_service_answers());
  auto got = get_token();
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().starts_with("credential storage error: ")) << got.error();
  EXPECT_FALSE(set_token("x").has_value());
  EXPECT_FALSE(delete_token().has_value());
  EXPECT_FALSE(get_token().has_value()) << "a failed store leaves nothing cached";
}

}  // namespace
