/*
 * Drives a shown TCommandStatusBarWidget over a real TCommandStatusBar through the fixture. Each
 * test changes the model or sends mouse and help events, then reads the layout back through
 * PanelRect, PanelAt, PressedPanel and VisibleHint, or checks pixels in a grab of the widget.
 * ShowsPicture finds a list picture in a grabbed area, and Hover raises a hint the way a resting
 * mouse does. The layout tests cover one row, the information panel moving below the commands, and
 * commands wrapping into rows. The rest cover clicks, the pressed look, pictures in panel texts,
 * progress drawing, hints, and a model that outlives its widget.
 */
#include "app/qt/command_status_bar_widget.h"

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>

#include "app/qt/hint_window.h"
#include "app/qt/image_list.h"
#include "app/qt/testing/qt_application.h"

namespace app {
namespace {

// Converts the model's UTF-16 texts so they can be compared with what the widget and the hint
// window hold.
QString Q(const std::u16string& text) {
  return QString::fromStdU16String(text);
}

// Where the opaque pixels of picture `index` appear in `area` of `shot`, as a
// flag: the picture is drawn unscaled, so its opaque pixels must show exactly.
bool ShowsPicture(const QImage& shot, const QRect& area, int index) {
  // Converted to ARGB32 like the shot, so pixel() gives comparable QRgb values; the width serves
  // as the size on both axes.
  const QImage picture = TImageList::Image(index).toImage().convertToFormat(QImage::Format_ARGB32);
  const int size = picture.width();
  // Slides the picture over every top-left corner in `area` where it fits whole: in a
  // 70-pixel-wide area, a 16-pixel picture is tried at 55 columns, left through left+54.
  for (int y = area.top(); y + size <= area.bottom() + 1; ++y) {
    for (int x = area.left(); x + size <= area.right() + 1; ++x) {
      bool same = true;
      for (int py = 0; py < size && same; ++py)
        for (int px = 0; px < size && same; ++px) {
          const QRgb p = picture.pixel(px, py);
          // Only fully opaque picture pixels are compared, since partly transparent ones blend
          // with the panel's background; the alpha byte is masked off on both sides.
          if (qAlpha(p) == 255) same = (shot.pixel(x + px, y + py) & 0xffffff) == (p & 0xffffff);
        }
      if (same) return true;
    }
  }
  return false;
}

class CommandStatusBarWidget : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::EnsureQtApplication(); }

  void SetUp() override {
    bar_.resize(1200, bar_.sizeHint().height());  // every panel in one row
    bar_.show();
  }

