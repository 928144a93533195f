// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include <string_view>

// The program's texts are single-byte Windows-1252 (the degree sign is 0xB0);
// they become QStrings here, once, where they reach Qt. QString::fromLatin1
// would get 0x80..0x9F wrong, so the conversion goes through the code page's own table.
QString FromWin1252(std::string_view bytes);
