// SPDX-License-Identifier: Apache-2.0
// The standard headers most of our files include, precompiled once a build
// (cmake/target_kinds.cmake). Marked a system header: what the
// compiler finds inside the standard library is not ours to be warned about,
// as when each file includes these itself.
#pragma GCC system_header

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>
