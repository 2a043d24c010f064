#pragma once
// A benchmark's server folder: a "../QuiravoWeb.ini" that names the database
// (embedded attachment), the process working in it while the object lives,
// everything removed at the end.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/web/app/web_settings.h"

class WorkingFolder {
 public:
  WorkingFolder(const std::string& name, const std::string& database)
      : root_(std::filesystem::temp_directory_path() /
              ("tramonda-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(root_ / "run");
    std::ofstream(root_ / "QuiravoWeb.ini") << "[Web]\nDatabase=" << database << "\nServidor=\n";
    std::filesystem::current_path(root_ / "run");
  }
  ~WorkingFolder() {
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(root_);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path root_;
};

// The server's settings for a benchmark: a free port, quiet, the source tree's resources.
inline WebSettings BenchSettings() {
  WebSettings settings;
  settings.port = 0;
  settings.resources = DefaultResourcesFolder();
  settings.logRequests = false;
  return settings;
}

// The bench's phones all reach the server from one loopback address, as
// phones behind one proxy do: the per-address caps, set for strangers, would
// take them for one crowded client.
inline void PhonesBehindOneAddress(WebSettings& settings) {
  settings.maxSignInSessionsPerAddress = 0;
  settings.maxConnectionsPerAddress = settings.maxConnections;
}
