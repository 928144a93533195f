// SPDX-License-Identifier: Apache-2.0
// corvane-system: the machine's side of an installed Corvane, run as root by
// the package's scripts. Under systemd the SMART service is a unit of its own;
// start and stop serve machines without systemd.
//   corvane-system setup INSTALLDIR [DATADIR]
//                                     system folder, registry values, SMART service registration;
//                                     the monitor writes settings.dat and debug.txt into DATADIR
//   corvane-system start              start the automatic services and return
//   corvane-system stop               stop every running service
//   corvane-system status             the install directory and the service records, for anyone
//   corvane-system --help | --version
// Exit codes: 0 done, 1 failed (said on stderr), 2 bad arguments.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "machine/setup.h"
#include "machine/status.h"
#include "platform/error_text.h"
#include "platform/program_args.h"
#include "platform/service_boot.h"

namespace {

constexpr const char* kProgram = "corvane-system";

std::string Usage() {
  return "Usage: corvane-system setup INSTALLDIR [DATADIR] | start | stop | status\n"
         "       corvane-system --help | --version\n"
         "\n"
         "The machine's side of an installed Corvane, run as root by the package's scripts.\n"
         "\n"
         "  setup      prepare the system folder, the registry and the SMART service for INSTALLDIR;\n"
         "             the monitor keeps its settings and log in DATADIR (default: INSTALLDIR)\n"
         "  start      start the services set to start automatically\n"
         "  stop       stop every running service\n"
         "  status     show the install directory and the services\n"
         "  --help     this text\n"
         "  --version  the version and the licence\n"
         "\n"
         "Exit status: 0 done, 1 failed (said on stderr), 2 bad arguments.\n";
}

int Report(const std::vector<platform::ServiceOutcome>& outcomes, const char* done, const char* failed) {
  int rc = 0;
  for (const platform::ServiceOutcome& o : outcomes) {
    if (o.error != platform::kErrorSuccess) {
      std::fprintf(stderr, "corvane-system: cannot %s %s: %s\n", failed, o.name.c_str(),
                   platform::ErrorText(o.error).c_str());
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
  if (command == "--help" || command == "-h") {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  if (command == "--version") {
    std::fputs(platform::VersionText(kProgram).c_str(), stdout);
    return 0;
  }
  if (command.empty()) return platform::RefuseArgument(kProgram, "a command is missing");
  const bool known = command == "setup" || command == "start" || command == "stop" || command == "status";
  if (!known) return platform::RefuseArgument(kProgram, "unknown command \"" + command + "\"");
  const int least = command == "setup" ? 3 : 2;
  const int most = command == "setup" ? 4 : 2;
  if (argc < least) return platform::RefuseArgument(kProgram, command + " needs an install directory");
  if (argc > most)
    return platform::RefuseArgument(kProgram, "unexpected argument \"" + std::string(argv[most]) + "\"");
  if (command == "setup") {
    const std::string installDir = argv[2];
    const std::string dataDir = argc == 4 ? argv[3] : "";
    if (installDir.empty() || installDir[0] != '/')
      return platform::RefuseArgument(kProgram, "the install directory must be an absolute path");
    if (argc == 4 && (dataDir.empty() || dataDir[0] != '/'))
      return platform::RefuseArgument(kProgram, "the data folder must be an absolute path");
    std::string problem;
    if (!SetupMachine(installDir, dataDir, ServiceProgram(), problem)) {
      std::fprintf(stderr, "corvane-system: %s\n", problem.c_str());
      return 1;
    }
    return 0;
  }
  if (command == "start") return Report(platform::StartAutomaticServices(), "started", "start");
  if (command == "stop") return Report(platform::StopRunningServices(), "stopped", "stop");
  std::fputs(MachineStatus().c_str(), stdout);
  return 0;
}
