#include "hardware/bus_lock.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/paths.h"
#include "settings/log.h"

void TellBusLockFailed(const platform::NamedMutex& mutex) {
  static std::atomic<bool> told{false};
  if (told.exchange(true)) return;
  const char* name = &mutex == &IsaMutex ? kIsaMutexName : kSmbusMutexName;
  const std::string why = mutex.IsOpen() ? std::string("another program held it too long")
                                         : "it cannot be made in " + platform::Root() +
                                               "/mutex (run \"corvane install\" as root)";
  const std::string text =
      std::string("The bus lock ") + name + " cannot be taken: " + why + "; chip access is skipped";
  std::fprintf(stderr, "corvane: %s\n", text.c_str());
  LogAppend(text);
}
