// Timing a whole program: one run per benchmark iteration, its standard input, output and error
// on /dev/null, so that only the program's own work is measured.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qzbench {

// Runs `arguments` (the program's path first) once per iteration; the mean wall time of one
// run, or nothing once a run could not start or failed (the benchmark is then skipped with an
// error naming `what`).
inline std::optional<double> secondsPerQuietRun(benchmark::State& state,
                                                std::vector<std::string> arguments,
                                                const std::string& what) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  bool failed = false;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError(("cannot start " + what).c_str());
      failed = true;
      break;
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError((what + " failed").c_str());
      failed = true;
      break;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  if (failed || state.iterations() == 0) return std::nullopt;
  return seconds / static_cast<double>(state.iterations());
}

}  // namespace qzbench
