// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <functional>
#include <string_view>

// The notice that explains how to install the SMART service, given when the
// monitor runs without administrator rights and the service is missing or
// stopped. The window (Tnform) is shown by a presenter the window program
// installs; its OK button reports back through ServiceNoticeOk.

inline constexpr std::array<std::string_view, 6> kServiceNoticeLines = {
    "The program starts with non-administrative privileges.",
    "To receive temperature of hard disks in this mode it is necessary to install service.",
    "For example:\t",
    "  1. Log in as root (with the package: sudo systemctl enable --now corvanesvc.socket).",
    "  2. Start Corvane (if not start automatically).",
    "  3. Click right button of mouse on tray icon and select \"Install Service\".",
};
inline constexpr std::string_view kDoNotShowAgain = "Do not show me again";

// Shows the notice modally and returns when it is closed.
using ServiceNoticePresenter = std::function<void()>;

// Replaces the presenter; an empty one writes the notice to standard error.
void SetServiceNoticePresenter(ServiceNoticePresenter presenter);

// Gives the notice, only while ShowServiceNotice is not 0.
void GiveServiceNotice();

// The notice's OK: with "Do not show me again" checked, ShowServiceNotice
// becomes 0 and settings.dat is saved (once: only while it was not 0).
void ServiceNoticeOk(bool doNotShowAgain);
