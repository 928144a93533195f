// SPDX-License-Identifier: Apache-2.0
// The General page of the options dialog: start-up, window mode and
// transparency, refresh intervals, the tray icon, and "Start at login".

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include "core/monitor_core.h"
#include "look/artwork.h"
#include "options/general_page_logic.h"
#include "options/optionsform.h"
#include "options/run_key.h"
#include "options/widgets.h"

namespace {

QGroupBox* AddGroup(const char* title, QWidget* parent, int x, int y, int w, int h) {
  auto* box = new QGroupBox(title, parent);
  box->setGeometry(x, y, w, h);
  return box;
}

QRadioButton* AddRadio(const char* text, QWidget* parent, int x, int y) {
  auto* radio = new QRadioButton(text, parent);
  radio->setGeometry(x, y, 110, 17);
  return radio;
}

std::uint32_t BgrFromColor(const QColor& c) {
  return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
         (static_cast<std::uint32_t>(c.blue()) << 16);
}

}  // namespace

void TOptionsForm::CreateGeneralPage() {
  groupBox2_ = new QGroupBox("General", client_);
  groupBox2_->setGeometry(152, 3, 353, 222);

  QGroupBox* start = AddGroup("Start", groupBox2_, 8, 16, 145, 65);
  checkBox1_ = new QCheckBox("Start at login", start);
  checkBox1_->setGeometry(16, 16, 120, 17);
  checkBox2_ = new QCheckBox("Start minimized", start);
  checkBox2_->setGeometry(16, 40, 120, 17);
  // A state set while filling runs the handler, as a click would.
  connect(checkBox1_, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
  connect(checkBox2_, &QCheckBox::toggled, this, [this] { CheckBox2Click(); });

  QGroupBox* mode = AddGroup("Main window state", groupBox2_, 8, 83, 145, 89);
  radioButton1_ = AddRadio("On desktop", mode, 16, 16);
  radioButton2_ = AddRadio("Always on top", mode, 16, 40);
  radioButton3_ = AddRadio("Normal", mode, 16, 64);
  connect(radioButton1_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) RadioButton1Click();
  });
  connect(radioButton2_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) RadioButton2Click();
  });
  connect(radioButton3_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) RadioButton3Click();
  });

  QGroupBox* intervals = AddGroup("Refresh interval (sec)", groupBox2_, 160, 84, 185, 89);
  auto* label2 = new QLabel("Hard disks :", intervals);
  label2->move(16, 28);
  edit1_ = new QLineEdit(intervals);
  edit1_->setReadOnly(true);
  edit1_->setGeometry(112, 24, 42, 21);
  auto* spin4 = new SpinPair(intervals);
  spin4->setGeometry(154, 24, 15, 21);
  auto* label3 = new QLabel("MB sensors :", intervals);
  label3->move(16, 56);
  edit2_ = new QLineEdit(intervals);
  edit2_->setReadOnly(true);
  edit2_->setGeometry(112, 52, 42, 21);
  auto* spin5 = new SpinPair(intervals);
  spin5->setGeometry(154, 52, 15, 21);
  connect(spin4, &SpinPair::upClicked, this, &TOptionsForm::SpinButton4UpClick);
  connect(spin4, &SpinPair::downClicked, this, &TOptionsForm::SpinButton4DownClick);
  connect(spin5, &SpinPair::upClicked, this, &TOptionsForm::SpinButton5UpClick);
  connect(spin5, &SpinPair::downClicked, this, &TOptionsForm::SpinButton5DownClick);

  QGroupBox* alpha = AddGroup("Alpha", groupBox2_, 8, 173, 146, 41);
  trackBar1_ = new QSlider(Qt::Horizontal, alpha);
  trackBar1_->setRange(0, kMaxAlpha);
  trackBar1_->setSingleStep(1);
  trackBar1_->setPageStep(1);
  trackBar1_->setTickPosition(QSlider::NoTicks);
  trackBar1_->setGeometry(8, 16, 130, 20);
  connect(trackBar1_, &QSlider::valueChanged, this, &TOptionsForm::TrackBar1Change);

  QGroupBox* tray = AddGroup("Tray", groupBox2_, 160, 16, 185, 65);
  comboBox4_ = new QComboBox(tray);
  comboBox4_->addItems({"Cpu temp", "Sys temp", "Aux temp"});
  comboBox4_->setGeometry(8, 16, 85, 21);
  connect(comboBox4_, &QComboBox::activated, this, &TOptionsForm::ComboBox4Change);
  radioButton6_ = AddRadio("Celsius", tray, 100, 14);
  radioButton6_->setFixedWidth(80);
  radioButton7_ = AddRadio("Fahrenheit", tray, 100, 38);
  radioButton7_->setFixedWidth(80);
  connect(radioButton6_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) RadioButton6Click();
  });
  connect(radioButton7_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) RadioButton6Click();
  });
  auto* label11 = new QLabel("Color :", tray);
  label11->move(8, 44);
  label12_ = new ColorSwatch(tray);
  label12_->setGeometry(45, 44, 48, 13);
  connect(label12_, &ColorSwatch::clicked, this, &TOptionsForm::Label12Click);

  // The display mode's group is never shown: DisplayMode passes through unchanged.
  QGroupBox* display = AddGroup("Main window state", groupBox2_, 160, 16, 185, 65);
  radioButton4_ = AddRadio("Normal", display, 16, 16);
  radioButton5_ = AddRadio("Simple", display, 16, 40);
  radioButton4_->setAutoExclusive(false);
  radioButton5_->setAutoExclusive(false);
  connect(radioButton4_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) RadioButton4Click();
  });
  connect(radioButton5_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) RadioButton5Click();
  });
  display->hide();
}

