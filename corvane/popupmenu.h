// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QMenu>

// The popup menu of the main window and the tray icon, with a vertical side
// bar reading "Corvane" along its left edge.
class SideBarMenu : public QMenu {
  Q_OBJECT
 public:
  static constexpr int kSideBarWidth = 20;
  explicit SideBarMenu(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
