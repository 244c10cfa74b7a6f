// Waiting, without polling, until something in one of some directories changes (a file in
// it written, created, moved in or cut back) or until the process is asked to stop (SIGINT,
// SIGTERM). For a reader that follows a log store as it grows.
#pragma once

#include <signal.h>

#include <string>

#include "base/system/file_descriptor.h"

namespace platform {

class ChangeWatch {
 public:
  // Blocks SIGINT and SIGTERM for the process, so that they are taken by wait() instead of
  // ending it at a random point; the mask is put back when the watch ends.
  ChangeWatch();
  ~ChangeWatch();
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  // Whether the watch could be set up at all.
  bool ready() const { return changes_.get() >= 0 && stops_.get() >= 0; }

  // Watches a directory for changes of the files in it; false, with errno, when it cannot.
  bool watch(const std::string& directory);

  enum class Event { kChanged, kStopped, kFailed };
  // Waits for a change (then takes every change queued so far, so that a burst of writes
  // wakes the caller once) or a stop signal, which wins when both are there.
  Event wait();

 private:
  sigset_t previousMask_;  // first: the stop signals are blocked before the signalfd is made
  FileDescriptor changes_;
  FileDescriptor stops_;
};

}  // namespace platform