QRadioButton* TOptionsForm::ModeButton(int mode) const {
  switch (mode) {
    case 0:
      return radioButton1_;
    case 1:
      return radioButton2_;
    case 2:
      return radioButton3_;
    default:
      return nullptr;
  }
}

void TOptionsForm::ShowMainOptions() {
  groupBox2_->show();
  // "Start at login": the box shows whether the user's autostart entry exists
  // and is enabled when the user may change it; an entry found is written anew.
  const bool wasChecked = checkBox1_->isChecked();
  {
    const QSignalBlocker quiet(checkBox1_);
    checkBox1_->setChecked(RunWithWindowsOn());
  }
  if (checkBox1_->isChecked() != wasChecked) CheckBox1Click();
  checkBox1_->setEnabled(RunWithWindowsAvailable());
  // Start-up, window mode and display mode.
  checkBox2_->setChecked(TempParam.StartMinimized != 0);
  if (QRadioButton* mode = ModeButton(TempParam.WindowMode); mode != nullptr) mode->setChecked(true);
  radioButton4_->setChecked(TempParam.DisplayMode == 0);
  // The two refresh intervals.
  edit1_->setText(QString::number(TempParam.DiskInterval));
  edit2_->setText(QString::number(TempParam.SensorInterval));
  // Transparency exists on the NT family only.
  if (OsVersion.dwPlatformId == platform::kPlatformWin32Nt) {
    trackBar1_->setEnabled(true);
    trackBar1_->setValue(TempParam.Alpha);
  } else {
    trackBar1_->setValue(0);
    trackBar1_->setEnabled(false);
  }
  // The tray icon: its source, unit and colour.
  comboBox4_->setCurrentIndex(
      TempParam.TraySource >= 16 && TempParam.TraySource <= 18 ? TempParam.TraySource - 16 : -1);
  if (TempParam.Fahrenheit != 0) {
    radioButton7_->setChecked(true);
  } else {
    radioButton6_->setChecked(true);
  }
  label12_->SetColor(ColorFromBgr(TempParam.TrayColor));
}

void TOptionsForm::CheckBox1Click() {
  const bool exists = SetRunWithWindows(checkBox1_->isChecked());
  const QSignalBlocker quiet(checkBox1_);
  checkBox1_->setChecked(exists);
}

void TOptionsForm::CheckBox2Click() {
  TempParam.StartMinimized = checkBox2_->isChecked() ? 1 : 0;
}

void TOptionsForm::RadioButton1Click() {
  TempParam.WindowMode = 0;
}

void TOptionsForm::RadioButton2Click() {
  TempParam.WindowMode = 1;
}

void TOptionsForm::RadioButton3Click() {
  TempParam.WindowMode = 2;
}

void TOptionsForm::RadioButton4Click() {
  TempParam.DisplayMode = 0;
}

void TOptionsForm::RadioButton5Click() {
  TempParam.DisplayMode = 1;
}

void TOptionsForm::SpinButton4UpClick() {
  TempParam.DiskInterval = DiskIntervalUp(TempParam.DiskInterval);
  edit1_->setText(QString::number(TempParam.DiskInterval));
}

void TOptionsForm::SpinButton4DownClick() {
  TempParam.DiskInterval = DiskIntervalDown(TempParam.DiskInterval);
  edit1_->setText(QString::number(TempParam.DiskInterval));
}

void TOptionsForm::SpinButton5UpClick() {
  TempParam.SensorInterval = SensorIntervalUp(TempParam.SensorInterval);
  edit2_->setText(QString::number(TempParam.SensorInterval));
}

void TOptionsForm::SpinButton5DownClick() {
  TempParam.SensorInterval = SensorIntervalDown(TempParam.SensorInterval);
  edit2_->setText(QString::number(TempParam.SensorInterval));
}

void TOptionsForm::TrackBar1Change(int position) {
  TempParam.Alpha = position;
  SetMainOpacity(position);
}

void TOptionsForm::ComboBox4Change(int position) {
  if (position < 0) return;
  TempParam.TraySource = static_cast<std::uint8_t>(position + 16);
}

void TOptionsForm::RadioButton6Click() {
  TempParam.Fahrenheit = radioButton6_->isChecked() ? 0 : 1;
}

void TOptionsForm::Label12Click() {
  QColorDialog dialog(this);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return;
  const QColor chosen = dialog.selectedColor();
  TempParam.TrayColor = BgrFromColor(chosen);
  label12_->SetColor(chosen);
}
