// SPDX-License-Identifier: Apache-2.0
// corvanesvc: the SMART service. "/install" registers it with the service
// manager, "/uninstall" removes it, "/silent" keeps success quiet; started by
// the service manager without switches, it runs as the service. --help and
// --version answer; any other argument is refused with exit code 2.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "corvanesvc/smart_service.h"
#include "emulator/disk_board.h"
#include "platform/error_text.h"
#include "platform/last_error.h"
#include "platform/program_args.h"
#include "platform/service_dispatcher.h"
#include "platform/service_manager.h"

namespace {

constexpr const char* kProgram = "corvanesvc";

constexpr const char* kUsage =
    "Usage: corvanesvc [/install | /uninstall] [/silent]\n"
    "       corvanesvc --help | --version\n"
    "\n"
    "The SMART service: it reads the disks for every user's monitor. Started without\n"
    "arguments by the service manager, it runs as the service. A switch starts with\n"
    "'/' or '-', in any letter case.\n"
    "\n"
    "  /install    (root) register the service with the service manager\n"
    "  /uninstall  (root) remove its registration\n"
    "  /silent     with either: say nothing on success\n"
    "  --help      this text\n"
    "  --version   the version and the licence\n"
    "\n"
    "Exit status: 0 done, 1 failed (said on stderr), 2 bad arguments.\n";

struct Switches {
  bool install = false;
  bool uninstall = false;
  bool silent = false;
  bool help = false;
  bool version = false;
  std::string unknown;  // the first argument that is none of these
};

Switches ReadSwitches(int argc, char** argv) {
  Switches s;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      s.help = true;
      continue;
    }
    if (arg == "--version") {
      s.version = true;
      continue;
    }
    std::string name = arg.size() >= 2 && (arg[0] == '/' || arg[0] == '-') ? arg.substr(1) : std::string();
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (name == "install") {
      s.install = true;
    } else if (name == "uninstall") {
      s.uninstall = true;
    } else if (name == "silent") {
      s.silent = true;
    } else if (s.unknown.empty()) {
      s.unknown = arg;
    }
  }
  return s;
}

int Failure(const char* what) {
  const platform::WinError err = platform::GetLastError();
  std::fprintf(stderr, "corvanesvc: %s: %s%s\n", what, platform::ErrorText(err).c_str(),
               err == platform::kErrorAccessDenied ? "; run it as root" : "");
  return 1;
}

std::string RunningProgram() {
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  return n > 0 ? std::string(buf.data(), static_cast<std::size_t>(n)) : std::string();
}

int Install(bool silent) {
  platform::ServiceManager scm;
  if (!scm.Open(platform::kScManagerConnect | platform::kScManagerCreateService)) {
    return Failure("cannot install the service");
  }
  platform::ServiceConfig config;
  config.name = std::string(kSmartServiceName);
  config.displayName = std::string(kSmartServiceDisplayName);
  config.serviceType = platform::kServiceWin32OwnProcess;
  config.startType = platform::kServiceAutoStart;
  config.errorControl = platform::kServiceErrorIgnore;
  config.imagePath = RunningProgram();
  if (!scm.CreateService(config, platform::kServiceAllAccess).IsOpen())
    return Failure("cannot install the service");
  if (!silent)
    std::printf("corvanesvc: service \"%s\" installed (%s)\n", config.name.c_str(), config.imagePath.c_str());
  return 0;
}

int Uninstall(bool silent) {
  platform::ServiceManager scm;
  if (!scm.Open(platform::kScManagerConnect | platform::kScManagerCreateService)) {
    return Failure("cannot uninstall the service");
  }
  platform::ServiceHandle service = scm.OpenService(kSmartServiceName, platform::kDelete);
  if (!service.IsOpen() || !service.Delete()) return Failure("cannot uninstall the service");
  if (!silent)
    std::printf("corvanesvc: service \"%s\" uninstalled\n", std::string(kSmartServiceName).c_str());
  return 0;
}

int RunService() {
  // The emulated board's disks when CORVANE_BOARD names one, else the machine's own.
  emulator::InstallDiskBackendsFromEnvironment();
  Tcorvanesvc service;
  const platform::ServiceDefinition definition = SmartServiceDefinition(service);
  const platform::WinError err = platform::RunServiceDispatcher(definition);
  if (err == platform::kErrorFailedServiceControllerConnect) {
    std::fprintf(stderr,
                 "corvanesvc: this program runs as a service started by the service manager.\n"
                 "Use /install or /uninstall (with /silent to keep success quiet).\n");
    return 1;
  }
  if (err != platform::kErrorSuccess) {
    std::fprintf(stderr, "corvanesvc: the service cannot run: %s\n", platform::ErrorText(err).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Switches s = ReadSwitches(argc, argv);
  if (s.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (s.version) {
    std::fputs(platform::VersionText(kProgram).c_str(), stdout);
    return 0;
  }
  if (!s.unknown.empty()) return platform::RefuseArgument(kProgram, "unknown argument \"" + s.unknown + "\"");
  if (s.install && s.uninstall)
    return platform::RefuseArgument(kProgram, "/install and /uninstall exclude each other");
  if (s.install) return Install(s.silent);
  if (s.uninstall) return Uninstall(s.silent);
  return RunService();
}
