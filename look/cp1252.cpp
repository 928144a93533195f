// SPDX-License-Identifier: Apache-2.0
#include "look/cp1252.h"

#include "display/value_text.h"

QString FromWin1252(std::string_view bytes) {
  return QString::fromStdString(Cp1252ToUtf8(bytes));
}
