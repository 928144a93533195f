// SPDX-License-Identifier: Apache-2.0
// The options dialog without a mouse: Tab reaches every control of the page
// shown in a sensible order, Space works the buttons, arrows, swatch and tree,
// Escape is "Cancel" and Return is "OK".

#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "corvane/mainform.h"
#include "options/widgets.h"
#include "settings/param.h"
#include "settings/switches.h"
#include "tests/options/options_fixture.h"

namespace {

class OptionsKeyboardTest : public OptionsTest {
 protected:
  void OpenWithFocus() {
    OpenDialog();
    QApplication::setActiveWindow(&Dialog());
    Dialog().Tree()->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), Dialog().Tree());
  }
  void Press(int key) {
    // A modal window that has closed leaves no window active on this platform.
    if (QApplication::activeWindow() != &Dialog()) QApplication::setActiveWindow(&Dialog());
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, static_cast<Qt::Key>(key));
    QApplication::processEvents();
  }
  // The widgets Tab visits from the tree until it comes back to it.
  std::vector<QWidget*> TabStops() {
    std::vector<QWidget*> stops{QApplication::focusWidget()};
    for (int i = 0; i < 100; ++i) {
      Press(Qt::Key_Tab);
      if (QApplication::focusWidget() == stops.front()) break;
      stops.push_back(QApplication::focusWidget());
    }
    return stops;
  }
  // The controls of a page a person works with.
  static std::vector<QWidget*> ControlsOf(QWidget* page) {
    std::vector<QWidget*> controls;
    for (QWidget* w : page->findChildren<QWidget*>()) {
      if (!w->isVisible() || !w->isEnabled() || qobject_cast<QComboBox*>(w->parentWidget()) != nullptr)
        continue;
      if (qobject_cast<QAbstractButton*>(w) != nullptr || qobject_cast<QComboBox*>(w) != nullptr ||
          qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QSlider*>(w) != nullptr ||
          qobject_cast<ColorSwatch*>(w) != nullptr) {
        controls.push_back(w);
      }
    }
    return controls;
  }
};

TEST_F(OptionsKeyboardTest, TabReachesEveryControlOfThePageShownAndEndsWithTheButtons) {
  FanControlMode = true;
  UseBoard(kTestBoard);
  Start();
  OpenWithFocus();
  struct Page {
    const char* node;
    QGroupBox* box;
  };
  for (const Page& page : {Page{nullptr, Dialog().GeneralPage()}, Page{"CpuFan", Dialog().SensorPage()}}) {
    if (page.node != nullptr) {
      Click(page.node);
      Dialog().Tree()->setFocus();
    }
    const std::vector<QWidget*> stops = TabStops();
    ASSERT_GE(stops.size(), 4u);
    EXPECT_EQ(stops.front(), Dialog().Tree());
    const std::vector<QWidget*> last(stops.end() - 3, stops.end());
    EXPECT_THAT(last,
                ::testing::ElementsAre(Dialog().ResetButton(), Dialog().CancelButton(), Dialog().OkButton()));
    for (QWidget* control : ControlsOf(page.box)) {
      // Tab enters a group of radio buttons at its checked one; the arrows move within.
      const bool reached = std::any_of(stops.begin(), stops.end(), [control](QWidget* stop) {
        return stop == control || (qobject_cast<QRadioButton*>(control) != nullptr &&
                                   qobject_cast<QRadioButton*>(stop) != nullptr &&
                                   stop->parentWidget() == control->parentWidget());
      });
      EXPECT_TRUE(reached) << control->metaObject()->className() << " of " << page.box->title().toStdString();
    }
    for (QWidget* stop : stops) EXPECT_TRUE(stop->isVisible()) << stop->metaObject()->className();
  }
}

