// Runs one of the built tools as a child process with the given standard input, and captures
// its standard output, standard error and exit status. Optionally runs it as an unprivileged
// user, so that tests run as root can still meet a directory they may not write, or under a
// file size limit, so that a write fails part-way as on a full disk.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qztest {

struct ToolRun {
  pid_t pid = -1;
  int status = -1;  // the exit status, or 128 + the signal that ended the tool
  std::string out;
  std::string err;
};

// The user an unprivileged run takes when the tests run as root.
inline constexpr uid_t kUnprivilegedId = 65534;

inline std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `tool` is a name under the build's bin folder, such as "vek-log".
inline ToolRun runTool(const TempDir& temp, const std::string& tool,
                       const std::vector<std::string>& arguments, const std::string& input = "",
                       bool unprivileged = false, rlim_t fileSizeLimit = RLIM_INFINITY) {
  const std::string in = temp.writeFile(".tool/in", input);
  const std::string out = temp.pathOf(".tool/out");
  const std::string err = temp.pathOf(".tool/err");
  const std::string path = std::string(QZ_BINARY_DIR) + "/bin/" + tool;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  ToolRun run;
  run.pid = fork();
  if (run.pid == 0) {
    const int files[] = {open(in.c_str(), O_RDONLY),
                         open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                         open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
    for (int fd = 0; fd < 3; ++fd) {
      if (files[fd] < 0 || dup2(files[fd], fd) < 0) _exit(125);
    }
    if (unprivileged && geteuid() == 0 &&
        (setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0)) {
      _exit(126);
    }
    // The default disposition, so that the tool itself has to handle a write past the limit.
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    if (fileSizeLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (run.pid > 0 && waitpid(run.pid, &status, 0) == run.pid) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  run.out = readWholeFile(out);
  run.err = readWholeFile(err);
  return run;
}

}  // namespace qztest
