#include "options/disk_view.h"

#include "corvane/mainform.h"

// The disks as the main window knows them.
int OptionsDiskCount() {
  return MonitorDisks.count;
}

std::string OptionsDiskModel(int) {
  return {};
}

void OptionsRefreshDisks() {}
