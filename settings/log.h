// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

// The start-up trace in debug.txt of the data folder (settings/installdir.h), written only in DebugMode.
// Each line: short date, three spaces, long time, five spaces, message, CR LF.
// A file that cannot be created or written ends the log quietly; start-up goes on.
void LogOpen();
void LogWrite(std::string_view message);
void LogClose();
// A line for debug.txt after the start-up trace was closed (DebugMode only):
// appended to the file, which is closed again at once. While the trace is
// open, the same as LogWrite.
void LogAppend(std::string_view message);

// Hexadecimal byte as log lines show it: two upper-case digits.
std::string Hex2(unsigned value);
