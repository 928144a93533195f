// SPDX-License-Identifier: Apache-2.0
#include "corvane/service_menu.h"

#include <QAction>
#include <QMenu>

#include <optional>

#include "core/monitor_core.h"
#include "corvane/svcform.h"
#include "look/artwork.h"

ServiceMenu::~ServiceMenu() {
  query_.Drop();
}

void ServiceMenu::AddItems(QMenu& menu) {
  install_ =
      menu.addAction(MenuIcon(MenuIconKind::kInstallService), "Install Service", this, &ServiceMenu::Install);
  uninstall_ = menu.addAction(MenuIcon(MenuIconKind::kUninstallService), "Uninstall Service", this,
                              &ServiceMenu::Uninstall);
}

void ServiceMenu::ForgetItems() {
  install_ = uninstall_ = nullptr;
}

void ServiceMenu::Start() {
  install_->setEnabled(false);
  uninstall_->setEnabled(false);
  Refresh();
}

void ServiceMenu::Install() {
  // The window answers during the command's waits: a second command waits for the first.
  if (SvcForm == nullptr || busy_) return;
  busy_ = true;
  InstallSmartService(*SvcForm, [this] { Refresh(); });
  busy_ = false;
}

void ServiceMenu::Uninstall() {
  if (SvcForm == nullptr || busy_) return;
  busy_ = true;
  UninstallSmartService(*SvcForm, [this] { Refresh(); });
  busy_ = false;
}

void ServiceMenu::Refresh() {
  // On the 9x family the items stay as start-up left them: disabled.
  if (OsVersion.dwPlatformId != platform::kPlatformWin32Nt) return;
  if (install_ == nullptr || uninstall_ == nullptr) return;
  if (query_.InFlight()) {
    queryAgain_ = true;
    return;
  }
  // The answer is posted to the window the menu belongs to, whose events run it.
  const bool begun = query_.Begin(QueryServiceMenu, [this] {
    QMetaObject::invokeMethod(
        parent(), [this] { Arrived(); }, Qt::QueuedConnection);
  });
  if (!begun) {
    // No thread to be had: asked here, as a last resort.
    const ServiceMenuState state = QueryServiceMenu();
    install_->setEnabled(state.install);
    uninstall_->setEnabled(state.uninstall);
  }
}

void ServiceMenu::Arrived() {
  const std::optional<ServiceMenuState> state = query_.Take();
  if (!state || install_ == nullptr || uninstall_ == nullptr) return;
  install_->setEnabled(state->install);
  uninstall_->setEnabled(state->uninstall);
  if (queryAgain_) {
    queryAgain_ = false;
    Refresh();
  }
}
