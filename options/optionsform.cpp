// SPDX-License-Identifier: Apache-2.0
#include "options/optionsform.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>

#include "core/monitor_core.h"
#include "hardware/fancontrol.h"
#include "hardware/update.h"
#include "look/artwork.h"
#include "look/cp1252.h"
#include "look/form_look.h"
#include "look/skinframe.h"
#include "options/disk_view.h"
#include "options/general_page_logic.h"
#include "options/options_artwork.h"
#include "options/widgets.h"
#include "platform/message_box.h"
#include "platform/system.h"
#include "settings/defaults.h"
#include "settings/settingsfile.h"
#include "smart/smart_access.h"

TOptionsForm* OptionsForm = nullptr;

namespace {

constexpr int kWidth = 524;
constexpr int kHeight = 288;
// The client area lies inside the drawn frame: below the title bar, 3 pixels in.
constexpr int kBorder = 3;
constexpr int kClientTop = TitleBar::kHeight + kBorder;
// The system's error number when a window to re-parent under does not exist.
constexpr int kErrorInvalidWindowHandle = 1400;

std::function<WindowHandle()> ProgmanFinder;

WindowHandle FindProgman() {
  if (ProgmanFinder) return ProgmanFinder();
  return FindTopLevelWindow("Progman", "Program Manager");
}

bool NtFamily() {
  return OsVersion.dwPlatformId == platform::kPlatformWin32Nt;
}

}  // namespace

void CopyToTempParam() {
  TempParam = Param;
}

void CopyFromTempParam() {
  Param = TempParam;
}

void TOptionsForm::SetProgmanFinder(std::function<WindowHandle()> finder) {
  ProgmanFinder = std::move(finder);
}

TOptionsForm::TOptionsForm(MainWindowLink& main, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint), main_(main) {
  setWindowTitle("Corvane Settings");
  setWindowIcon(AppIcon());
  ApplyFormLook(*this);
  setFixedSize(kWidth, kHeight);
  // A dialog of the main window: the window manager keeps it with the main
  // window and the panel lists it under the main window's entry, not as its own.
  winId();
  main.Window().winId();
  windowHandle()->setTransientParent(main.Window().windowHandle());
  CenterOnDesktop(*this);
  CreateFrame();
  CreateTree();
  CreateGeneralPage();
  CreateSensorPage();
  KeepBelowTitles(*this);
  ChainFocus();
  FormCreate();
  OptionsForm = this;
}

namespace {

// The controls of a page that take the focus by Tab, in the order they were
// made (left column, then right, top to bottom); parts of a list or a tree
// stay with their control.
void AddTabStops(QWidget* page, std::vector<QWidget*>& chain) {
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if ((w->focusPolicy() & Qt::TabFocus) == 0) continue;
    bool inner = false;
    for (QWidget* up = w->parentWidget(); up != nullptr && up != page; up = up->parentWidget()) {
      if (qobject_cast<QComboBox*>(up) != nullptr || qobject_cast<QAbstractScrollArea*>(up) != nullptr)
        inner = true;
    }
    if (!inner) chain.push_back(w);
  }
}

}  // namespace

void TOptionsForm::ChainFocus() {
  // The tree, the page shown, then "Reset to default", "Cancel" and "OK";
  // hidden pages drop out of the Tab order by themselves.
  std::vector<QWidget*> chain{tree_};
  AddTabStops(groupBox2_, chain);
  AddTabStops(groupBox3_, chain);
  chain.insert(chain.end(), {resetButton_, cancelButton_, okButton_});
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
  // A space on a node opens its page, as a click does; moving along the tree
  // by the arrow keys leaves the page as it is.
  tree_->installEventFilter(this);
}

bool TOptionsForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    TreeView1Click();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TOptionsForm::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      glSpeedButton2Click();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // On a button, that button; anywhere else "OK".
      if (auto* button = qobject_cast<FlatButton*>(focusWidget()); button != nullptr) {
        button->click();
      } else {
        glSpeedButton1Click();
      }
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

TOptionsForm::~TOptionsForm() {
  if (OptionsForm == this) OptionsForm = nullptr;
}

