/*
 * Tests the About box's fixed layout and fonts, then drives two modal openings. Each time, a
 * zero-delay timer fires inside the modal loop and closes the box, first with a click on OK and
 * then with Enter. Afterwards the test checks the texts, the plain-text format, the label width
 * and the centring.
 */
#include "app/qt/about_box.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "app/qt/testing/qt_application.h"

namespace app {
namespace {

class AboutBox : public ::testing::Test {
 protected:
  // A QApplication must exist before any widget; the fixture's box is built for each test after
  // this suite setup has run.
  static void SetUpTestSuite() { testing::EnsureQtApplication(); }
  TAboutBox box_;
};

TEST_F(AboutBox, LayoutAndFonts) {
  EXPECT_EQ(box_.windowTitle(), QString::fromUtf16(u"バージョン情報"));
  EXPECT_EQ(box_.size(), QSize(298, 213));
  EXPECT_EQ(box_.minimumSize(), box_.maximumSize());
  EXPECT_EQ(box_.Panel()->geometry(), QRect(8, 8, 281, 161));
  // The icon and the labels sit on the panel.
  EXPECT_EQ(box_.ProgramIcon()->parentWidget(), box_.Panel());
  EXPECT_EQ(box_.ProgramIcon()->geometry(), QRect(24, 16, 48, 48));
  EXPECT_EQ(box_.ProductName()->pos(), QPoint(88, 16));
  EXPECT_EQ(box_.Version()->pos(), QPoint(88, 40));
  EXPECT_EQ(box_.Rights()->pos(), QPoint(18, 130));
  for (const QLabel* label : {box_.ProductName(), box_.Version(), box_.Rights()}) {
    EXPECT_EQ(label->font().pixelSize(), 15);
    EXPECT_EQ(label->font().families().value(0), "Century");
  }
  EXPECT_EQ(box_.OKButton()->geometry(), QRect(111, 180, 75, 25));
  EXPECT_EQ(box_.OKButton()->text(), "OK");
  EXPECT_TRUE(box_.OKButton()->isDefault());
}

TEST_F(AboutBox, EachOpeningSetsTheTextsAndWaitsForOK) {
  const QString version = QString::fromUtf16(u"Version 1.1 XLS対応");
  bool wasModal = false;
  // The zero-delay callback runs only once exec() is spinning its event loop, so it sees the box
  // as the active modal widget.
  QTimer::singleShot(0, [&] {
    wasModal = QApplication::activeModalWidget() == &box_;
    QTest::mouseClick(box_.OKButton(), Qt::LeftButton);
  });
  box_.Execute("Varnel", version, "<b>notice</b>");
  EXPECT_TRUE(wasModal);
  EXPECT_EQ(box_.result(), QDialog::Accepted);
  EXPECT_EQ(box_.ProductName()->text(), "Varnel");
  EXPECT_EQ(box_.Version()->text(), version);
  EXPECT_EQ(box_.Rights()->textFormat(), Qt::PlainText);  // shown as written
  // adjustSize must have made the version label at least as wide as its text needs.
  EXPECT_GE(box_.Version()->width(), box_.Version()->sizeHint().width());
  const QPoint centre = box_.frameGeometry().center();
  // Allows two pixels of rounding between the frame's centre and the screen's centre.
  EXPECT_LE((centre - box_.screen()->geometry().center()).manhattanLength(), 2);

  // Enter presses the default button; the second opening has new texts.
  QTimer::singleShot(0, [&] { QTest::keyClick(&box_, Qt::Key_Return); });
  box_.Execute("Varnel 2", version, "");
  EXPECT_FALSE(box_.isVisible());
  EXPECT_EQ(box_.result(), QDialog::Accepted);
  EXPECT_EQ(box_.ProductName()->text(), "Varnel 2");
}

}  // namespace
}  // namespace app
