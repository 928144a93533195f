// SPDX-License-Identifier: Apache-2.0
// The sensor page of the options dialog: one slot of TempParam, and on fan
// nodes its fan-control record.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "display/labels.h"
#include "display/value_text.h"
#include "look/cp1252.h"
#include "look/desktop.h"
#include "options/disk_view.h"
#include "options/f2p.h"
#include "options/optionsform.h"
#include "options/sensor_page_logic.h"
#include "options/widgets.h"
#include "settings/switches.h"

namespace {

const QColor kDialogGrey(0xCB, 0xCB, 0xCB);

QLabel* AddLabel(const char* text, QWidget* parent, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->move(x, y);
  label->adjustSize();
  return label;
}

QLineEdit* AddReadOnlyEdit(QWidget* parent, int x, int y, int width) {
  auto* edit = new QLineEdit(parent);
  edit->setReadOnly(true);
  edit->setGeometry(x, y, width, 21);
  return edit;
}

SpinPair* AddSpin(QWidget* parent, int x, int y) {
  auto* spin = new SpinPair(parent);
  spin->setGeometry(x, y, 15, 21);
  return spin;
}

QComboBox* AddList(QWidget* parent, int x, int y, int width) {
  auto* box = new ElidingComboBox(parent);
  box->setGeometry(x, y, width, 21);
  return box;
}

void PaintList(QComboBox* box, bool enabled) {
  box->setEnabled(enabled);
  QPalette pal = box->palette();
  pal.setColor(QPalette::Button,
               enabled ? box->style()->standardPalette().color(QPalette::Button) : kDialogGrey);
  pal.setColor(QPalette::Base, enabled ? box->style()->standardPalette().color(QPalette::Base) : kDialogGrey);
  box->setPalette(pal);
}

}  // namespace

void TOptionsForm::CreateSensorPage() {
  // Captions come with each filling; one stands in so the layout leaves room for it.
  groupBox3_ = new QGroupBox("Temperatures", client_);
  groupBox3_->setGeometry(152, 3, 353, 222);

  checkBox4_ = new QCheckBox("Enabled", groupBox3_);
  checkBox4_->setGeometry(16, 17, 97, 17);
  connect(checkBox4_, &QCheckBox::toggled, this, [this] { CheckBox4Click(); });

  groupBox4_ = new QGroupBox("Hard Disk", groupBox3_);
  groupBox4_->setGeometry(8, 35, 337, 57);
  AddLabel("Chip :", groupBox4_, 8, 24);
  comboBox1_ = AddList(groupBox4_, 39, 20, 89);
  AddLabel("Sensor :", groupBox4_, 137, 24);
  comboBox2_ = AddList(groupBox4_, 179, 20, 150);
  connect(comboBox1_, &QComboBox::activated, this, &TOptionsForm::ComboBox1Change);
  connect(comboBox2_, &QComboBox::activated, this, &TOptionsForm::ComboBox2Change);

  groupBox5_ = new QGroupBox("Alarm", groupBox3_);
  groupBox5_->setGeometry(8, 98, 153, 113);
  checkBox3_ = new QCheckBox("Enable alarm", groupBox5_);
  checkBox3_->setGeometry(16, 16, 97, 17);
  connect(checkBox3_, &QCheckBox::toggled, this, [this] { CheckBox3Click(); });
  AddLabel("Min :", groupBox5_, 8, 40);
  edit3_ = AddReadOnlyEdit(groupBox5_, 36, 36, 94);
  SpinPair* spin1 = AddSpin(groupBox5_, 130, 36);
  AddLabel("Max :", groupBox5_, 8, 83);
  edit4_ = AddReadOnlyEdit(groupBox5_, 35, 79, 95);
  SpinPair* spin2 = AddSpin(groupBox5_, 130, 79);
  connect(spin1, &SpinPair::upClicked, this, &TOptionsForm::SpinButton1UpClick);
  connect(spin1, &SpinPair::downClicked, this, &TOptionsForm::SpinButton1DownClick);
  connect(spin2, &SpinPair::upClicked, this, &TOptionsForm::SpinButton2UpClick);
  connect(spin2, &SpinPair::downClicked, this, &TOptionsForm::SpinButton2DownClick);

  groupBox6_ = new QGroupBox("Correction", groupBox3_);
  groupBox6_->setGeometry(167, 98, 105, 57);
  edit5_ = AddReadOnlyEdit(groupBox6_, 9, 21, 70);
  SpinPair* spin3 = AddSpin(groupBox6_, 79, 21);
  connect(spin3, &SpinPair::upClicked, this, &TOptionsForm::SpinButton3UpClick);
  connect(spin3, &SpinPair::downClicked, this, &TOptionsForm::SpinButton3DownClick);

  groupBox11_ = new QGroupBox("Fan speed control", groupBox3_);
  groupBox11_->setGeometry(167, 99, 178, 112);
  checkBox5_ = new QCheckBox("Enabled", groupBox11_);
  checkBox5_->setGeometry(16, 16, 70, 17);
  connect(checkBox5_, &QCheckBox::toggled, this, [this] { CheckBox5Click(); });
  AddLabel("Fan pwm reg :", groupBox11_, 16, 35);
  comboBox5_ = AddList(groupBox11_, 91, 31, 81);
  comboBox5_->setEditable(true);
  comboBox5_->setInsertPolicy(QComboBox::NoInsert);
  connect(comboBox5_, &QComboBox::activated, this, [this] { ComboBox5Change(); });
  connect(comboBox5_->lineEdit(), &QLineEdit::textEdited, this, [this] { ComboBox5Change(); });
  AddLabel("Source of temp :", groupBox11_, 16, 61);
  comboBox3_ = AddList(groupBox11_, 102, 57, 70);
  comboBox3_->addItems({"Cpu", "Sys", "Aux"});
  connect(comboBox3_, &QComboBox::activated, this, &TOptionsForm::ComboBox3Change);
  AddLabel("Nominal :", groupBox11_, 16, 88);
  edit6_ = AddReadOnlyEdit(groupBox11_, 66, 84, 91);
  SpinPair* spin6 = AddSpin(groupBox11_, 157, 84);
  connect(spin6, &SpinPair::upClicked, this, &TOptionsForm::SpinButton6UpClick);
  connect(spin6, &SpinPair::downClicked, this, &TOptionsForm::SpinButton6DownClick);
}