TEST_F(OptionsKeyboardTest, SpaceWorksTheArrowsSwatchAndTreeAndReturnIsOk) {
  UseBoard(kTestBoard);
  Start();
  OpenWithFocus();
  const std::int32_t disk = Param.DiskInterval;
  // To the disk interval's up arrow, and a space on it.
  for (int i = 0; i < 30 && QApplication::focusWidget() != nullptr; ++i) {
    Press(Qt::Key_Tab);
    if (QApplication::focusWidget()->parentWidget()->inherits("SpinPair")) break;
  }
  Press(Qt::Key_Space);
  EXPECT_EQ(TempParam.DiskInterval, disk + 1);
  // The swatch opens the colour dialog.
  Dialog().Swatch()->setFocus();
  WhenModal([](QWidget* modal) {
    auto* colours = qobject_cast<QColorDialog*>(modal);
    ASSERT_NE(colours, nullptr);
    colours->setCurrentColor(QColor(0, 255, 0));
    colours->accept();
  });
  Press(Qt::Key_Space);
  EXPECT_EQ(TempParam.TrayColor, 0x0000FF00u);
  // A space on a tree node shows its page.
  Dialog().Tree()->setFocus();
  Dialog().Tree()->setCurrentItem(Dialog().FindNode("Cpu"));
  Press(Qt::Key_Space);
  EXPECT_TRUE(Dialog().SensorPage()->isVisible());
  // Return anywhere but on a button: "OK".
  Press(Qt::Key_Return);
  EXPECT_FALSE(Dialog().isVisible());
  EXPECT_EQ(Param.DiskInterval, disk + 1);
  EXPECT_EQ(StoredSettings().TrayColor, 0x0000FF00u);
}

TEST_F(OptionsKeyboardTest, EscapeIsCancelAndReturnOnAButtonPressesIt) {
  UseBoard(kTestBoard);
  Start();
  OpenWithFocus();
  Dialog().AlphaSlider()->setFocus();
  Press(Qt::Key_Right);
  EXPECT_EQ(TempParam.Alpha, 1);
  EXPECT_LT(windows_.main->windowOpacity(), 1.0);  // the preview
  Press(Qt::Key_Escape);
  EXPECT_FALSE(Dialog().isVisible());
  EXPECT_EQ(Param.Alpha, 0);
  EXPECT_DOUBLE_EQ(windows_.main->windowOpacity(), 1.0);

  OpenWithFocus();
  Dialog().AlphaSlider()->setFocus();
  Press(Qt::Key_Right);
  Dialog().CancelButton()->setFocus();
  Press(Qt::Key_Return);
  EXPECT_FALSE(Dialog().isVisible());
  EXPECT_EQ(Param.Alpha, 0) << "Return on \"Cancel\" cancels";
}

// As a user meets the dialog: opened from the menu, the window activated, no
// control chosen by the test; the first key decides.
TEST_F(OptionsKeyboardTest, ReturnAndEscapeWorkFromTheFirstKeypressOfEveryOpening) {
  UseBoard(kTestBoard);
  Start();
  struct Case {
    const char* what;
    FlatButton* (TOptionsForm::*leftOn)() const;  // where the previous opening left the focus
    Qt::Key key;
    bool saved;
  };
  const Case cases[] = {
      {"Escape, focus left on \"Reset to default\"", &TOptionsForm::ResetButton, Qt::Key_Escape, false},
      {"Return, focus left on \"Cancel\"", &TOptionsForm::CancelButton, Qt::Key_Return, true},
      {"Enter, focus left on \"Reset to default\"", &TOptionsForm::ResetButton, Qt::Key_Enter, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(SettingsFile());
    // The last opening ended with the focus on a button.
    OpenDialog();
    QApplication::setActiveWindow(&Dialog());
    (Dialog().*c.leftOn)()->setFocus();
    QApplication::processEvents();
    Dialog().hide();

    OpenDialog();
    QApplication::setActiveWindow(&Dialog());
    QApplication::processEvents();
    Dialog().AlphaSlider()->setValue(Dialog().AlphaSlider()->value() + 1);  // an edit to keep or drop
    const std::int32_t edited = TempParam.Alpha;
    Press(c.key);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(std::filesystem::exists(SettingsFile()), c.saved);
    EXPECT_EQ(Param.Alpha == edited, c.saved);
  }
}

}  // namespace
