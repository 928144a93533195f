#pragma once

#include <string>
#include <string_view>

// The start-up trace in InstallDir\debug.txt, written only in DebugMode.
// Each line: short date, three spaces, long time, five spaces, message, CR LF.
// A file that cannot be created or written ends the log quietly; start-up goes on.
void LogOpen();
void LogWrite(std::string_view message);
void LogClose();

// Hexadecimal byte as log lines show it: two upper-case digits.
std::string Hex2(unsigned value);
