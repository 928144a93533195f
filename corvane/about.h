// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDialog>

class QPlainTextEdit;

// The about box: a modal window created for each showing.
class TAboutForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutForm(QWidget* parent = nullptr);

  // The four lines of the note.
  QPlainTextEdit* Note() const { return note_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPlainTextEdit* note_ = nullptr;
};

// The addresses the about box opens; settings of the build.
QString HomepageUrl();
QString SupportMailUrl();