SensorSlot& TOptionsForm::Slot() const {
  return TempParam.Slots[slot_];
}

FanControlRec& TOptionsForm::FanRecord() const {
  return TempParam.FanControl[fanRecord_];
}

void TOptionsForm::ShowLimitTexts() {
  edit3_->setText(FromWin1252(LimitText(kind_, Slot().AlarmMin)));
  edit4_->setText(FromWin1252(LimitText(kind_, Slot().AlarmMax)));
}

void TOptionsForm::ShowCorrectionText() {
  edit5_->setText(FromWin1252(CorrectionText(kind_, Slot().Correction, DecimalSeparator)));
}

void TOptionsForm::FillSensorPage(const std::string& nodeText) {
  groupBox3_->show();
  PaintList(comboBox1_, true);
  PaintList(comboBox2_, true);
  groupBox11_->hide();
  groupBox6_->show();
  // Captions, the shown and alarm boxes, limits and correction.
  groupBox3_->setTitle(QString::fromStdString(SensorPageCaption(kind_, nodeText)));
  if (kind_ == PageKind::kFan) groupBox6_->hide();
  groupBox4_->setTitle(QString::fromStdString(SensorGroupCaption(kind_, Slot().Chip, Slot().Sensor)));
  checkBox4_->setChecked(Slot().Shown != 0);
  checkBox3_->setChecked(Slot().AlarmOn != 0);
  ShowLimitTexts();
  ShowCorrectionText();
  // A disk's page shows its model, in lists that cannot be changed.
  if (kind_ == PageKind::kDisk) {
    comboBox1_->clear();
    comboBox1_->addItem("Hard Disk");
    comboBox1_->setCurrentIndex(0);
    comboBox2_->clear();
    comboBox2_->addItem(QString::fromStdString(OptionsDiskModel(Slot().Chip)));
    comboBox2_->setCurrentIndex(0);
    chipOfEntry_.clear();
    PaintList(comboBox1_, false);
    PaintList(comboBox2_, false);
    return;
  }
  FillChipAndSensorLists();
  // A fan's speed control settings.
  if (kind_ == PageKind::kFan) {
    filling_ = true;
    checkBox5_->setChecked(FanRecord().Enabled != 0);
    filling_ = false;
    comboBox3_->setCurrentIndex(SourcePosition(FanRecord().Source).value_or(-1));
    edit6_->setText(FromWin1252(GetFahrString(FanRecord().Nominal)));
    ShowFanControlGroup();
  }
}

void TOptionsForm::FillChipAndSensorLists() {
  const ChipChoices chips = ChipChoicesFor(kind_, Slot().Chip);
  comboBox1_->clear();
  for (const std::string& name : chips.names) comboBox1_->addItem(QString::fromStdString(name));
  comboBox1_->setCurrentIndex(chips.selected.value_or(-1));
  chipOfEntry_ = chips.chips;
  FillSensorList();
}

