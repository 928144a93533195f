// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <string_view>

// Message boxes with one OK button. The core asks for them here; the window
// program installs a presenter that shows a real box, tests install one that
// records them, and without either the box goes to standard error. Texts are
// Windows-1252.
namespace platform {

enum class MessageBoxIcon { kNone, kInformation, kWarning, kError };

using MessageBoxPresenter =
    std::function<void(std::string_view caption, std::string_view text, MessageBoxIcon icon)>;

// Shows the box and returns once it is dismissed.
void ShowMessageBox(std::string_view caption, std::string_view text, MessageBoxIcon icon);

// Replaces the presenter; an empty one brings back standard error.
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

}  // namespace platform
