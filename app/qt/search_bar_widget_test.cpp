/*
 * Drives TSearchBarWidget through its model and its input. One test checks visibility, button
 * state and the red box as the model changes. Another checks which signals typing, keys and clicks
 * send. A third checks that destroying the widget leaves the model without a handler. The fixture
 * shows a real window, so visibility and clicks behave as on screen.
 */
#include "app/qt/search_bar_widget.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "app/qt/testing/qt_application.h"

namespace app {
namespace {

class SearchBarWidget : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::EnsureQtApplication(); }

  void SetUp() override {
    window_.resize(400, 100);
    window_.show();
  }

  // What TForm1 does after a change: update the fields, then tell the bar.
  void Change(bool visible, std::u16string text, bool notFound) {
    model_.Visible = visible;
    // As in the program, both buttons are enabled only when there is text to search for.
    model_.ButtonsEnabled = !text.empty();
    model_.Text = std::move(text);
    model_.NotFound = notFound;
    // Calls the handler the widget installed, the way the model's owner does after changing
    // fields.
    model_.OnChange();
  }

  QColor BoxColour() const { return bar_->Box()->palette().color(QPalette::Base); }

  TSearchBar model_;
  QWidget window_;
  // The bar is owned by window_ and deleted with it. Since members are destroyed in reverse order,
  // window_ and the bar go before model_, so the destructor's reset of OnChange still reaches a
  // live model.
  TSearchBarWidget* bar_ = new TSearchBarWidget(model_, &window_);
};

TEST_F(SearchBarWidget, FollowsTheModel) {
  EXPECT_FALSE(bar_->isVisible());
  Change(true, u"", false);
  EXPECT_TRUE(bar_->isVisible());
  EXPECT_FALSE(bar_->NextButton()->isEnabled());
  EXPECT_FALSE(bar_->PreviousButton()->isEnabled());
  const QColor normal = BoxColour();

  Change(true, u"grape", true);
  EXPECT_EQ(bar_->Box()->text(), "grape");
  EXPECT_TRUE(bar_->NextButton()->isEnabled());
  EXPECT_TRUE(bar_->PreviousButton()->isEnabled());
  const QColor red = BoxColour();
  EXPECT_GT(red.red(), 200);
  EXPECT_LT(red.green(), 100);
  EXPECT_LT(red.blue(), 100);

  Change(true, u"gra", false);
  EXPECT_EQ(BoxColour(), normal);
  Change(false, u"", false);
  EXPECT_FALSE(bar_->isVisible());
  EXPECT_TRUE(bar_->Box()->text().isEmpty());
}

TEST_F(SearchBarWidget, ReportsTypingButtonsAndKeys) {
  Change(true, u"", false);
  QSignalSpy edits(bar_, &TSearchBarWidget::TextEdited);
  QSignalSpy next(bar_, &TSearchBarWidget::FindNext);
  QSignalSpy previous(bar_, &TSearchBarWidget::FindPrevious);
  QSignalSpy close(bar_, &TSearchBarWidget::CloseClicked);

  // Each typed character sends one edit, so "ap" gives two signals, the second carrying the whole
  // text.
  QTest::keyClicks(bar_->Box(), "ap");
  ASSERT_EQ(edits.size(), 2);
  EXPECT_EQ(edits.at(1).at(0).value<std::u16string>(), u"ap");
  Change(true, u"ap", false);  // the model's echo is no edit
  EXPECT_EQ(edits.size(), 2);

  QTest::keyClick(bar_->Box(), Qt::Key_Return);
  // Keypad Enter counts as Enter: together with Return that makes two FindNext signals.
  QTest::keyClick(bar_->Box(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(next.size(), 2);
  QTest::keyClick(bar_->Box(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(previous.size(), 1);
  EXPECT_EQ(next.size(), 2);

  QTest::mouseClick(bar_->NextButton(), Qt::LeftButton);
  QTest::mouseClick(bar_->PreviousButton(), Qt::LeftButton);
  QTest::mouseClick(bar_->CloseButton(), Qt::LeftButton);
  EXPECT_EQ(next.size(), 3);
  EXPECT_EQ(previous.size(), 2);
  EXPECT_EQ(close.size(), 1);

  // Disabled buttons report nothing.
  Change(true, u"", false);
  QTest::mouseClick(bar_->NextButton(), Qt::LeftButton);
  EXPECT_EQ(next.size(), 3);
}

TEST(SearchBarWidgetLifetime, ModelOutlivesTheWidget) {
  testing::EnsureQtApplication();
  TSearchBar model;
  { TSearchBarWidget bar(model); }
  // After the widget is destroyed its destructor has emptied the handler, so a later change of the
  // model calls nothing.
  EXPECT_FALSE(model.OnChange);
}

}  // namespace
}  // namespace app
