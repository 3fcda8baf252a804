/*
 * Checks the window-state file and restore planning. window_states_text writes each named
 * WindowState as two-space-indented JSON with ten fields, and parse_window_states reads that text
 * back, dropping whatever it cannot read. plan_restore turns a saved state, a set of flags and the
 * monitor areas into a RestorePlan. The planning cases run as one parameterized test over two
 * monitors placed side by side.
 */
#include "window_state_file.hpp"

#include "appshell/plugins/window_state.hpp"

#include <gtest/gtest.h>

namespace {

using appshell::Area;
using appshell::RestorePlan;
using appshell::WindowState;
namespace flags = appshell::state_flags;

// The WindowState values follow the written field order: width, height, x, y, prev_x, prev_y, then
// the flags maximized, visible, decorated and fullscreen. Parsing the written text must give back
// an equal map.
TEST(WindowStateFile, WritesTheTenFieldsInOrderWithTwoSpaceIndentationAndReadsThemBack) {
  appshell::WindowStates states{{"main", WindowState{768, 750, -20, 40, 10, 30, true, false, false, true}}};
  std::string text = appshell::window_states_text(states);
  EXPECT_EQ(text, R"({
  "main": {
    "width": 768,
    "height": 750,
    "x": -20,
    "y": 40,
    "prev_x": 10,
    "prev_y": 30,
    "maximized": true,
    "visible": false,
    "decorated": false,
    "fullscreen": true
  }
})");
  EXPECT_EQ(appshell::parse_window_states(text), states);
}

// Empty text, cut-off text, an array, null, an entry that is not an object and 100000 levels of
// nesting all give no states at all.
TEST(WindowStateFile, UnreadableTextGivesNoStateAndABrokenEntryIsSkipped) {
  const std::string deep = R"({"main": )" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
  for (const std::string text : {"", "{\"main\": {\"width\": 1", "[]", "null", "{\"main\": 3}", deep.c_str()})
    EXPECT_TRUE(appshell::parse_window_states(text).empty()) << text.substr(0, 40);

  // Only main survives. The entry missing fields, the one with a negative width and the one with
  // its width given as text are each skipped, without losing the other entries.
  auto states = appshell::parse_window_states(R"({
    "main": {"width": 800, "height": 600, "x": 1, "y": 2, "prev_x": 1, "prev_y": 2,
             "maximized": false, "visible": true, "decorated": true, "fullscreen": false},
    "missing": {"width": 800, "height": 600},
    "negative": {"width": -1, "height": 600, "x": 1, "y": 2, "prev_x": 1, "prev_y": 2,
                 "maximized": false, "visible": true, "decorated": true, "fullscreen": false},
    "text": {"width": "800", "height": 600, "x": 1, "y": 2, "prev_x": 1, "prev_y": 2,
             "maximized": false, "visible": true, "decorated": true, "fullscreen": false}})");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states.begin()->first, "main");
}

// flags selects which kinds of saved data plan_restore may apply.
struct PlanCase {
  const char* name;
  WindowState state;
  unsigned flags;
  RestorePlan plan;
};

// Lets gtest name a failing case by its name instead of printing its bytes.
void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }

class RestorePlanning : public ::testing::TestWithParam<PlanCase> {};

TEST_P(RestorePlanning, AppliesTheFlaggedKinds) {
  // The first monitor is 1920x1080 at the origin; the second is 1280x1024 and starts at x 1920.
  std::vector<Area> monitors{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  EXPECT_EQ(appshell::plan_restore(GetParam().state, GetParam().flags, monitors), GetParam().plan);
}

// Under kAll, the third plan value follows decorated, the fourth maximized, the fifth fullscreen
// and the sixth visible; size and position are optional. A maximized or full-screen window takes
// its prev_x and prev_y (300, 200) instead of 0, 0. Position 5000, 3000 lies off both monitors and
// is dropped. Position -700, -500 with size 800x600 reaches 100 pixels into the first monitor and
// is kept. A zero size is dropped. With only size and maximized flagged, position and decorated
// stay unset and the last value is false.
INSTANTIATE_TEST_SUITE_P(Cases, RestorePlanning,
                         ::testing::Values(PlanCase{"Normal",
                                                    {800, 600, 100, 50, 100, 50, false, true, false, false},
                                                    flags::kAll,
                                                    {{{800, 600}}, {{100, 50}}, false, false, false, true}},
                                           PlanCase{"OnSecondMonitor",
                                                    {800, 600, 2000, 100, 2000, 100, false, true, true, false},
                                                    flags::kAll,
                                                    {{{800, 600}}, {{2000, 100}}, true, false, false, true}},
                                           PlanCase{"MaximizedGoesBackToItsEarlierPlaceFirst",
                                                    {800, 600, 0, 0, 300, 200, true, true, false, false},
                                                    flags::kAll,
                                                    {{{800, 600}}, {{300, 200}}, false, true, false, true}},
                                           PlanCase{"FullScreen",
                                                    {800, 600, 0, 0, 300, 200, false, true, false, true},
                                                    flags::kAll,
                                                    {{{800, 600}}, {{300, 200}}, false, false, true, true}},
                                           PlanCase{"SavedHiddenIsNotHidden",
                                                    {800, 600, 100, 50, 100, 50, false, false, false, false},
                                                    flags::kAll,
                                                    {{{800, 600}}, {{100, 50}}, false, false, false, false}},
                                           PlanCase{"OffEveryMonitor",
                                                    {800, 600, 5000, 3000, 5000, 3000, false, true, false, false},
                                                    flags::kAll,
                                                    {{{800, 600}}, std::nullopt, false, false, false, true}},
                                           PlanCase{"PartlyOnAMonitor",
                                                    {800, 600, -700, -500, -700, -500, false, true, false, false},
                                                    flags::kAll,
                                                    {{{800, 600}}, {{-700, -500}}, false, false, false, true}},
                                           PlanCase{"OnlySizeAndMaximized",
                                                    {800, 600, 100, 50, 100, 50, true, true, false, true},
                                                    flags::kSize | flags::kMaximized,
                                                    {{{800, 600}}, std::nullopt, std::nullopt, true, false, false}},
                                           PlanCase{"NoSize",
                                                    {0, 0, 100, 50, 100, 50, false, true, false, false},
                                                    flags::kAll,
                                                    {std::nullopt, {{100, 50}}, false, false, false, true}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
