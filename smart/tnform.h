// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

// The notice that the SMART service is needed: six lines on how to install it,
// "Do not show me again" and OK. Created for each showing, shown modally.
class Tnform : public QDialog {
  Q_OBJECT
 public:
  explicit Tnform(QWidget* parent = nullptr);

  // OK: remembers "Do not show me again" in the settings, then closes.
  void glSpeedButton1Click();

  QPlainTextEdit* Memo() const { return memo_; }
  QCheckBox* CheckBox() const { return check_; }
  QPushButton* OkButton() const { return ok_; }

 private:
  QPlainTextEdit* memo_ = nullptr;
  QCheckBox* check_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// Makes the service notice appear as this window, modally.
void InstallServiceNoticeWindow();
