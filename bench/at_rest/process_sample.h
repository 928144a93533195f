// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// What the kernel counts for a running process, read from /proc: CPU time of
// all its threads, the times they were put to sleep and woken, and the peak
// resident memory.
struct ProcessSample {
  bool valid = false;
  std::uint64_t cpuNs = 0;       // sum of the threads' /proc/<pid>/task/<tid>/schedstat run time
  std::uint64_t wakeups = 0;     // sum of the threads' voluntary context switches
  std::uint64_t switches = 0;    // voluntary and involuntary together
  std::uint64_t peakRssKiB = 0;  // VmHWM of /proc/<pid>/status
};

ProcessSample SampleProcess(pid_t pid);