  QImage Shot() { return bar_.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

  // A ToolTip help event at the panel's centre is what Qt sends once the mouse rests there, so
  // hovering is tested without waiting on Qt's timer.
  void Hover(int index) {
    const QPoint pos = bar_.PanelRect(index).center();
    QHelpEvent help(QEvent::ToolTip, pos, bar_.mapToGlobal(pos));
    QApplication::sendEvent(&bar_, &help);
  }

  // Declared before bar_, so the model is built first and destroyed last, as the widget requires.
  TCommandStatusBar model_;
  TCommandStatusBarWidget bar_{model_};
};

TEST_F(CommandStatusBarWidget, PanelsSitLeftToRightWithTheirWidths) {
  // Right edge of the last visible panel so far; -1 lets the first panel start at 0.
  int right = -1;
  // Panels below PanelInfo are the commands and separators; a hidden one has width 0, which its
  // empty rectangle must match before it is skipped.
  for (int i = 0; i < PanelInfo; ++i) {
    SCOPED_TRACE(i);
    const QRect rect = bar_.PanelRect(i);
    EXPECT_EQ(rect.width(), model_.Panel(i).Width);
    if (rect.isEmpty()) continue;
    EXPECT_GT(rect.left(), right);
    EXPECT_EQ(rect.height(), bar_.PanelRect(0).height());
    right = rect.right();
  }
  // The information panel comes after every other visible panel in the same row.
  EXPECT_GT(bar_.PanelRect(PanelInfo).left(), right);
}

// The collation toggle, added last, stands after the text order toggle.
TEST_F(CommandStatusBarWidget, TheCollationToggleStandsAfterTheTextOrder) {
  const QRect collation = bar_.PanelRect(PanelCollation);
  EXPECT_EQ(collation.width(), model_.Panel(PanelCollation).Width);
  EXPECT_GT(collation.left(), bar_.PanelRect(PanelTextOrder).right());
  EXPECT_LT(collation.right(), bar_.PanelRect(PanelSortWords).left());
  EXPECT_EQ(bar_.PanelAt(collation.center()), PanelCollation);
}

// Wide enough, one row; at the window's start size on a 1024-pixel screen
// (768 wide) and narrower,
// the information panel moves below the commands and stays whole.
TEST_F(CommandStatusBarWidget, NarrowBarKeepsTheInformationPanelReadable) {
  const std::u16string info = u"文字数:12(24) 語数:3";
  model_.SetText(PanelInfo, info);
  bar_.resize(2000, bar_.sizeHint().height());  // wide enough for every panel on one row
  // Height of a one-row bar, the baseline that narrower widths must exceed.
  const int oneRow = bar_.sizeHint().height();
  EXPECT_EQ(bar_.PanelRect(PanelInfo).top(), bar_.PanelRect(0).top());
  for (int width : {768, 500}) {
    SCOPED_TRACE(width);
    bar_.resize(width, bar_.sizeHint().height());
    // The first resize kept the height sizeHint gave for the old width; the second takes the
    // height for the rows at the new width.
    bar_.resize(width, bar_.sizeHint().height());
    EXPECT_GT(bar_.sizeHint().height(), oneRow);
    for (int style = 0; style < 2; ++style) {
      // Both styles must place and size the panel the same way, so the text stays readable while a
      // progress bar is drawn.
      model_.SetStyle(PanelInfo, style ? TPanelStyle::Progress : TPanelStyle::Html);
      const QRect rect = bar_.PanelRect(PanelInfo);
      EXPECT_GE(rect.top(), bar_.PanelRect(0).bottom());
      EXPECT_LE(rect.bottom(), bar_.sizeHint().height());
      EXPECT_GE(rect.left(), 0);
      EXPECT_LE(rect.right(), width);
      // The panel is at least as wide as its text in the widget's font.
      EXPECT_GE(rect.width(), bar_.fontMetrics().horizontalAdvance(Q(info)));
    }
    // Commands keep their model widths when the information panel moves down.
    EXPECT_EQ(bar_.PanelRect(PanelOpen).width(), model_.Panel(PanelOpen).Width);
    EXPECT_EQ(bar_.PanelAt(bar_.PanelRect(PanelInfo).center()), PanelInfo);
  }
}

// However narrow the window, every command stays whole within the bar's
// width, in further rows, and a click reaches it.
TEST_F(CommandStatusBarWidget, NarrowBarWrapsTheCommandsIntoRows) {
  for (int width : {560, 300}) {
    SCOPED_TRACE(width);
    bar_.resize(width, bar_.sizeHint().height());
    // Resized twice for the same reason as above, so the height matches the rows at this width.
    bar_.resize(width, bar_.sizeHint().height());
    QSignalSpy clicks(&bar_, &TCommandStatusBarWidget::PanelClicked);
    for (int i = 0; i < model_.Count(); ++i) {
      const QRect rect = bar_.PanelRect(i);
      if (rect.isEmpty() || model_.Panel(i).Kind != TPanelKind::Command) continue;
      EXPECT_GE(rect.left(), 0) << i;
      EXPECT_LE(rect.right(), width) << i;
      EXPECT_LE(rect.bottom(), bar_.sizeHint().height()) << i;
      EXPECT_EQ(rect.width(), model_.Panel(i).Width) << i;
      // Each click is checked at once and taken from the spy, so exactly one signal per command is
      // expected.
      QTest::mouseClick(&bar_, Qt::LeftButton, {}, rect.center());
      ASSERT_EQ(clicks.size(), 1) << i;
      EXPECT_EQ(clicks.takeFirst().at(0).toInt(), i);
    }
  }
}

TEST_F(CommandStatusBarWidget, ClickOnEveryVisiblePanelReportsItsIndex) {
  QSignalSpy clicks(&bar_, &TCommandStatusBarWidget::PanelClicked);
  for (int i = 0; i < model_.Count(); ++i) {
    if (bar_.PanelRect(i).isEmpty()) continue;
    QTest::mouseClick(&bar_, Qt::LeftButton, {}, bar_.PanelRect(i).center());
    ASSERT_EQ(clicks.size(), 1) << "panel " << i;
    EXPECT_EQ(clicks.takeFirst().at(0).toInt(), i);
  }
  // A width of 0 hides a panel: the mode panels swap places.
  const QPoint editPanel = bar_.PanelRect(PanelEditMode).center();
  model_.SetWidth(PanelEditMode, 0);
  // Giving view mode a width shows it where edit mode stood, so a click at the same point now
  // reports view mode.
  model_.SetWidth(PanelViewMode, 70);
  EXPECT_TRUE(bar_.PanelRect(PanelEditMode).isEmpty());
  QTest::mouseClick(&bar_, Qt::LeftButton, {}, editPanel);
  ASSERT_EQ(clicks.size(), 1);
  EXPECT_EQ(clicks.takeFirst().at(0).toInt(), PanelViewMode);
}

TEST_F(CommandStatusBarWidget, CommandLooksPressedWhileTheMouseIsDown) {
  QSignalSpy clicks(&bar_, &TCommandStatusBarWidget::PanelClicked);
  const QRect open = bar_.PanelRect(PanelOpen);
  // Unpressed look of the Open panel, kept for comparison while pressed and after release.
  const QImage up = Shot().copy(open);
  QTest::mousePress(&bar_, Qt::LeftButton, {}, open.center());
  EXPECT_EQ(bar_.PressedPanel(), PanelOpen);
  EXPECT_NE(Shot().copy(open), up);
  EXPECT_TRUE(clicks.isEmpty());

  // Dragged off the panel it springs back, and releasing there clicks nothing.
  QMouseEvent move(QEvent::MouseMove, QPointF(open.center() + QPoint(0, 200)),
                   QPointF(bar_.mapToGlobal(open.center() + QPoint(0, 200))), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  // A move 200 pixels below the panel with the left button still held.
  QApplication::sendEvent(&bar_, &move);
  EXPECT_EQ(bar_.PressedPanel(), -1);
  QTest::mouseRelease(&bar_, Qt::LeftButton, {}, open.center() + QPoint(0, 200));
  EXPECT_TRUE(clicks.isEmpty());
  EXPECT_EQ(Shot().copy(open), up);

  // Separators click but never look pressed.
  QTest::mousePress(&bar_, Qt::LeftButton, {}, bar_.PanelRect(PanelSeparator1).center());
  EXPECT_EQ(bar_.PressedPanel(), -1);
  QTest::mouseRelease(&bar_, Qt::LeftButton, {}, bar_.PanelRect(PanelSeparator1).center());
  EXPECT_EQ(clicks.size(), 1);
}

TEST_F(CommandStatusBarWidget, ImageTagsShowTheirPictures) {
  struct TCase {
    int Panel, Image;
  };
  const TCase cases[] = {
      {PanelOpen, ImageOpen},     {PanelSave, ImageSave},     {PanelSortWords, ImageSortNeutral},
      {PanelSearch, ImageSearch}, {PanelEditMode, ImageEdit}, {PanelAbout, ImageAbout}};
  const QImage shot = Shot();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Panel);
    EXPECT_TRUE(ShowsPicture(shot, bar_.PanelRect(c.Panel), c.Image));
  }
  // A panel without the Open picture must not match, so ShowsPicture does not report a picture
  // anywhere it looks.
  EXPECT_FALSE(ShowsPicture(shot, bar_.PanelRect(PanelDelimiter), ImageOpen));

