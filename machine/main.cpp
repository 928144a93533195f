// corvane-system: the machine's side of an installed Corvane, run as root by
// the package's scripts. Under systemd the SMART service is a unit of its own;
// start and stop serve machines without systemd.
//   corvane-system setup INSTALLDIR [DATADIR]
//                                     system folder, registry values, SMART service registration;
//                                     the monitor writes settings.dat and debug.txt into DATADIR
//   corvane-system start              start the automatic services and return
//   corvane-system stop               stop every running service
//   corvane-system status             the install directory and the service records, for anyone
// Exit codes: 0 done, 1 failed (said on stderr), 2 bad arguments.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "machine/setup.h"
#include "machine/status.h"
#include "platform/service_boot.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: corvane-system setup INSTALLDIR [DATADIR] | start | stop | status\n"
               "  setup  prepare the system folder, the registry and the SMART service for INSTALLDIR;\n"
               "         the monitor keeps its settings and log in DATADIR (default: INSTALLDIR)\n"
               "  start  start the services set to start automatically\n"
               "  stop   stop every running service\n"
               "  status show the install directory and the services\n");
  return 2;
}

int Report(const std::vector<platform::ServiceOutcome>& outcomes, const char* done, const char* failed) {
  int rc = 0;
  for (const platform::ServiceOutcome& o : outcomes) {
    if (o.error != platform::kErrorSuccess) {
      std::fprintf(stderr, "corvane-system: cannot %s %s: error %u\n", failed, o.name.c_str(), o.error);
      rc = 1;
    } else if (o.acted) {
      std::printf("corvane-system: %s %s\n", done, o.name.c_str());
    }
  }
  return rc;
}

// The SMART service's program lies beside this one (both in drv/).
std::string ServiceProgram() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / "corvanesvc").string();
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever the caller's umask, what is made here gets the modes it asks for.
  ::umask(022);
  const std::string command = argc >= 2 ? argv[1] : "";
  if (command == "setup" && (argc == 3 || argc == 4)) {
    const std::string installDir = argv[2];
    const std::string dataDir = argc == 4 ? argv[3] : "";
    if (installDir.empty() || installDir[0] != '/') return Usage();
    if (argc == 4 && (dataDir.empty() || dataDir[0] != '/')) return Usage();
    std::string problem;
    if (!SetupMachine(installDir, dataDir, ServiceProgram(), problem)) {
      std::fprintf(stderr, "corvane-system: %s\n", problem.c_str());
      return 1;
    }
    return 0;
  }
  if (argc != 2) return Usage();
  if (command == "start") return Report(platform::StartAutomaticServices(), "started", "start");
  if (command == "stop") return Report(platform::StopRunningServices(), "stopped", "stop");
  if (command == "status") {
    std::fputs(MachineStatus().c_str(), stdout);
    return 0;
  }
  return Usage();
}
