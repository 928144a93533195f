// SPDX-License-Identifier: Apache-2.0
#include "bench/at_rest/process_sample.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>

namespace {

// The number after "name:" in a /proc status file, 0 when it is absent.
std::uint64_t StatusField(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, name.size(), name) == 0 && line.size() > name.size() && line[name.size()] == ':') {
      return std::strtoull(line.c_str() + name.size() + 1, nullptr, 10);
    }
  }
  return 0;
}

}  // namespace

ProcessSample SampleProcess(pid_t pid) {
  ProcessSample sample;
  const std::string base = "/proc/" + std::to_string(pid);
  DIR* tasks = ::opendir((base + "/task").c_str());
  if (tasks == nullptr) return sample;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = base + "/task/" + entry->d_name;
    std::ifstream schedstat(task + "/schedstat");
    std::uint64_t runNs = 0;
    if (schedstat >> runNs) sample.cpuNs += runNs;
    const std::uint64_t voluntary = StatusField(task + "/status", "voluntary_ctxt_switches");
    sample.wakeups += voluntary;
    sample.switches += voluntary + StatusField(task + "/status", "nonvoluntary_ctxt_switches");
  }
  ::closedir(tasks);
  sample.peakRssKiB = StatusField(base + "/status", "VmHWM");
  sample.valid = sample.peakRssKiB != 0;
  return sample;
}
