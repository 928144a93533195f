// SPDX-License-Identifier: Apache-2.0
#include "corvane/message_box_qt.h"

#include <QMessageBox>

#include "look/cp1252.h"
#include "platform/message_box.h"

namespace {

QMessageBox::Icon QtIcon(platform::MessageBoxIcon icon) {
  switch (icon) {
    case platform::MessageBoxIcon::kInformation:
      return QMessageBox::Information;
    case platform::MessageBoxIcon::kWarning:
      return QMessageBox::Warning;
    case platform::MessageBoxIcon::kError:
      return QMessageBox::Critical;
    case platform::MessageBoxIcon::kNone:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void InstallMessageBoxWindow() {
  platform::SetMessageBoxPresenter(
      [](std::string_view caption, std::string_view text, platform::MessageBoxIcon icon) {
        QMessageBox box(QtIcon(icon), FromWin1252(caption), FromWin1252(text), QMessageBox::Ok);
        box.exec();
      });
}
