// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class FlatButton;

// The fan-control warning: a small modal window on top of all others, shown
// when fan speed control is switched on while Param's ShowFanWarning is set.
// Its "Do not show me again" clears ShowFanWarning in Param and saves
// settings.dat at once, past the options dialog's working copy.
class Tf2 : public QDialog {
  Q_OBJECT
 public:
  explicit Tf2(QWidget* parent = nullptr);

  void glSpeedButton1Click();

  QCheckBox* DontShowBox() const { return checkBox1_; }
  FlatButton* OkButton() const { return okButton_; }
  QPlainTextEdit* Text() const { return memo1_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPlainTextEdit* memo1_ = nullptr;
  QCheckBox* checkBox1_ = nullptr;
  FlatButton* okButton_ = nullptr;
};
