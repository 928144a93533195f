// SPDX-License-Identifier: Apache-2.0
#include "tests/options/options_fixture.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <nlohmann/json.hpp>

#include "corvane/mainform.h"
#include "settings/param.h"

void OptionsTest::SetUp() {
  MonitorTest::SetUp();
  TOptionsForm::SetProgmanFinder(nullptr);
}

void OptionsTest::TearDown() {
  TOptionsForm::SetProgmanFinder(nullptr);
  MonitorTest::TearDown();
}

void OptionsTest::UseBoardWithDisks(const std::string& json, int disks) {
  nlohmann::json board = nlohmann::json::parse(json);
  board["disks"] = nlohmann::json::array();
  for (int k = 0; k < disks; ++k) {
    board["disks"].push_back(
        {{"drive", k}, {"model", "MODEL " + std::to_string(k)}, {"temperature", 30 + k}});
  }
  UseBoard(board.dump());
}

void OptionsTest::OpenDialog() {
  windows_.main->Settings1Click();
}

void OptionsTest::Click(const QString& node) {
  QTreeWidgetItem* item = Dialog().FindNode(node);
  ASSERT_NE(item, nullptr) << node.toStdString();
  QTreeWidget* tree = Dialog().Tree();
  tree->scrollToItem(item);
  const QRect r = tree->visualItemRect(item);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
  ASSERT_EQ(tree->currentItem(), item);
}

void OptionsTest::WhenModal(std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, [act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
      WhenModal(act);
      return;
    }
    act(modal);
  });
}

ParamRecord OptionsTest::StoredSettings() const {
  ParamRecord stored;
  DeserializeParam(ReadFileBytes(SettingsFile()), stored);
  return stored;
}
