#pragma once

#include <string>

// settings.dat: the raw 640 bytes of Param, in the data folder
// (settings/installdir.h: the package's /var/lib/corvane, else the install
// directory); for a user who may neither write the file there nor make it
// (the package's data folder is root's), in the user's own folder instead,
// $XDG_CONFIG_HOME/corvane (by default ~/.config/corvane). Such a user's
// monitor loads its own file, else the data folder's file as root saved it
// for every user.
// Neither operation reports failure. A file with the read-only attribute (no
// write permission bit, even for root) is ignored by both, and so is a file of
// the process's own place that it cannot open for reading and writing.
void LoadSettings();
void SaveSettings();

// Where this process loads and saves its settings.
std::string SettingsPath();
