#pragma once

#include <string>

// What the options dialog needs of the disks: how many were found, the model
// text at a position, and one refresh of their temperatures.
int OptionsDiskCount();
std::string OptionsDiskModel(int position);
void OptionsRefreshDisks();
