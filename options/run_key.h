#pragma once

#include <string>

// "Run with Windows": the value "Corvane" under the machine's Run key in our
// registry, whose data names the program in the install directory. A value
// written there also puts an XDG autostart entry in place, so the desktop
// session starts the monitor; deleting the value removes the entry.

inline constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\";
inline constexpr const char* kRunValue = "Corvane";
inline constexpr const char* kProbeValue = "Temp";

// InstallDir + "\" + the running program's file name.
std::string RunValueData();
// The file name, without folder, of the running program.
std::string ProgramFileName();

// Whether the Run key can be opened for reading and holds "Corvane".
bool RunValueExists();

// Probes the right to change the Run key: writes "Temp" = "temp", then deletes
// it again. True when the write succeeded. Whatever happens, a "Temp" value this
// probe wrote is not left behind.
bool ProbeRunKeyWritable();

// Writes (on) or deletes (off) the Run value and follows with the autostart
// entry when the registry changed. Failures for want of rights change nothing
// and report nothing. Returns whether the value exists afterwards.
bool SetRunValue(bool on);
