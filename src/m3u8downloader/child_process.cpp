/*
 * Spawns a child with posix_spawn, with stdin on /dev/null and stdout and stderr on pipes whose
 * read ends the ChildProcess keeps. pid_ is the only reaping state: it is positive while the child
 * may still need reaping, and it becomes -1 once wait, try_wait or a move has taken it. The
 * destructor kills and reaps any child it still owns, so dropping a ChildProcess leaves no
 * unreaped child.
 */
#include "child_process.hpp"

#include "base/os_error.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace sablo::m3u8 {

namespace {

struct Pipe {
  base::UniqueFd read;
  base::UniqueFd write;
};

std::expected<Pipe, std::string> make_pipe() {
  int fds[2];
  // Both ends are close-on-exec; dup2 gives the child new descriptors without that flag, so only
  // the duplicated ends survive the exec.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(base::os_error_text(errno));
  return Pipe{base::UniqueFd(fds[0]), base::UniqueFd(fds[1])};
}

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attr_); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

// Any status that is not a normal exit is read as termination by a signal, and code then holds the
// signal number.
ExitStatus decode(int status) {
  if (WIFEXITED(status)) return {true, WEXITSTATUS(status)};
  return {false, WTERMSIG(status)};
}

}  // namespace

std::string ExitStatus::text() const {
  if (exited) return "exit code: " + std::to_string(code);
  // The abbreviation comes without "SIG", so 9 gives "signal: 9 (SIGKILL)"; a number with no known
  // name gets no suffix.
  const char* abbrev = sigabbrev_np(code);
  return "signal: " + std::to_string(code) + (abbrev ? std::string(" (SIG") + abbrev + ")" : "");
}

std::expected<ChildProcess, std::string> ChildProcess::spawn(const std::filesystem::path& program,
                                                             const std::vector<std::string>& args,
                                                             const std::filesystem::path& working_dir) {
  auto out = make_pipe();
  if (!out) return std::unexpected(out.error());
  auto err = make_pipe();
  if (!err) return std::unexpected(err.error());

  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), out->write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(actions.get(), err->write.get(), STDERR_FILENO);
  // Closes every descriptor from 3 upward in the child, so no other descriptor of this process
  // reaches it.
  posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
  posix_spawn_file_actions_addchdir_np(actions.get(), working_dir.c_str());

  // The child starts with default signal handling and nothing blocked, whatever this process set.
  SpawnAttributes attributes;
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(attributes.get(), &all);
  posix_spawnattr_setsigmask(attributes.get(), &none);
  posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv;
  std::string program_text = program.string();
  argv.push_back(program_text.data());
  // The copies give argv writable char pointers; they and program_text must live until posix_spawn
  // returns.
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program_text.c_str(), actions.get(), attributes.get(), argv.data(), environ);
  // posix_spawn returns its error number rather than setting errno. The write ends owned here
  // close when this function returns, which leaves the child as the only writer.
  if (rc != 0) return std::unexpected(base::os_error_text(rc));
  return ChildProcess(pid, std::move(out->read), std::move(err->read));
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), stdout_(std::move(other.stdout_)), stderr_(std::move(other.stderr_)) {}

ChildProcess::~ChildProcess() {
  if (pid_ < 0) return;
  kill();
  (void)wait();
}

void ChildProcess::kill() noexcept {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

std::expected<ExitStatus, std::string> ChildProcess::wait() {
  // A second wait, or a wait after a move, reports ECHILD instead of calling waitpid with -1,
  // which would reap any child.
  if (pid_ < 0) return std::unexpected(base::os_error_text(ECHILD));
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid_, &status, 0);
    if (r == pid_) break;
    if (r < 0 && errno == EINTR) continue;
    int error = errno;
    pid_ = -1;  // nothing left to reap
    return std::unexpected(base::os_error_text(error));
  }
  pid_ = -1;
  return decode(status);
}

std::optional<ExitStatus> ChildProcess::try_wait() {
  if (pid_ < 0) return std::nullopt;
  int status = 0;
  pid_t r = ::waitpid(pid_, &status, WNOHANG);
  // A result of 0 means the child is still running and -1 means an error; both leave pid_ set, so
  // a later wait can still reap.
  if (r != pid_) return std::nullopt;
  pid_ = -1;
  return decode(status);
}

}  // namespace sablo::m3u8