void TOptionsForm::CreateFrame() {
  title_ = new TitleBar("Corvane", false, this);
  title_->setGeometry(0, 0, kWidth, TitleBar::kHeight);
  connect(title_, &TitleBar::closeClicked, this, &QWidget::hide);
  client_ = new QWidget(this);
  client_->setGeometry(kBorder, kClientTop, kWidth - 2 * kBorder, kHeight - kClientTop - kBorder);

  groupBox1_ = new QGroupBox("Temperatures", client_);
  groupBox1_->setGeometry(152, 3, 353, 222);
  label1_ = new QLabel(groupBox1_);
  label1_->move(16, 24);
  label1_->resize(300, 13);

  resetButton_ = new FlatButton("Reset to default", client_);
  resetButton_->setGeometry(232, 232, 111, 25);
  cancelButton_ = new FlatButton("Cancel", client_);
  cancelButton_->setGeometry(352, 232, 73, 25);
  cancelButton_->setIcon(CancelGlyph());
  okButton_ = new FlatButton("OK", client_);
  okButton_->setGeometry(432, 232, 73, 25);
  okButton_->setIcon(OkGlyph());
  connect(okButton_, &QPushButton::clicked, this, &TOptionsForm::glSpeedButton1Click);
  connect(cancelButton_, &QPushButton::clicked, this, &TOptionsForm::glSpeedButton2Click);
  connect(resetButton_, &QPushButton::clicked, this, &TOptionsForm::glSpeedButton3Click);
}

