// corvanesvc: the SMART service. "/install" registers it with the service
// manager, "/uninstall" removes it, "/silent" keeps success quiet; started by
// the service manager without switches, it runs as the service.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "corvanesvc/smart_service.h"
#include "emulator/disk_board.h"
#include "platform/last_error.h"
#include "platform/service_dispatcher.h"
#include "platform/service_manager.h"

namespace {

struct Switches {
  bool install = false;
  bool uninstall = false;
  bool silent = false;
};

Switches ReadSwitches(int argc, char** argv) {
  Switches s;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) continue;
    for (char& c : arg) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const std::string_view name = std::string_view(arg).substr(1);
    if (name == "install") s.install = true;
    if (name == "uninstall") s.uninstall = true;
    if (name == "silent") s.silent = true;
  }
  return s;
}

std::string Describe(platform::WinError err) {
  switch (err) {
    case platform::kErrorAccessDenied:
      return "access denied (run it as root)";
    case platform::kErrorServiceExists:
      return "the service is installed already";
    case platform::kErrorServiceDoesNotExist:
      return "the service is not installed";
    case platform::kErrorServiceMarkedForDelete:
      return "the service is being removed";
    default:
      return "error " + std::to_string(err);
  }
}

int Failure(const char* what) {
  const platform::WinError err = platform::GetLastError();
  std::fprintf(stderr, "corvanesvc: %s: %s (%u)\n", what, Describe(err).c_str(), err);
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
    std::fprintf(stderr, "corvanesvc: the service cannot run: %s (%u)\n", Describe(err).c_str(), err);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Switches s = ReadSwitches(argc, argv);
  if (s.install) return Install(s.silent);
  if (s.uninstall) return Uninstall(s.silent);
  return RunService();
}
