// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

// Replaces the file at `path` with `text` in one step, as a collector that
// reads the folder at any moment needs: the text goes to a temporary file
// beside it (its name does not end in ".prom", so a collector skips it), is
// flushed to the disk, made readable by all, then renamed over the old file.
// False with error set; the old file is then left as it was.
bool WriteFileAtomically(const std::string& path, std::string_view text, std::string& error);