  // A changed text is drawn at once.
  model_.SetText(PanelSortWords, u"<img src=\"idx:6\"> 語数");
  EXPECT_TRUE(ShowsPicture(Shot(), bar_.PanelRect(PanelSortWords), ImageSortDescending));
  EXPECT_FALSE(ShowsPicture(Shot(), bar_.PanelRect(PanelSortWords), ImageSortNeutral));
}

TEST_F(CommandStatusBarWidget, InfoPanelSizesToItsTextAndShowsProgress) {
  // Width with no text, so the text's share of the width can be measured.
  const int emptyWidth = bar_.PanelRect(PanelInfo).width();
  const std::u16string info = u"文字数:12(24) 語数:3";
  model_.SetText(PanelInfo, info);
  const QRect text = bar_.PanelRect(PanelInfo);
  EXPECT_GE(text.width(), emptyWidth + bar_.fontMetrics().horizontalAdvance(Q(info)));
  // The grown panel still fits inside the bar's preferred width.
  EXPECT_LE(text.right(), bar_.sizeHint().width());

  // Progress keeps the text but draws a bar filled to its position.
  model_.SetStyle(PanelInfo, TPanelStyle::Progress);
  model_.SetProgress(PanelInfo, 50);
  const QRect rect = bar_.PanelRect(PanelInfo);
  // In progress style the panel is at least its model width, even when the text is shorter.
  EXPECT_GE(rect.width(), model_.Panel(PanelInfo).Width);
  const QColor highlight = bar_.palette().color(QPalette::Highlight);
  const QImage shot = Shot();
  // Three pixels in from the top and the sides, so the samples fall inside the panel.
  const int y = rect.top() + 3;
  // At 50 percent the fill reaches the left sample and not the right; at 100 it reaches both.
  EXPECT_EQ(QColor(shot.pixel(rect.left() + 3, y)), highlight);
  EXPECT_NE(QColor(shot.pixel(rect.right() - 3, y)), highlight);
  model_.SetProgress(PanelInfo, 100);
  EXPECT_EQ(QColor(Shot().pixel(rect.right() - 3, y)), highlight);

  // Even while the text is empty, the bar has room.
  model_.SetText(PanelInfo, u"");
  EXPECT_GE(bar_.PanelRect(PanelInfo).width(), model_.Panel(PanelInfo).Width);
}

