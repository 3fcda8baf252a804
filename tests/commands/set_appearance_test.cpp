/*
 * Checks `sablo::set_appearance` against FakeWindow, which logs each effect call and can fail mica
 * or acrylic on request. Every case expects both clearing calls first, then the effect calls for
 * the named appearance; the whole call list and the error text are compared. Appearance names
 * match without regard to ASCII case, while the theme is taken as is: only exact "dark" gives the
 * dark tint, and anything else, such as "Dark", "system" or empty, gets the light one. A failed
 * mica falls back to acrylic with no error, and only an acrylic failure reaches the caller.
 */
#include "commands/set_appearance.hpp"

#include "fake_window.hpp"

#include <gtest/gtest.h>

namespace {

using sablo::testing::FakeWindow;

// Expected text for any appearance other than mica, acrylic or none, in any ASCII case.
constexpr const char* kInvalid = "Invalid theme for Windows. Use 'mica', 'acrylic', or 'none'";

struct AppearanceCase {
  std::string theme;
  std::string appearance;
  // False leaves FakeWindow's mica failing; true clears its mica error so mica succeeds.
  bool mica_works;
  std::string acrylic_error;                 // empty: acrylic succeeds
  std::vector<std::string> effects_applied;  // the calls after the two clearing calls
  std::string error;                         // empty: success
};

void PrintTo(const AppearanceCase& c, std::ostream* out) {
  *out << c.theme << " " << c.appearance << (c.mica_works ? " mica" : "")
       << (c.acrylic_error.empty() ? "" : " no-acrylic");
}

class SetAppearance : public ::testing::TestWithParam<AppearanceCase> {};

TEST_P(SetAppearance, ClearsBothEffectsThenAppliesTheNamedOne) {
  const auto& c = GetParam();
  FakeWindow window;
  // FakeWindow's mica_error starts set, so mica fails unless the case asks otherwise.
  if (c.mica_works) window.mica_error.reset();
  if (!c.acrylic_error.empty()) window.acrylic_error = c.acrylic_error;

  const auto result = sablo::set_appearance(window, c.theme, c.appearance);

  // A success compares as the empty string, matching the cases whose error is empty.
  EXPECT_EQ(result ? std::string() : result.error(), c.error);
  std::vector<std::string> expected{"clear_mica", "clear_acrylic"};
  expected.insert(expected.end(), c.effects_applied.begin(), c.effects_applied.end());
  EXPECT_EQ(window.calls, expected);
}

// Over a blur, the tint; where nothing blurs, the theme's solid colour (#202020, #F3F3F3).
const std::string kDarkAcrylic = "apply_acrylic 18 18 18 125 else 32 32 32 255";
// Light tint and solid fallback, used for every theme other than exact "dark".
const std::string kLightAcrylic = "apply_acrylic 240 240 240 80 else 243 243 243 255";

// With "none", nothing is applied after clearing, so an acrylic error set on the window never
// comes into play.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetAppearance,
    ::testing::Values(
        // No mica here: it falls back to acrylic with the theme's tint, and the mica error is never told.
        AppearanceCase{"dark", "mica", false, "", {"apply_mica dark", kDarkAcrylic}, ""},
        AppearanceCase{"light", "mica", false, "", {"apply_mica light", kLightAcrylic}, ""},
        AppearanceCase{"dark", "MICA", true, "", {"apply_mica dark"}, ""},
        AppearanceCase{"Dark", "mica", false, "", {"apply_mica light", kLightAcrylic}, ""},
        AppearanceCase{
            "dark", "mica", false, "acrylic unavailable", {"apply_mica dark", kDarkAcrylic}, "acrylic unavailable"},
        AppearanceCase{"dark", "Acrylic", false, "", {kDarkAcrylic}, ""},
        AppearanceCase{"system", "acrylic", false, "", {kLightAcrylic}, ""},
        AppearanceCase{"", "acrylic", false, "acrylic unavailable", {kLightAcrylic}, "acrylic unavailable"},
        AppearanceCase{"dark", "none", false, "", {}, ""},
        AppearanceCase{"dark", "NoNe", false, "acrylic unavailable", {}, ""},
        AppearanceCase{"dark", "blur", false, "", {}, kInvalid}, AppearanceCase{"dark", "", false, "", {}, kInvalid},
        AppearanceCase{"dark",
                       "m\xC4\xB0"
                       "ca",
                       false,
                       "",
                       {},
                       kInvalid}));  // a non-ASCII I is no i

}  // namespace
