// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>

#include "corvane/service_install.h"
#include "smart/service_flight.h"

class QAction;
class QMenu;

// The popup menu's two service items, "Install Service" and "Uninstall
// Service": their commands and their state, which is asked of the service
// manager on a worker thread (a slow service may take seconds to answer); the
// items change when the answer is in.
class ServiceMenu : public QObject {
  Q_OBJECT
 public:
  // The parent is the window: the state's answer arrives among its events.
  explicit ServiceMenu(QObject* parent) : QObject(parent) {}
  // No worker may post to the menu once it is gone.
  ~ServiceMenu() override;

  // Adds both items to the menu, at its end.
  void AddItems(QMenu& menu);
  // The menu is going: the items go with it.
  void ForgetItems();

  QAction* InstallItem() const { return install_; }
  QAction* UninstallItem() const { return uninstall_; }

  // Disables both items until the service's state is known (NT family only).
  void Start();
  // Asks the service's state again; the items follow the answer.
  void Refresh();
  // A refresh of the items is out.
  bool Pending() const { return query_.InFlight(); }

  // The two commands, through the progress window.
  void Install();
  void Uninstall();

 private:
  void Arrived();

  QAction* install_ = nullptr;
  QAction* uninstall_ = nullptr;
  // A service command is running (its waits let the menu be used meanwhile).
  bool busy_ = false;
  // The items' state, asked off the window's thread; asked once more when a
  // refresh was wanted while one was out.
  ServiceFlight<ServiceMenuState> query_;
  bool queryAgain_ = false;
};
