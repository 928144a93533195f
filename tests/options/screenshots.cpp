// SPDX-License-Identifier: Apache-2.0
// Not a test: saves pictures of the options dialog's pages for a look by eye
// (run under Xvfb: xvfb-run build/tests/options/options_screenshots OUTDIR).

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QTreeWidget>

#include <cstdlib>
#include <string>

#include "corvane/mainform.h"
#include "options/f2p.h"
#include "options/widgets.h"
#include "settings/switches.h"
#include "tests/options/options_fixture.h"

namespace {

class OptionsScreenshots : public OptionsTest {
 protected:
  void Save(QWidget& w, const std::string& name) {
    const char* dir = std::getenv("CORVANE_SHOTS");
    const std::string path = std::string(dir != nullptr ? dir : ".") + "/" + name;
    QApplication::processEvents();
    ASSERT_TRUE(w.grab().save(QString::fromStdString(path), "PNG")) << path;
  }
};

TEST_F(OptionsScreenshots, Pages) {
  FanControlMode = true;
  UseBoardWithDisks(kTestBoard, 2);
  Start();
  OpenDialog();
  Dialog().Tree()->expandAll();
  Save(Dialog(), "options-general.png");
  Click("Voltages");
  Save(Dialog(), "options-group.png");
  Click("Cpu");
  Save(Dialog(), "options-temperature.png");
  Click("+12V");
  Save(Dialog(), "options-voltage.png");
  Click("HD1");
  Save(Dialog(), "options-disk.png");
  Click("CpuFan");
  Save(Dialog(), "options-fan.png");
  WhenModal([this](QWidget* modal) {
    Save(*modal, "options-warning.png");
    qobject_cast<Tf2*>(modal)->OkButton()->click();
  });
  Dialog().FanControlBox()->click();
}

}  // namespace
