// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QWidget>

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "look/desktop.h"
#include "options/main_window_link.h"
#include "options/options_tree.h"
#include "settings/param.h"

class ColorSwatch;
class FlatButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class QTreeWidget;
class QTreeWidgetItem;
class SpinPair;
class TitleBar;

// TempParam := Param, and back; each a plain copy of the whole record.
void CopyToTempParam();
void CopyFromTempParam();

// The options dialog: a tree of the quantities on the left, one of three pages
// (General, a group page, a sensor page) on the right, and "Reset to default",
// "Cancel" and "OK". Created once at start, after the main window has found
// the chips and disks and loaded the settings (disks that the SMART service
// names later are added then); it edits TempParam only and is modeless. Its
// close box only hides it.
class TOptionsForm : public QWidget {
  Q_OBJECT
 public:
  explicit TOptionsForm(MainWindowLink& main, QWidget* parent = nullptr);
  ~TOptionsForm() override;

  // The "Settings.." command: CopyToTempParam, ShowMainOptions, show.
  void Open();

  // The disks that come after the dialog was made (from the SMART service):
  // their nodes under Temperatures, and the counts of the group pages.
  void ShowDiskNodes();

  // The General page.
  void ShowMainOptions();
  // A mouse click in the tree: chooses and fills the page of the selected node.
  void TreeView1Click();
  // "OK", "Cancel", "Reset to default".
  void glSpeedButton1Click();
  void glSpeedButton2Click();
  void glSpeedButton3Click();

  // Sensor page handlers.
  void CheckBox4Click();
  void CheckBox3Click();
  void SpinButton1UpClick();
  void SpinButton1DownClick();
  void SpinButton2UpClick();
  void SpinButton2DownClick();
  void SpinButton3UpClick();
  void SpinButton3DownClick();
  void ComboBox1Change(int position);
  void ComboBox2Change(int position);
  void CheckBox5Click();
  void ComboBox3Change(int position);
  void SpinButton6UpClick();
  void SpinButton6DownClick();
  void ComboBox5Change();

  // General page handlers.
  void CheckBox1Click();
  void CheckBox2Click();
  void RadioButton1Click();
  void RadioButton2Click();
  void RadioButton3Click();
  void RadioButton4Click();
  void RadioButton5Click();
  void SpinButton4UpClick();
  void SpinButton4DownClick();
  void SpinButton5UpClick();
  void SpinButton5DownClick();
  void TrackBar1Change(int position);
  void ComboBox4Change(int position);
  void RadioButton6Click();
  void Label12Click();

  // Finds the desktop's program manager; tests may pretend it is missing.
  static void SetProgmanFinder(std::function<WindowHandle()> finder);

