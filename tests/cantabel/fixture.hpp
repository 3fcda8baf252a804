#pragma once
// Shared set-up of the library's unit tests: a fresh fake source, short timings, a callback that records
// every report, and a teardown through UnregisterCallback that leaves the library idle.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "cantabel/cantabel.h"
#include "media/fake/fake_source.hpp"
#include "reports.hpp"
#include "src/seams.hpp"
#include "src/state.hpp"

namespace cantabel::testing {

using namespace std::chrono_literals;

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A session whose record is complete; the app id names it.
  std::shared_ptr<fake::FakeSession> add_session(const std::string& app_id);
  void track_sessions();  // one scan of the manager, as the setup does
  void set_callback(MediaCallback callback);

  std::shared_ptr<fake::FakeSource> source_;
  std::shared_ptr<fake::FakeManager> manager_ = std::make_shared<fake::FakeManager>();
};

[[nodiscard]] std::vector<std::byte> Bytes(std::string_view text);
[[nodiscard]] std::vector<std::byte> PngBytes(std::size_t size);

}  // namespace cantabel::testing
