// Site sources: entries a site adds to the Linux catalogue in drop-in files
// (/etc/qzlogs/sources.d/*.conf, and a directory the host names), TOML tables of four kinds:
//
//   [[file]]     name = "webapp_log"  path = "/srv/webapp/app.log"  limit = 65536
//   [[newest]]   name = "job_log"  glob = "/srv/webapp/jobs/*.log"  count = 3  limit = 16384
//   [[command]]  name = "queue"  command = "/usr/local/bin/queue-status"  arguments = ["-v"]
//                limit = 32768  time_limit = 10
//   [[unit]]     name = "webapp_unit"  unit = "webapp.service"  limit = 32768
//
// Each becomes one entry, walked after the catalogue's own in the order of the files and
// of the tables in each. A table in error is one problem "FILE:LINE: what", and the rest is
// still read; a file that another user could change is not read at all. docs/site-sources.md
// gives the format with a worked example.
#pragma once

#include <toml++/toml.h>

#include <optional>
#include <string>
#include <vector>

#include "base/config/config_problem.h"
#include "base/system/file_system.h"
#include "reporter/catalogue.h"

namespace logs {

inline constexpr const char* kSiteSourcesDirectory = "/etc/qzlogs/sources.d";

struct SiteSources {
  std::vector<CatalogueEntry> entries;
  std::vector<config::ConfigProblem> problems;
};

// The entries of every drop-in file of `directory`, with the problems met; a missing
// directory has none.
void readSiteSources(const platform::FileSystem& files, const std::string& directory,
                     SiteSources& into);

// The entries of one parsed file's table, appended to `into`.
void siteSourcesOfTable(const std::string& path, const toml::table& table, SiteSources& into);

}  // namespace logs
