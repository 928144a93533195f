#pragma once

#include <QDialog>

// The about box: a modal window created for each showing.
class TAboutForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutForm(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The addresses the about box opens; settings of the build.
QString HomepageUrl();
QString SupportMailUrl();
