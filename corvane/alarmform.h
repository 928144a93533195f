// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QWidget>

#include <array>

#include "display/alarms.h"

class QFrame;
class QLabel;
class QPushButton;
class TitleBar;

// The alarm window: a small always-on-top window in the lower right corner of
// the screen listing every quantity in alarm, one red line each, with a Close
// button. Created once at start, hidden until an alarm is raised.
class TAlarmForm : public QWidget {
  Q_OBJECT
 public:
  explicit TAlarmForm(QWidget* parent = nullptr);
  ~TAlarmForm() override;

  // Brings the window up on top of all others and fills it.
  void ShowAlarm();
  // Rebuilds the lines, sizes and places the window; hides it when no line remains.
  void FillAlarmList();
  // Frees the line labels (at program end).
  void FreeAlarmLabels();
  // The Close button.
  void glSpeedButton1Click();

  // For tests and the main window.
  QFrame* Panel1() const { return panel_; }
  QPushButton* CloseButton() const { return button_; }
  QLabel* AlarmLine(int k) const;
  // How often the window has put itself on top.
  int Raises() const { return raises_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void PutOnTop();

  TitleBar* title_ = nullptr;
  QWidget* client_ = nullptr;
  QFrame* panel_ = nullptr;
  QLabel* label1_ = nullptr;
  QPushButton* button_ = nullptr;
  std::array<QLabel*, kAlarmLabelCount> lines_{};
  bool raisePending_ = false;
  int raises_ = 0;
};

// The one alarm window of the process (null until it is created).
extern TAlarmForm* AlarmForm;
