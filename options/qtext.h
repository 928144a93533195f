#pragma once

#include <QString>

#include <string>

#include "display/value_text.h"

// The program's Windows-1252 texts as QStrings.
inline QString QText(const std::string& cp1252) {
  return QString::fromStdString(Cp1252ToUtf8(cp1252));
}
