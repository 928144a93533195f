// SPDX-License-Identifier: Apache-2.0
#include "tests/support/layout_check.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QWidget>

#include <cmath>
#include <cstring>

namespace {

std::string Name(const QWidget& w) {
  std::string text;
  if (const auto* b = qobject_cast<const QAbstractButton*>(&w)) text = b->text().toStdString();
  if (const auto* l = qobject_cast<const QLabel*>(&w)) text = l->text().toStdString();
  if (const auto* g = qobject_cast<const QGroupBox*>(&w)) text = g->title().toStdString();
  return std::string(w.metaObject()->className()) + " \"" + text + "\"";
}

std::string Rect(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

// Plain containers: their children are looked at, they themselves take no room.
bool IsPlainContainer(const QWidget& w) {
  return std::strcmp(w.metaObject()->className(), "QWidget") == 0;
}

// Group boxes and panels hold controls of their own.
bool HoldsControls(const QWidget& w) {
  return IsPlainContainer(w) || qobject_cast<const QGroupBox*>(&w) != nullptr ||
         std::strcmp(w.metaObject()->className(), "QFrame") == 0;
}

// The controls a person reads or uses, and the boxes and panels that hold them.
bool IsControl(const QWidget& w) {
  return !IsPlainContainer(w);
}

void CheckChildren(const QWidget& parent, std::vector<std::string>& faults) {
  std::vector<const QWidget*> controls;
  for (const QObject* o : parent.children()) {
    const auto* w = qobject_cast<const QWidget*>(o);
    if (w == nullptr || w->isWindow() || !w->isVisible()) continue;
    if (IsControl(*w)) controls.push_back(w);
  }
  // Inside the parent, and inside a group box's frame below its title.
  QRect room = parent.rect();
  if (const auto* group = qobject_cast<const QGroupBox*>(&parent)) room = group->contentsRect();
  for (const QWidget* w : controls) {
    if (!room.contains(w->geometry())) {
      faults.push_back(Name(*w) + " at " + Rect(w->geometry()) + " leaves the inside " + Rect(room) + " of " +
                       Name(parent));
    }
    // A caption as wide as its control needs.
    if (qobject_cast<const QAbstractButton*>(w) != nullptr || qobject_cast<const QLabel*>(w) != nullptr) {
      QSize need = w->sizeHint();
      // A push button's caption and glyph with a little room; the style's
      // preferred width of a push button is more than it needs.
      if (const auto* push = qobject_cast<const QPushButton*>(w)) {
        const int glyph = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
        need.setWidth(glyph + push->fontMetrics().horizontalAdvance(push->text()) + 8);
      }
      if (need.width() > w->width()) {
        faults.push_back(Name(*w) + " needs " + std::to_string(need.width()) + " pixels, has " +
                         std::to_string(w->width()));
      }
    }
    // A text block that neither wraps nor scrolls shows every line whole.
    if (const auto* block = qobject_cast<const QPlainTextEdit*>(w);
        block != nullptr && block->lineWrapMode() == QPlainTextEdit::NoWrap &&
        block->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
      const QFontMetrics metrics(block->font());
      const int margins = 2 * static_cast<int>(std::ceil(block->document()->documentMargin()));
      const QRect inside = block->contentsRect();
      const QStringList lines = block->toPlainText().split('\n');
      for (const QString& line : lines) {
        if (metrics.horizontalAdvance(line) + margins > inside.width()) {
          faults.push_back(Name(*w) + " cuts the line \"" + line.toStdString() + "\"");
        }
      }
      if (metrics.lineSpacing() * static_cast<int>(lines.size()) + margins > inside.height()) {
        faults.push_back(Name(*w) + " cuts its last lines: " + std::to_string(lines.size()) + " lines in " +
                         std::to_string(inside.height()) + " pixels");
      }
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(w); combo != nullptr && !combo->isEditable()) {
      QStyleOptionComboBox opt;
      opt.initFrom(combo);
      const QRect field =
          combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
      // A text cut short is whole in the tooltip of a list that shortens it.
      const QString text = combo->currentText();
      const bool shortens = combo->inherits("ElidingComboBox") && combo->toolTip() == text;
      if (!shortens && combo->fontMetrics().horizontalAdvance(text) > field.width()) {
        faults.push_back(Name(*w) + " cuts \"" + text.toStdString() + "\"");
      }
    }
  }
  for (std::size_t i = 0; i < controls.size(); ++i) {
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      if (controls[i]->geometry().intersects(controls[j]->geometry())) {
        faults.push_back(Name(*controls[i]) + " at " + Rect(controls[i]->geometry()) + " overlaps " +
                         Name(*controls[j]) + " at " + Rect(controls[j]->geometry()));
      }
    }
  }
  for (const QObject* o : parent.children()) {
    const auto* w = qobject_cast<const QWidget*>(o);
    if (w != nullptr && !w->isWindow() && w->isVisible() && HoldsControls(*w)) CheckChildren(*w, faults);
  }
}

}  // namespace

std::vector<std::string> LayoutFaults(const QWidget& window) {
  std::vector<std::string> faults;
  CheckChildren(window, faults);
  return faults;
}
