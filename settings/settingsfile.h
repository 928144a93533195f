#pragma once

// settings.dat in the install directory: the raw 640 bytes of Param.
// Neither operation reports failure; a file that cannot be opened for reading
// and writing (a read-only file counts so, even for root) is ignored by both.
void LoadSettings();
void SaveSettings();
