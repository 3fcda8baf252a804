#pragma once
// A child program with its standard output and error on pipes and its standard input on the null device.
// The child is always reaped: a ChildProcess that is dropped while the child runs kills it and waits.

#include "base/handles.hpp"

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sablo::m3u8 {

struct ExitStatus {
  bool exited = false;  // else ended by a signal
  int code = 0;         // exit code, or the signal number
  [[nodiscard]] bool success() const { return exited && code == 0; }
  [[nodiscard]] std::string text() const;  // "exit code: 1", "signal: 9 (SIGKILL)"
};

class ChildProcess {
 public:
  // Descriptors other than the three standard ones are not inherited.
  [[nodiscard]] static std::expected<ChildProcess, std::string> spawn(const std::filesystem::path& program,
                                                                      const std::vector<std::string>& args,
                                                                      const std::filesystem::path& working_dir);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();

  [[nodiscard]] base::UniqueFd take_stdout() { return std::move(stdout_); }
  [[nodiscard]] base::UniqueFd take_stderr() { return std::move(stderr_); }

  void kill() noexcept;
  [[nodiscard]] std::expected<ExitStatus, std::string> wait();
  // Nothing when the child still runs.
  [[nodiscard]] std::optional<ExitStatus> try_wait();

 private:
  ChildProcess(pid_t pid, base::UniqueFd out, base::UniqueFd err)
      : pid_(pid), stdout_(std::move(out)), stderr_(std::move(err)) {}
  pid_t pid_ = -1;  // -1 once reaped
  base::UniqueFd stdout_;
  base::UniqueFd stderr_;
};

}  // namespace sablo::m3u8
