#pragma once

// Chooses the devices the service reads: the emulated board's disks when
// CORVANE_BOARD names a board file, the machine's own disks otherwise.
void InstallServiceBackends();
