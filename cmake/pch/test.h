// SPDX-License-Identifier: Apache-2.0
// What the tests include beside the standard headers, precompiled.
#pragma GCC system_header

#include "cmake/pch/std.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
