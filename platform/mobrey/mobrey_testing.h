// Test seams of the diagnostic library: another store directory, or another way of making
// the query (one that fails, for instance), for the lifetime of a guard. Only tests use
// these; the plug-in reads no setting that could change either.
#pragma once

#include <functional>

#include "base/text/stored_text.h"
#include "base/text/text.h"
#include "platform/vek/vek.h"

namespace mobrey::testing {

// While it lives, kMBDiagnosticMessagesDirectory holds `directory`; the previous value
// returns when it ends. Guards nest.
class ScopedDiagnosticMessagesDirectory {
 public:
  explicit ScopedDiagnosticMessagesDirectory(platform::Text directory);
  ScopedDiagnosticMessagesDirectory(const ScopedDiagnosticMessagesDirectory&) = delete;
  ScopedDiagnosticMessagesDirectory& operator=(const ScopedDiagnosticMessagesDirectory&) = delete;
  ~ScopedDiagnosticMessagesDirectory();

 private:
  platform::StoredText previous_;
};

// Makes the query list that _MBCreateDiagnosticMessagesQuery gives, or NULL for none; an
// empty maker makes none.
using QueryMaker = std::function<vek_object*()>;

// While it lives, _MBCreateDiagnosticMessagesQuery gives what `maker` makes; the previous
// maker returns when it ends. Guards nest.
class ScopedDiagnosticMessagesQuery {
 public:
  explicit ScopedDiagnosticMessagesQuery(QueryMaker maker);
  ScopedDiagnosticMessagesQuery(const ScopedDiagnosticMessagesQuery&) = delete;
  ScopedDiagnosticMessagesQuery& operator=(const ScopedDiagnosticMessagesQuery&) = delete;
  ~ScopedDiagnosticMessagesQuery();

 private:
  QueryMaker previous_;
};

}  // namespace mobrey::testing
