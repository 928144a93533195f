#pragma once

#include <QDialog>

class QLabel;

// The about box: a modal window created for each showing.
class TAboutForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutForm(QWidget* parent = nullptr);

  QLabel* HomepageLink() const { return homepage_; }
  QLabel* SupportLink() const { return support_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* homepage_ = nullptr;
  QLabel* support_ = nullptr;
};

// The addresses the about box opens; settings of the build.
QString HomepageUrl();
QString SupportMailUrl();
