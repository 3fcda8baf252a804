/*
 * Builds the sample file contents and drives the 7zz command-line tool over them, reading the
 * archive it writes back as bytes. run starts a program found through PATH, sends its stdout to
 * /dev/null and throws unless the program exits normally with status 0. seven_zip writes the files
 * into a fresh input folder for each method, archives that folder and returns the archive's bytes.
 * read_file and write_file throw std::runtime_error when the file cannot be read or written.
 */
#include "sample_archives.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

// Passed to posix_spawnp so that 7zz inherits the test's environment, including PATH.
extern char** environ;

namespace sablo::test {

namespace {

Bytes text_lines() {
  std::string text;
  // About 42 bytes a line, roughly 125 KB in all, and highly repetitive, so every compressing
  // method shrinks it instead of storing it.
  for (int i = 0; i < 3000; ++i) text += "segment " + std::to_string(i) + " of the converter's test data\n";
  return to_bytes(text);
}

// A random block repeated: matches reach back 40000 bytes and run for the whole block.
Bytes far_repeats() {
  // The fixed seed gives the same bytes on every run, so the archives are reproducible. A random
  // block does not compress on its own; only the repeats do.
  std::mt19937 random(7);
  Bytes block(40000);
  for (auto& byte : block) byte = static_cast<std::uint8_t>(random());
  Bytes data;
  // Three copies make 120000 bytes, in which the second and third copies each match exactly 40000
  // bytes back.
  for (int i = 0; i < 3; ++i) data.insert(data.end(), block.begin(), block.end());
  return data;
}

void run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only stdout is redirected, which keeps 7zz's listing out of the test log while its error
  // messages still show.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns an error number instead of setting errno; a nonzero value means the
  // program never started, for example because 7zz is not on PATH.
  if (spawned != 0) throw std::runtime_error("cannot start " + args[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Both a nonzero exit status and death by a signal count as failure.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
}

}  // namespace

std::vector<SampleFile> sample_files() {
  return {{"empty.txt", {}}, {"notes/lines.txt", text_lines()}, {"far-repeats.bin", far_repeats()}};
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, const Bytes& data) {
  // Creates the parent folders so that nested names such as notes/lines.txt can be written.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes seven_zip(const std::filesystem::path& work, std::string_view method, const std::vector<SampleFile>& files,
                const std::vector<std::string>& extra_args) {
  const auto input = work / ("in-" + std::string(method));
  const auto archive = work / ("out-" + std::string(method) + ".zip");
  // Clears what an earlier call with the same method left behind; otherwise 7zz's "a" command
  // would add to the old archive and stale input files would be archived again.
  std::filesystem::remove_all(input);
  std::filesystem::remove(archive);
  for (const auto& file : files) write_file(input / file.name, file.data);
  std::vector<std::string> args = {"7zz", "a", "-tzip", "-mm=" + std::string(method), archive.string()};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  // No shell runs here, so 7zz expands the wildcard itself, and entries are named relative to the
  // input folder, for example notes/lines.txt.
  args.push_back((input / "*").string());
  run(args);
  return read_file(archive);
}

}  // namespace sablo::test
