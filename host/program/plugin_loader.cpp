// The module through dlopen, its factory through dlsym.
#include "host/program/plugin_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "host/program/module_file_check.h"

namespace qz {
namespace {

// The loader's message on one line, whatever it holds.
std::string loaderError() {
  const char* message = dlerror();
  std::string text = message != nullptr ? message : "unknown error";
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

LoadedPlugin::~LoadedPlugin() { dlclose(handle_); }

Result<std::unique_ptr<LoadedPlugin>> loadPlugin(const std::string& path) {
  // dlopen searches the library path for a bare name; the user named a file.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  if (const std::optional<std::string> problem = moduleFileProblem(file)) {
    return Error{"cannot load reporter module '" + path + "': " + *problem};
  }
  // RTLD_NODELETE: the module stays mapped until the process ends, even after dlclose. The
  // libraries it uses (ICU, the journal's) keep caches for the life of the process, reached
  // from the module's own data; unmapping that data would leave them unreachable, which the
  // leak checker of a sanitizer build reports as leaks, and would gain nothing at exit.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    return Error{"cannot load reporter module '" + path + "': " + loaderError()};
  }
  dlerror();
  void* symbol = dlsym(handle, kReporterFactorySymbol);
  if (symbol == nullptr) {
    dlclose(handle);
    return Error{"reporter module '" + path + "' does not export " + kReporterFactorySymbol};
  }
  // A module built against other headers than this host's would be called through a layout
  // the two do not share, and crash or worse: it must name this host's interface.
  const void* interface = dlsym(handle, kReporterInterfaceSymbol);
  if (interface == nullptr) {
    dlclose(handle);
    return Error{"reporter module '" + path + "' does not name the reporter interface it was " +
                 "built for (no " + kReporterInterfaceSymbol + "): it belongs to another " +
                 "version of qzreport"};
  }
  // strncmp stops at the module's end of text, so a shorter one is never read past.
  if (std::strncmp(static_cast<const char*>(interface), kReporterInterfaceId,
                   sizeof kReporterInterfaceId) != 0) {
    dlclose(handle);
    return Error{"reporter module '" + path + "' was built for another reporter interface " +
                 "than this qzreport's (" + kReporterInterfaceId +
                 "): it belongs to another version of qzreport"};
  }
  return std::make_unique<LoadedPlugin>(handle, reinterpret_cast<ReporterFactory>(symbol));
}

std::vector<std::string> defaultPluginPaths(std::string_view executableDirectory) {
  const std::string directory(executableDirectory);
  const std::string module(kReporterModuleName);
  return {directory + "/" + module, directory + "/" + QZ_PLUGIN_DIR_FROM_BIN + "/" + module};
}

std::optional<std::string> executableDirectory() {
  std::string buffer(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(length));
  const std::size_t slash = buffer.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return slash == 0 ? std::string("/") : buffer.substr(0, slash);
}

std::optional<std::string> firstExistingFile(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return path;
  }
  return std::nullopt;
}

}  // namespace qz
