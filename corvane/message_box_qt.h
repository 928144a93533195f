#pragma once

// Makes the program's message boxes real, modal Qt message boxes.
void InstallMessageBoxWindow();
