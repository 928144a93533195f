// SPDX-License-Identifier: Apache-2.0
// The windows on a screen of twice the density (QT_SCALE_FACTOR=2): pictures
// are drawn with twice the pixels, not blown up from the ordinary ones.

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTreeWidget>

#include <cstdlib>

#include "corvane/mainform.h"
#include "options/optionsform.h"
#include "settings/switches.h"
#include "tests/corvane/monitor_fixture.h"

namespace {

class HiDpiTest : public MonitorTest {
 protected:
  static void SetUpTestSuite() {
    // Before the application exists: the scale is read once.
    ::setenv("QT_SCALE_FACTOR", "2", 1);
    MonitorTest::SetUpTestSuite();
  }
};

// A picture drawn for the ratio: its pixels are the logical size times the ratio.
void ExpectDrawnAt(const QPixmap& pm, const QSize& logical, qreal ratio, const std::string& what) {
  EXPECT_DOUBLE_EQ(pm.devicePixelRatio(), ratio) << what;
  EXPECT_EQ(pm.size(), logical * ratio) << what;
}

TEST_F(HiDpiTest, PicturesAreDrawnAtTheScreensPixelRatio) {
  TestMode = true;  // every row
  UseBoard(kTestBoard);
  Start();
  TMainForm& m = *windows_.main;
  ASSERT_DOUBLE_EQ(m.devicePixelRatioF(), 2.0);
  // The panels' headings and the rows' pictures.
  const QSize headings[] = {{93, 14}, {33, 14}, {64, 14}};
  for (int p = 0; p < 3; ++p) {
    const QList<QLabel*> labels = m.Panel(p)->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(labels.isEmpty());
    ExpectDrawnAt(labels.front()->pixmap(), headings[p], 2, "heading " + std::to_string(p));
  }
  for (std::size_t slot : {std::size_t{kSlotCpu}, std::size_t{kSlotHd0}, std::size_t{kFirstVoltSlot}}) {
    ExpectDrawnAt(m.PictureOf(slot)->pixmap(), QSize(16, 16), 2, "row " + std::to_string(slot));
  }
  // The tray icon for the panel's 22 pixels.
  ExpectDrawnAt(m.TrayIconImage().pixmap(QSize(22, 22), 2), QSize(22, 22), 2, "tray");
  // The tree's icons have their own 32-pixel drawings.
  QTreeWidgetItem* general = windows_.options->Root(TreeRoot::kGeneral);
  EXPECT_TRUE(general->icon(0).availableSizes().contains(QSize(32, 32)));
}

}  // namespace
