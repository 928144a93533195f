// SPDX-License-Identifier: Apache-2.0
#include "options/disk_view.h"

#include <algorithm>

#include "smart/disklist.h"

int OptionsDiskCount() {
  return std::min<int>(DiskList.DiskCount, static_cast<int>(kMaxDisks));
}

std::string OptionsDiskModel(int position) {
  // A disk slot's Chip comes from settings.dat and may name any position.
  if (position < 0 || position >= static_cast<int>(kMaxDisks)) return {};
  return DiskList.DiskModel[static_cast<std::size_t>(position)].Text();
}