void TOptionsForm::FillSensorList() {
  const SensorChoices sensors = SensorChoicesFor(kind_, Slot().Chip, Slot().Sensor, DecimalSeparator);
  comboBox2_->clear();
  for (const std::string& entry : sensors.entries) comboBox2_->addItem(FromWin1252(entry));
  comboBox2_->setCurrentIndex(sensors.selected.value_or(-1));
}

void TOptionsForm::ShowFanControlGroup() {
  const std::uint8_t chip = Slot().Chip;
  comboBox5_->clear();
  if (!FanControlGroupShown(chip, FanRecord().PwmOutput, FanControlMode)) {
    groupBox11_->hide();
    return;
  }
  groupBox11_->show();
  for (const std::string& entry : PwmEntries(chip)) comboBox5_->addItem(QString::fromStdString(entry));
  const int output = FanRecord().PwmOutput;
  comboBox5_->setCurrentIndex(output < comboBox5_->count() ? output : -1);
}

void TOptionsForm::CheckBox4Click() {
  Slot().Shown = checkBox4_->isChecked() ? 1 : 0;
}

void TOptionsForm::CheckBox3Click() {
  Slot().AlarmOn = checkBox3_->isChecked() ? 1 : 0;
}

void TOptionsForm::SpinButton1UpClick() {
  Slot().AlarmMin = LimitUp(kind_, Slot().AlarmMin);
  ShowLimitTexts();
}

void TOptionsForm::SpinButton1DownClick() {
  Slot().AlarmMin = LimitDown(kind_, Slot().AlarmMin);
  ShowLimitTexts();
}

void TOptionsForm::SpinButton2UpClick() {
  Slot().AlarmMax = LimitUp(kind_, Slot().AlarmMax);
  ShowLimitTexts();
}

void TOptionsForm::SpinButton2DownClick() {
  Slot().AlarmMax = LimitDown(kind_, Slot().AlarmMax);
  ShowLimitTexts();
}

void TOptionsForm::SpinButton3UpClick() {
  Slot().Correction = CorrectionUp(kind_, Slot().Correction);
  ShowCorrectionText();
}

void TOptionsForm::SpinButton3DownClick() {
  Slot().Correction = CorrectionDown(kind_, Slot().Correction);
  ShowCorrectionText();
}

void TOptionsForm::ComboBox1Change(int position) {
  if (position < 0 || static_cast<std::size_t>(position) >= chipOfEntry_.size()) return;
  Slot().Chip = static_cast<std::uint8_t>(chipOfEntry_[static_cast<std::size_t>(position)]);
  groupBox4_->setTitle(QString::fromStdString(SensorGroupCaption(kind_, Slot().Chip, Slot().Sensor)));
  if (kind_ == PageKind::kFan) ShowFanControlGroup();
  FillSensorList();
}

void TOptionsForm::ComboBox2Change(int position) {
  if (position < 0) return;
  Slot().Sensor = static_cast<std::uint8_t>(position + 1);
  groupBox4_->setTitle(QString::fromStdString(SensorGroupCaption(kind_, Slot().Chip, Slot().Sensor)));
}

void TOptionsForm::CheckBox5Click() {
  if (!filling_ && Param.ShowFanWarning != 0 && checkBox5_->isChecked()) {
    const bool hadEntry = HasTaskbarEntry(main_.Window());
    SetTaskbarEntry(main_.Window(), true);
    {
      Tf2 warning(this);
      warning.exec();
    }
    SetTaskbarEntry(main_.Window(), hadEntry);
  }
  FanRecord().Enabled = checkBox5_->isChecked() ? 1 : 0;
}

void TOptionsForm::ComboBox3Change(int position) {
  if (position < 0) return;
  FanRecord().Source = static_cast<std::uint8_t>(position + kSourceCpu);
}

void TOptionsForm::SpinButton6UpClick() {
  FanRecord().Nominal = NominalUp(FanRecord().Source, FanRecord().Nominal);
  edit6_->setText(FromWin1252(GetFahrString(FanRecord().Nominal)));
}

void TOptionsForm::SpinButton6DownClick() {
  FanRecord().Nominal = NominalDown(FanRecord().Nominal);
  edit6_->setText(FromWin1252(GetFahrString(FanRecord().Nominal)));
}

void TOptionsForm::ComboBox5Change() {
  // A typed text that names no entry chooses none.
  const int position = comboBox5_->findText(comboBox5_->currentText(), Qt::MatchExactly);
  FanRecord().PwmOutput = position >= 0 ? static_cast<std::uint8_t>(position) : kNotBound;
}