// Every panel but the separators has a hint, the information panel too.
TEST_F(CommandStatusBarWidget, HintShowsTitleNotesAndPicture) {
  for (int i = 0; i < model_.Count(); ++i) {
    if (bar_.PanelRect(i).isEmpty()) continue;
    SCOPED_TRACE(i);
    Hover(i);
    const TStatusPanel& panel = model_.Panel(i);
    // Separators give no hint; every other visible panel shows its model's title, its notes in
    // order and a picture index within the image list.
    if (panel.Kind == TPanelKind::Separator) {
      EXPECT_EQ(bar_.VisibleHint(), nullptr);
      continue;
    }
    const THintWindow* hint = bar_.VisibleHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->Title(), Q(panel.HintTitle));
    ASSERT_EQ(hint->Notes().size(), static_cast<qsizetype>(panel.HintNotes.size()));
    for (size_t n = 0; n < panel.HintNotes.size(); ++n)
      EXPECT_EQ(hint->Notes()[n], Q(panel.HintNotes[n]));
    EXPECT_GE(hint->ImageIndex(), 0);
    EXPECT_LT(hint->ImageIndex(), ImageCount);
  }
  Hover(PanelSearch);
  EXPECT_EQ(bar_.VisibleHint()->ImageIndex(), ImageSearch);
  // Lines are kept as given: the ideographic-space indent and the empty lines.
  Hover(PanelDelimiter);
  // Notes are compared line by line by index, so a blank line counts as an empty string.
  EXPECT_EQ(bar_.VisibleHint()->Notes()[3], QString::fromUtf16(u"　【，】"));
  EXPECT_EQ(bar_.VisibleHint()->Notes()[2], QString());

  // Pressing hides an open hint; the release then ends the press.
  QTest::mousePress(&bar_, Qt::LeftButton, {}, bar_.PanelRect(PanelDelimiter).center());
  EXPECT_EQ(bar_.VisibleHint(), nullptr);
  QTest::mouseRelease(&bar_, Qt::LeftButton, {}, bar_.PanelRect(PanelDelimiter).center());
}

TEST_F(CommandStatusBarWidget, HintOfAPanelThatHidesGoesAway) {
  Hover(PanelEditMode);
  ASSERT_NE(bar_.VisibleHint(), nullptr);
  model_.SetWidth(PanelEditMode, 0);
  // Hiding the hinted panel through the model removes its hint at once.
  EXPECT_EQ(bar_.VisibleHint(), nullptr);
}

TEST(CommandStatusBarWidgetLifetime, ModelOutlivesTheWidget) {
  testing::EnsureQtApplication();
  TCommandStatusBar model;
  { TCommandStatusBarWidget bar(model); }
  // After the widget is gone, the model must not call back into it, which requires its destructor
  // to leave OnChange empty.
  model.SetText(PanelInfo, u"after");  // must not reach the destroyed widget
  EXPECT_FALSE(model.OnChange);
}

}  // namespace
}  // namespace app
