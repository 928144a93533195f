// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

// A temperature reading plus a slot's correction rounded up to a whole degree.
// The sum stays within 32 bits, and a correction that is not a number (a
// damaged settings file) changes nothing.
std::int32_t CorrectedTemp(std::int32_t reading, float correction);
