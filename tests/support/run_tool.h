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

#include "tests/support/file_bytes.h"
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

// Where a run's standard input, output and error are kept: files named by `slot` in the
// temp dir, so that tools running at once keep theirs apart.
struct ToolFiles {
  std::string in, out, err;
};

inline ToolFiles toolFiles(const TempDir& temp, const std::string& slot) {
  return {temp.pathOf(".tool/" + slot + ".in"), temp.pathOf(".tool/" + slot + ".out"),
          temp.pathOf(".tool/" + slot + ".err")};
}

// Starts `tool`, a name under the build's bin folder such as "vek-log", and gives its
// process ID in `pid`; finishTool waits for it.
inline ToolRun startTool(const TempDir& temp, const std::string& tool,
                         const std::vector<std::string>& arguments, const std::string& input = "",
                         bool unprivileged = false, rlim_t fileSizeLimit = RLIM_INFINITY,
                         const std::string& slot = "run") {
  temp.writeFile(".tool/" + slot + ".in", input);
  // Emptied before the tool starts, so that nothing of an earlier run in the slot is read.
  temp.writeFile(".tool/" + slot + ".out", "");
  temp.writeFile(".tool/" + slot + ".err", "");
  const ToolFiles files = toolFiles(temp, slot);
  const std::string path = std::string(QZ_BINARY_DIR) + "/bin/" + tool;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  ToolRun run;
  run.pid = fork();
  if (run.pid == 0) {
    const int fds[] = {open(files.in.c_str(), O_RDONLY),
                       open(files.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                       open(files.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
    for (int fd = 0; fd < 3; ++fd) {
      if (fds[fd] < 0 || dup2(fds[fd], fd) < 0) _exit(125);
    }
    if (unprivileged && geteuid() == 0 &&
        (setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0)) {
      _exit(126);
    }
    // The default dispositions, so that the tool itself has to handle a write past the limit
    // and the signals a test sends; the test runner's mask is not the tool's either.
    for (const int signal : {SIGXFSZ, SIGINT, SIGTERM, SIGPIPE}) std::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    if (fileSizeLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  return run;
}

// Waits for a started tool and collects its status and output.
inline ToolRun finishTool(const TempDir& temp, ToolRun run, const std::string& slot = "run") {
  int status = 0;
  if (run.pid > 0 && waitpid(run.pid, &status, 0) == run.pid) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  const ToolFiles files = toolFiles(temp, slot);
  run.out = readWholeFile(files.out);
  run.err = readWholeFile(files.err);
  return run;
}

inline ToolRun runTool(const TempDir& temp, const std::string& tool,
                       const std::vector<std::string>& arguments, const std::string& input = "",
                       bool unprivileged = false, rlim_t fileSizeLimit = RLIM_INFINITY) {
  return finishTool(temp, startTool(temp, tool, arguments, input, unprivileged, fileSizeLimit));
}

}  // namespace qztest
