// SPDX-License-Identifier: Apache-2.0
#include "platform/message_box.h"

#include <cstdio>
#include <string>

namespace platform {

namespace {

MessageBoxPresenter& Presenter() {
  static MessageBoxPresenter presenter;
  return presenter;
}

}  // namespace

void ShowMessageBox(std::string_view caption, std::string_view text, MessageBoxIcon icon) {
  if (const MessageBoxPresenter& presenter = Presenter()) {
    presenter(caption, text, icon);
    return;
  }
  const std::string line = std::string(caption) + ": " + std::string(text) + "\n";
  std::fputs(line.c_str(), stderr);
}

void SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  Presenter() = std::move(presenter);
}

}  // namespace platform
