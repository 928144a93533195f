// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The desktop session's autostart entry of the monitor
// ($XDG_CONFIG_HOME/autostart/corvane.desktop, by default under ~/.config).

inline constexpr const char* kAutostartFileName = "corvane.desktop";

// The folder the entry lives in, or nothing when neither XDG_CONFIG_HOME nor
// HOME names an absolute folder.
std::optional<std::string> AutostartFolder();

// The program path as one argument of an Exec line: in double quotes, with
// '"', '`', '$' and '\' escaped by a backslash, '%' doubled, and then every
// backslash doubled again for the string-value rule of desktop entries.
// Nothing for a path with control characters, which no Exec line can carry.
std::optional<std::string> QuoteExecArgument(std::string_view path);

// A path as a desktop entry's string value: every backslash doubled and a
// leading blank written as the escape \s. Nothing for a path with control
// characters.
std::optional<std::string> EscapeStringValue(std::string_view path);

// The whole desktop entry for the program, started in workingDir (its Path=
// line), so the session starts it in its install directory.
std::optional<std::string> AutostartEntryText(std::string_view programPath, std::string_view workingDir);

// Whether this process may put the entry in place: the folder exists and can
// be written, or the nearest folder above it that exists can be, so the
// missing folders can be made. False when there is no autostart folder.
bool AutostartFolderWritable();

// Whether the user's entry exists (a file or anything else under its name).
bool AutostartEntryExists();

// Writes the entry (atomically: a temporary file, then a rename) or removes
// it. False when the folder or the file cannot be written or removed.
bool WriteAutostartEntry(std::string_view programPath, std::string_view workingDir);
bool RemoveAutostartEntry();