void TOptionsForm::CreateTree() {
  tree_ = new QTreeWidget(client_);
  tree_->setGeometry(8, 8, 137, 217);
  tree_->setHeaderHidden(true);
  tree_->setIndentation(19);
  tree_->setIconSize(QSize(16, 16));
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setRootIsDecorated(true);
  for (std::size_t r = 0; r < kTreeRootCount; ++r) {
    const auto root = static_cast<TreeRoot>(r);
    auto* item = new QTreeWidgetItem(tree_, QStringList(RootText(root)));
    item->setIcon(0, TreeIcon(RootImage(root)));
    roots_[r] = item;
  }
  // Only a mouse click changes the page; moving the selection by keyboard does not.
  connect(tree_, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
}

void TOptionsForm::FormCreate() {
  // The buttons' pictures exist on the NT family only.
  if (!NtFamily()) {
    okButton_->setIcon(QIcon());
    cancelButton_->setIcon(QIcon());
  }
  // The settings to edit, and the General page first.
  CopyToTempParam();
  groupBox3_->hide();
  groupBox1_->hide();
  groupBox2_->show();
  const int disks = OptionsDiskCount();
  counts_ = ComputeKindCounts(disks);
  // The tree's nodes: Fans, then Voltages, then Temperatures.
  const TreeChildren children = BuildTreeChildren(TempParam, disks);
  AddNodes(Root(TreeRoot::kFans), children.fans);
  AddNodes(Root(TreeRoot::kVoltages), children.voltages);
  AddNodes(Root(TreeRoot::kTemperatures), children.temperatures);
  ShowMainOptions();
}

void TOptionsForm::AddNodes(QTreeWidgetItem* root, const std::vector<TreeNode>& nodes) {
  for (const TreeNode& n : nodes) {
    auto* item = new QTreeWidgetItem(root, QStringList(QString::fromStdString(n.text)));
    item->setIcon(0, TreeIcon(n.image));
  }
}

void TOptionsForm::ShowDiskNodes() {
  const int disks = OptionsDiskCount();
  counts_ = ComputeKindCounts(disks);
  QTreeWidgetItem* temperatures = Root(TreeRoot::kTemperatures);
  for (int i = temperatures->childCount() - 1; i >= 0; --i) {
    const std::string text = temperatures->child(i)->text(0).toStdString();
    if (PageKindOfNode(TreeRoot::kTemperatures, text) == PageKind::kDisk) delete temperatures->takeChild(i);
  }
  AddNodes(temperatures, DiskNodes(disks));
  // Its group page, when shown, says what there is now.
  if (tree_->currentItem() == temperatures && !groupBox1_->isHidden()) TreeView1Click();
}

QTreeWidgetItem* TOptionsForm::FindNode(const QString& text) const {
  const QList<QTreeWidgetItem*> found = tree_->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

void TOptionsForm::Open() {
  CopyToTempParam();
  // The General page is the one shown at every opening, with the keyboard in
  // the tree: Return is "OK" and Escape "Cancel" from the first keypress, not
  // the press of whichever button had the focus when the dialog last closed.
  HideAllPages();
  ShowMainOptions();
  tree_->setCurrentItem(Root(TreeRoot::kGeneral));
  tree_->setFocus(Qt::ActiveWindowFocusReason);
  show();
  raise();
  activateWindow();
}

void TOptionsForm::HideAllPages() {
  groupBox1_->hide();
  groupBox2_->hide();
  groupBox3_->hide();
}

void TOptionsForm::TreeView1Click() {
  QTreeWidgetItem* node = tree_->currentItem();
  if (node == nullptr) return;
  HideAllPages();
  QTreeWidgetItem* parentNode = node->parent();
  if (parentNode == nullptr) {
    const auto r = static_cast<std::size_t>(std::find(roots_.begin(), roots_.end(), node) - roots_.begin());
    if (r >= kTreeRootCount) return;
    const auto root = static_cast<TreeRoot>(r);
    if (root == TreeRoot::kGeneral) {
      ShowMainOptions();
      return;
    }
    groupBox1_->setTitle(RootText(root));
    label1_->setText(QString::fromStdString(GroupPageLabel(root, counts_)));
    groupBox1_->show();
    return;
  }
  const auto r =
      static_cast<std::size_t>(std::find(roots_.begin(), roots_.end(), parentNode) - roots_.begin());
  const std::string text = node->text(0).toStdString();
  const auto slot = SlotOfNodeText(text);
  if (r >= kTreeRootCount || !slot) return;
  kind_ = PageKindOfNode(static_cast<TreeRoot>(r), text);
  slot_ = *slot;
  fanRecord_ = FanRecordOfSlot(*slot).value_or(0);
  FillSensorPage(text);
}

void TOptionsForm::SetMainOpacity(std::int32_t alpha) {
  main_.Window().setWindowOpacity(OpacityFromAlpha(alpha) / 255.0);
}

void TOptionsForm::glSpeedButton1Click() {
  // Fan outputs back to full speed before the new settings apply.
  RestoreFans();
  // The dialog never edits these; the warning windows may have cleared them.
  TempParam.ShowServiceNotice = Param.ShowServiceNotice;
  TempParam.ShowFanWarning = Param.ShowFanWarning;
  // The new settings in force and saved; disks, sensors and tray renewed.
  CopyFromTempParam();
  const int saveError = SaveSettings();
  main_.RenewDisks();
  UpdateCycle();
  main_.ArrangeSensors();
  main_.ShowTray();
  // The timers take the new intervals.
  main_.ApplyIntervals();
  ApplyWindowMode();
  hide();
  // The new settings hold for this run; the user learns that the next start
  // will not have them.
  if (saveError != 0) {
    platform::ShowMessageBox(kApplicationTitle, SaveFailureText(saveError),
                             platform::MessageBoxIcon::kWarning);
  }
}

void TOptionsForm::ApplyWindowMode() {
  // The window's stacking changes in place: it stays on the screen with the
  // same native window.
  QWidget& window = main_.Window();
  SetParentWindow(window, SavedParent);
  // On the desktop it is below every window, so not above them as well.
  if (Param.WindowMode != 1) ChangeWindowFlag(window, Qt::WindowStaysOnTopHint, false);
  if (Param.WindowMode == 1) ChangeWindowFlag(window, Qt::WindowStaysOnTopHint, true);
  // The frame is drawn by the window itself: drawing it anew re-applies it.
  window.update();
  if (Param.WindowMode == 0) {
    ProgmanWindow = FindProgman();
    if (ProgmanWindow == kNoWindow) {
      platform::ShowMessageBox(kApplicationTitle, std::to_string(kErrorInvalidWindowHandle),
                               platform::MessageBoxIcon::kNone);
    } else {
      SetParentWindow(window, ProgmanWindow);
    }
    window.update();
  }
}

void TOptionsForm::glSpeedButton2Click() {
  SetMainOpacity(Param.Alpha);
  hide();
}

void TOptionsForm::glSpeedButton3Click() {
  ResetDefaults();
  SetMainOpacity(Param.Alpha);
  main_.RenewDisks();
  UpdateCycle();
  main_.ArrangeSensors();
  hide();
  RestoreFans();
}

void TOptionsForm::closeEvent(QCloseEvent* event) {
  // The close box only hides the dialog; a previewed opacity stays.
  event->ignore();
  hide();
}

void TOptionsForm::paintEvent(QPaintEvent*) {
  PaintWindowBorder(*this);
}
