// Finding and loading a reporter module: the module is looked for beside the running
// executable, then in its install location relative to the executable; once loaded it
// offers the one factory it exports. Once loaded, the module stays mapped until the process
// ends, also after its LoadedPlugin is gone: the libraries it uses keep their caches until then.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/errors/result.h"
#include "platform/qzsupport/plugin_factory.h"

namespace qz {

inline constexpr std::string_view kReporterModuleName = "qzlogs-reporter.so";

class LoadedPlugin {
 public:
  LoadedPlugin(void* handle, ReporterFactory factory) : handle_(handle), factory_(factory) {}
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;
  ~LoadedPlugin();

  ReporterFactory factory() const { return factory_; }

 private:
  void* handle_;
  ReporterFactory factory_;
};

// The module at `path`, or a one-line reason why it cannot serve. A path without a "/"
// names a file in the current directory, never one found on the library search path.
Result<std::unique_ptr<LoadedPlugin>> loadPlugin(const std::string& path);

// The places the module is looked for, in order, for an executable in `executableDirectory`.
std::vector<std::string> defaultPluginPaths(std::string_view executableDirectory);

// The directory of the running executable, symbolic links resolved.
std::optional<std::string> executableDirectory();

// The first of `paths` that is an existing regular file.
std::optional<std::string> firstExistingFile(const std::vector<std::string>& paths);

}  // namespace qz
