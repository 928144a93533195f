// SPDX-License-Identifier: Apache-2.0
#pragma once

// Makes the program's message boxes real, modal Qt message boxes.
void InstallMessageBoxWindow();
