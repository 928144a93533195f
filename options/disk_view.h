// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

// What the options dialog needs of the disks: how many were found and the
// model text at a position.
int OptionsDiskCount();
std::string OptionsDiskModel(int position);
