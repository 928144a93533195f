// SPDX-License-Identifier: Apache-2.0
#include "display/no_sensor.h"

const char* const kNoSensorText =
    "No sensor found.\n"
    "Load the kernel's sensor drivers: run sensors-detect as root and load the modules it names.\n"
    "The chip of an old board is read directly, by root only.\n"
    "Disks need the SMART service: right-click, \"Install Service\".";

const char* const kNoSensorTrayLine = "No sensor found: load the sensor drivers (sensors-detect)";
