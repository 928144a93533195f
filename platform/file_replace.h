// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Whole-file writes that a crash, a kill or a full disk never leave half done:
// the bytes go to a temporary file beside the target, named tempPrefix plus
// six characters (as mkstemp makes them), which is flushed to disk and renamed
// over the target. The writer holds its temporary locked (flock) from creation
// to rename, so a temporary that nobody holds was left by a writer that died.
namespace platform {

// What becomes of the target's owner, group and mode.
enum class FileAttributes {
  kNew,   // the new file gets newMode and belongs to the writer
  kKeep,  // an existing target's owner, group and mode carry over (newMode when it does not exist)
};

// Writes bytes as the new content of target (a path inside folder). Stale
// temporaries of the same prefix are removed first. Returns 0 or the errno of
// the step that failed; on failure the target is unchanged and the temporary
// is gone. With kKeep, EPERM means that the owner could not be carried over.
int ReplaceFile(const std::string& folder, std::string_view tempPrefix, const std::string& target,
                std::span<const std::uint8_t> bytes, mode_t newMode, FileAttributes attributes);

// Removes the files of folder named tempPrefix plus six letters or digits
// that no writer holds.
void RemoveStaleTemporaries(const std::string& folder, std::string_view tempPrefix);

// Writes bytes over the start of an existing regular file, in place (no
// truncation, no link followed), and flushes it: for a file that may be
// written while its folder may not. Returns 0 or an errno.
int OverwriteInPlace(const std::string& target, std::span<const std::uint8_t> bytes);

}  // namespace platform
