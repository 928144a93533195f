// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class DiskRows;

// The service's answers, the sysdata record, taken into DiskList.

// The error box for a sysdata value the monitor refuses (too long or not binary).
inline constexpr std::string_view kSysDataTypeError = "Invalid data type for 'sysdata'";

// The service's answer to one request: the bytes it handed to this call when
// there are any, else the registry value (capacity 610 after a scan, 601 after
// a refresh). A missing key or value reads nothing (true). False, with the
// error box, for an answer longer than capacity or not binary.
bool ServiceAnswer(const std::vector<std::uint8_t>& handed, std::size_t capacity,
                   std::vector<std::uint8_t>& bytes);
// A scan's answer into DiskList: every field it carries, each temperature corrected.
void ApplyServiceRecord(std::span<const std::uint8_t> bytes, DiskRows& rows);
// A refresh's answer: the positions of the monitor's own scan stay as they are.
// Each row takes the temperature of the answer's disk with the same model,
// serial number and firmware, wherever the service lists it now (another
// caller's scan may have moved or dropped disks); a row whose disk the answer
// does not carry keeps its last value.
void MergeServiceRefresh(std::span<const std::uint8_t> bytes, DiskRows& rows);
