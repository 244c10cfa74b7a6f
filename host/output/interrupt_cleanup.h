// The temporary report file and the termination signals: while a temporary file is being
// written, SIGTERM, SIGINT and SIGHUP remove it, then end the process as the signal itself
// would have (its default action, so the parent sees the usual status). A signal the parent
// set to be ignored stays ignored.
#pragma once

#include <string>

namespace qz {

// A temporary file made from a mkstemp pattern ("...XXXXXX"), watched by the signal handlers
// from the moment it exists until it is renamed into place or removed.
class WatchedTemporaryFile {
 public:
  explicit WatchedTemporaryFile(std::string pattern);
  // Closes the file and, unless it was renamed, removes it.
  ~WatchedTemporaryFile();
  WatchedTemporaryFile(const WatchedTemporaryFile&) = delete;
  WatchedTemporaryFile& operator=(const WatchedTemporaryFile&) = delete;

  bool created() const { return created_; }
  // The errno of a failed creation.
  int creationError() const { return creationError_; }
  int fd() const { return fd_; }
  // Closes the descriptor; the errno of a failed close, else 0.
  int close();
  // Renames the file to `path`; the errno of a failed rename, else 0.
  int renameTo(const std::string& path);

 private:
  std::string name_;
  int fd_ = -1;
  bool created_ = false;
  bool renamed_ = false;
  int creationError_ = 0;
};

}  // namespace qz