  // Where tests look.
  QTreeWidget* Tree() const { return tree_; }
  QTreeWidgetItem* Root(TreeRoot root) const { return roots_[static_cast<std::size_t>(root)]; }
  QTreeWidgetItem* FindNode(const QString& text) const;
  QGroupBox* GeneralPage() const { return groupBox2_; }
  QGroupBox* GroupPage() const { return groupBox1_; }
  QGroupBox* SensorPage() const { return groupBox3_; }
  QLabel* GroupLabel() const { return label1_; }
  QGroupBox* SensorGroup() const { return groupBox4_; }
  QGroupBox* CorrectionGroup() const { return groupBox6_; }
  QGroupBox* FanControlGroup() const { return groupBox11_; }
  QComboBox* ChipBox() const { return comboBox1_; }
  QComboBox* SensorBox() const { return comboBox2_; }
  QComboBox* SourceBox() const { return comboBox3_; }
  QComboBox* PwmBox() const { return comboBox5_; }
  QCheckBox* AlarmBox() const { return checkBox3_; }
  QCheckBox* FanControlBox() const { return checkBox5_; }
  QLineEdit* MinEdit() const { return edit3_; }
  QLineEdit* MaxEdit() const { return edit4_; }
  QLineEdit* CorrectionEdit() const { return edit5_; }
  QLineEdit* NominalEdit() const { return edit6_; }
  QCheckBox* RunBox() const { return checkBox1_; }
  QCheckBox* StartMinimizedBox() const { return checkBox2_; }
  QRadioButton* ModeButton(int mode) const;
  QLineEdit* DiskIntervalEdit() const { return edit1_; }
  QLineEdit* SensorIntervalEdit() const { return edit2_; }
  QSlider* AlphaSlider() const { return trackBar1_; }
  QComboBox* TraySourceBox() const { return comboBox4_; }
  QRadioButton* CelsiusButton() const { return radioButton6_; }
  QRadioButton* FahrenheitButton() const { return radioButton7_; }
  ColorSwatch* Swatch() const { return label12_; }
  FlatButton* OkButton() const { return okButton_; }
  FlatButton* CancelButton() const { return cancelButton_; }
  FlatButton* ResetButton() const { return resetButton_; }
  const KindCounts& Counts() const { return counts_; }
  PageKind CurrentKind() const { return kind_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // Escape is "Cancel", Return "OK" (or the button that has the focus).
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ChainFocus();
  void CreateFrame();
  void CreateTree();
  void CreateGeneralPage();
  void CreateSensorPage();
  void FormCreate();
  static void AddNodes(QTreeWidgetItem* root, const std::vector<TreeNode>& nodes);
  void HideAllPages();
  void FillSensorPage(const std::string& nodeText);
  void FillChipAndSensorLists();
  void FillSensorList();
  void ShowFanControlGroup();
  void ShowLimitTexts();
  void ShowCorrectionText();
  void SetMainOpacity(std::int32_t alpha);
  void ApplyWindowMode();
  SensorSlot& Slot() const;
  FanControlRec& FanRecord() const;

  MainWindowLink& main_;
  TitleBar* title_ = nullptr;
  QWidget* client_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  std::array<QTreeWidgetItem*, kTreeRootCount> roots_{};
  KindCounts counts_;

  // Current slot, fan-control record and page kind of the sensor page.
  std::size_t slot_ = 0;
  std::size_t fanRecord_ = 0;
  PageKind kind_ = PageKind::kTemp;
  // The chip list's entries stand for these ChipList indexes.
  std::vector<std::size_t> chipOfEntry_;
  // Set while the page fills the fan-control box from the record.
  bool filling_ = false;

  QGroupBox* groupBox1_ = nullptr;
  QLabel* label1_ = nullptr;
  QGroupBox* groupBox2_ = nullptr;
  QGroupBox* groupBox3_ = nullptr;

  // Sensor page.
  QCheckBox* checkBox4_ = nullptr;
  QGroupBox* groupBox4_ = nullptr;
  QComboBox* comboBox1_ = nullptr;
  QComboBox* comboBox2_ = nullptr;
  QGroupBox* groupBox5_ = nullptr;
  QCheckBox* checkBox3_ = nullptr;
  QLineEdit* edit3_ = nullptr;
  QLineEdit* edit4_ = nullptr;
  QGroupBox* groupBox6_ = nullptr;
  QLineEdit* edit5_ = nullptr;
  QGroupBox* groupBox11_ = nullptr;
  QCheckBox* checkBox5_ = nullptr;
  QComboBox* comboBox5_ = nullptr;
  QComboBox* comboBox3_ = nullptr;
  QLineEdit* edit6_ = nullptr;

  // General page.
  QCheckBox* checkBox1_ = nullptr;
  QCheckBox* checkBox2_ = nullptr;
  QRadioButton* radioButton1_ = nullptr;
  QRadioButton* radioButton2_ = nullptr;
  QRadioButton* radioButton3_ = nullptr;
  QRadioButton* radioButton4_ = nullptr;
  QRadioButton* radioButton5_ = nullptr;
  QLineEdit* edit1_ = nullptr;
  QLineEdit* edit2_ = nullptr;
  QSlider* trackBar1_ = nullptr;
  QComboBox* comboBox4_ = nullptr;
  QRadioButton* radioButton6_ = nullptr;
  QRadioButton* radioButton7_ = nullptr;
  ColorSwatch* label12_ = nullptr;

  FlatButton* resetButton_ = nullptr;
  FlatButton* cancelButton_ = nullptr;
  FlatButton* okButton_ = nullptr;
};

// The one options dialog of the process (null until it is created).
extern TOptionsForm* OptionsForm;
