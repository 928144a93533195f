// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QWidget>

#include "corvane/service_install.h"

class QListWidget;
class QPushButton;
class QTimer;
class TitleBar;

// The service progress window: the lines of "Install Service" and
// "Uninstall Service", a Close button, and a close of its own 3 seconds after
// a command succeeded. Created once at start, shown without blocking by each
// command. Each line is on the screen before the step after it starts.
class TSvcForm : public QWidget, public ProgressList {
  Q_OBJECT
 public:
  static constexpr int kWidth = 176;
  static constexpr int kHeight = 161;
  static constexpr int kAutoCloseMs = 3000;

  explicit TSvcForm(QWidget* parent = nullptr);
  ~TSvcForm() override;

  // ProgressList: every change is painted before the call returns.
  void ClearAndShow() override;
  void Add(const std::string& line) override;
  void Replace(int index, const std::string& line) override;
  int Count() const override;
  void StartAutoClose() override;
  // Waits while the window and the monitor's timers go on (a test's wait, when
  // one is put in, instead).
  void Wait(unsigned ms) override;

  // Runs the event loop for ms milliseconds.
  static void RespondingWait(unsigned ms);

  // The Close button, and the first tick of the close timer.
  void glSpeedButton1Click();
  void Timer1Timer();

  // For tests and the main window.
  QListWidget* ListBox1() const { return list_; }
  QPushButton* CloseButton() const { return button_; }
  QTimer* Timer1() const { return timer1_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Paints the list now, on a window the screen already shows.
  void PaintNow();

  TitleBar* title_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* button_ = nullptr;
  QTimer* timer1_ = nullptr;
};

// The one progress window of the process (null until it is created).
extern TSvcForm* SvcForm;
