/*
 * Tests TGridView against a real core::Grid. Each test either changes the document or plays the
 * user with QTest, then checks the document, the model's data, the headers and spans, or the
 * signals caught by QSignalSpy. The fixture shows a 600 by 400 view over a grid of 5 columns and 6
 * rows whose row 0 and column 0 are headers, so model row r and column c are grid row r + 1 and
 * column c + 1. Edits, cut, paste and column moves must come out as signals that leave the
 * document untouched. Selection, sizes and spans must follow in both directions.
 */
#include "app/qt/grid_view.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include "app/qt/testing/qt_application.h"

namespace app {
namespace {

// Passed as the view's TGridModel::TAlignment callback. It gives header row 0 a centred alignment,
// row header column 0 a right alignment and data cells a left one. The model adds the vertical
// part itself, as the checks below show.
Qt::Alignment AlignLikeTheWindow(int col, int row) {
  if (row == 0) return Qt::AlignHCenter;
  return col == 0 ? Qt::AlignRight : Qt::AlignLeft;
}

class GridViewTest : public ::testing::Test {
 protected:
  // The view is shown so that visualRect and the header geometry used for clicks are real.
  // RenumberHeaders fills the header cells before the view first reads them.
  void SetUp() override {
    testing::EnsureQtApplication();
    grid_.RenumberHeaders();
    view_ = std::make_unique<TGridView>(grid_, AlignLikeTheWindow);
    view_->resize(600, 400);
    view_->show();
  }

  // Centre in viewport coordinates, the space QTest clicks on view_->viewport() use; it only hits
  // the cell while the cell is scrolled into view.
  QPoint CellCenter(int col, int row) const {
    return view_->visualRect(view_->IndexOf(col, row)).center();
  }

  core::Grid grid_{5, 6};  // 4 data columns, 5 data rows
  std::unique_ptr<TGridView> view_;
};

// Grid cell (3, 0) is the header of model column 2, and grid cell (0, 4) is the header of model
// row 3. The counts leave out the header row and column, so 6 rows and 5 columns give 5 and 4.
// Text that looks like markup comes back exactly as set.
TEST_F(GridViewTest, HeadersShowRowZeroAndColumnZeroOfTheDocument) {
  grid_.SetCell(3, 0, u"名前");
  grid_.SetCell(0, 4, u"四");
  grid_.SetCell(2, 3, u"<b>x</b>");
  view_->SyncFromDocument();
  const TGridModel* model = view_->Model();
  EXPECT_EQ(model->rowCount(), 5);
  EXPECT_EQ(model->columnCount(), 4);
  EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "名前");
  EXPECT_EQ(model->headerData(3, Qt::Vertical, Qt::DisplayRole).toString(), "四");
  EXPECT_EQ(model->data(view_->IndexOf(2, 3), Qt::DisplayRole).toString(), "<b>x</b>");

  // Each alignment is AlignLikeTheWindow's horizontal flag combined with AlignVCenter, which comes
  // from the grid's vertical alignment.
  auto align = [](const QVariant& v) { return v.value<Qt::Alignment>(); };
  EXPECT_EQ(align(model->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole)),
            Qt::AlignHCenter | Qt::AlignVCenter);
  EXPECT_EQ(align(model->headerData(0, Qt::Vertical, Qt::TextAlignmentRole)),
            Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_EQ(align(model->data(view_->IndexOf(1, 1), Qt::TextAlignmentRole)),
            Qt::AlignLeft | Qt::AlignVCenter);
}

// With grid_.Editing left off, the model sets no edit flag and refuses setData, and a double click
// opens no TCellEditor. The cell keeps its text and FGridModified stays false.
TEST_F(GridViewTest, NothingIsEditableInViewMode) {
  grid_.SetCell(1, 1, u"keep");
  const QModelIndex index = view_->IndexOf(1, 1);
  EXPECT_FALSE(view_->Model()->flags(index) & Qt::ItemIsEditable);
  EXPECT_FALSE(view_->Model()->setData(index, QStringLiteral("changed"), Qt::EditRole));
  QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, CellCenter(1, 1));
  EXPECT_EQ(view_->findChild<TCellEditor*>(), nullptr);
  EXPECT_EQ(grid_.CellString(1, 1), u"keep");
  EXPECT_FALSE(grid_.FGridModified);
}

// The view only forwards what the user does: the program changes the document.
TEST_F(GridViewTest, EditedTextIsPassedOnNotWritten) {
  // With Editing on, setData returns true and emits CellEdited with grid column, grid row and
  // text. Cell (2, 3) stays empty and FGridModified stays false.
  grid_.Editing = true;
  grid_.SetCell(1, 1, u"old");
  TGridModel* model = view_->Model();
  QSignalSpy edited(model, &TGridModel::CellEdited);
  EXPECT_TRUE(model->setData(view_->IndexOf(2, 3), QStringLiteral("新しい"), Qt::EditRole));
  ASSERT_EQ(edited.size(), 1);
  EXPECT_EQ(edited[0][0].toInt(), 2);
  EXPECT_EQ(edited[0][1].toInt(), 3);
  EXPECT_EQ(edited[0][2].value<std::u16string>(), u"新しい");
  EXPECT_EQ(grid_.CellString(2, 3), u"");
  EXPECT_FALSE(grid_.FGridModified);
}

// A plain click makes (2, 3) both the current cell and a one-cell selection. A second click on the
// same cell emits CurrentCellChanged again.
TEST_F(GridViewTest, SelectionFollowsTheUserIntoTheDocument) {
  QSignalSpy current(view_.get(), &TGridView::CurrentCellChanged);
  QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, CellCenter(2, 3));
  EXPECT_EQ(grid_.Col, 2);
  EXPECT_EQ(grid_.RowIndex, 3);
  EXPECT_EQ(grid_.Selection, (core::TGridRect{2, 3, 2, 3}));
  ASSERT_EQ(current.size(), 1);
  EXPECT_EQ(current[0], (QVariantList{2, 3}));
  QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, CellCenter(2, 3));
  EXPECT_EQ(current.size(), 2);  // the same cell again

  // Shift extends from the current cell; TGridRect reads left, top, right, bottom.
  QTest::mouseClick(view_->viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCenter(4, 5));
  EXPECT_EQ(grid_.Selection, (core::TGridRect{2, 3, 4, 5}));

  // A click on a header cell selects the whole row or column.
  QHeaderView* rows = view_->verticalHeader();
  // Vertical section 1 is grid row 2, which selects columns 1 to 4. The right click on horizontal
  // section 2 selects grid column 3 over rows 1 to 5, so right clicks select too.
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                    QPoint(rows->width() / 2, rows->sectionViewportPosition(1) + 5));
  EXPECT_EQ(grid_.Selection, (core::TGridRect{1, 2, 4, 2}));
  QHeaderView* cols = view_->horizontalHeader();
  QTest::mouseClick(cols->viewport(), Qt::RightButton, {},
                    QPoint(cols->sectionViewportPosition(2) + 5, cols->height() / 2));
  EXPECT_EQ(grid_.Selection, (core::TGridRect{3, 1, 3, 5}));
}

// SelectionFromDocument copies Col, RowIndex and Selection into the view without a signal. Model
// row 3 is grid row 4, and all its columns are selected.
TEST_F(GridViewTest, SelectionSetByTheProgramShowsInTheView) {
  QSignalSpy current(view_.get(), &TGridView::CurrentCellChanged);
  grid_.Col = 1;
  grid_.RowIndex = 4;
  grid_.Selection = {1, 4, 4, 4};
  view_->SelectionFromDocument();
  EXPECT_EQ(view_->currentIndex(), view_->IndexOf(1, 4));
  EXPECT_TRUE(view_->selectionModel()->isRowSelected(3, {}));
  EXPECT_EQ(current.size(), 0);  // the program reports its own moves

  // Counts that shrank pull the current cell and the selection back inside.
  grid_.SetRowCount(3);
  view_->SyncFromDocument();
  EXPECT_EQ(grid_.RowIndex, 2);
  EXPECT_EQ(grid_.Selection, (core::TGridRect{1, 2, 4, 2}));
  EXPECT_EQ(view_->currentIndex(), view_->IndexOf(1, 2));
}

// Letters in row 1 would reveal any real move of the data.
TEST_F(GridViewTest, DraggingAColumnHeaderAsksForTheColumnToMove) {
  for (int col = 1; col <= 4; ++col) grid_.SetCell(col, 1, std::u16string(1, u'a' + col - 1));
  QSignalSpy moved(view_.get(), &TGridView::ColumnMoveRequested);
  // Visual sections 0 and 2 are grid columns 1 and 3. The header is put back afterwards, because
  // only a document change may reorder columns.
  view_->horizontalHeader()->moveSection(0, 2);  // what a drag of column 1 onto column 3 does
  ASSERT_EQ(moved.size(), 1);
  EXPECT_EQ(moved[0], (QVariantList{1, 3}));
  EXPECT_EQ(grid_.CellString(1, 1), u"a");
  // The view shows the document's order: no section stays moved.
  for (int section = 0; section < 4; ++section)
    EXPECT_EQ(view_->horizontalHeader()->visualIndex(section), section);
}

TEST_F(GridViewTest, RowHeightsAndColumnWidthsFollowTheDocumentBothWays) {
  // Model section 499999 is grid row 500000. Rows around it keep StandardRowHeight, even in a grid
  // of a million data rows.
  core::Grid big(3, 1'000'001);
  big.SetRowHeight(500'000, 40);
  big.SetColWidth(2, 150);
  TGridView view(big, AlignLikeTheWindow);
  QHeaderView* rows = view.verticalHeader();
  EXPECT_EQ(rows->sectionSize(499'999), 40);
  EXPECT_EQ(rows->sectionSize(0), core::Grid::StandardRowHeight);
  EXPECT_EQ(rows->sectionSize(999'999), core::Grid::StandardRowHeight);
  EXPECT_EQ(view.horizontalHeader()->sectionSize(1), 150);

  // Rows move with their heights (a sort); the view follows.
  big.SwapRows(500'000, 2);
  view.Repaint();
  EXPECT_EQ(rows->sectionSize(1), 40);
  EXPECT_EQ(rows->sectionSize(499'999), core::Grid::StandardRowHeight);

  // User resizes go through the header: section 9 writes grid row 10, and column section 0 writes
  // grid column 1.
  rows->resizeSection(9, 33);  // the user drags a row's border
  view.horizontalHeader()->resizeSection(0, 77);
  EXPECT_EQ(big.RowHeight(10), 33);
  EXPECT_EQ(big.ColWidth(1), 77);
}

// The selection is columns 1 to 2 by rows 1 to 2. Cells are joined by tabs and rows by newlines,
// and the empty cell (2, 2) still leaves a tab after c.
TEST_F(GridViewTest, ClipboardCopiesAndPassesCutAndPasteOn) {
  grid_.SetCell(1, 1, u"a");
  grid_.SetCell(2, 1, u"b");
  grid_.SetCell(1, 2, u"c");
  grid_.Selection = {1, 1, 2, 2};
  view_->SelectionFromDocument();
  view_->setFocus();
  QTest::keyClick(view_.get(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "a\tb\nc\t");

  QSignalSpy cut(view_.get(), &TGridView::CutRequested);
  QSignalSpy paste(view_.get(), &TGridView::PasteRequested);
  // The trailing newline ends the last row without adding an empty one, and rows keep their own
  // lengths.
  QGuiApplication::clipboard()->setText(QStringLiteral("p\tq\nr\n"));
  QTest::keyClick(view_.get(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(paste.size(), 1);
  EXPECT_EQ(paste[0][0].value<std::vector<std::vector<std::u16string>>>(),
            (std::vector<std::vector<std::u16string>>{{u"p", u"q"}, {u"r"}}));

  // Cutting one row puts no newline at its end on the clipboard.
  grid_.Selection = {1, 1, 2, 1};
  view_->SelectionFromDocument();
  QTest::keyClick(view_.get(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "a\tb");
  EXPECT_EQ(cut.size(), 1);
  EXPECT_EQ(grid_.CellString(1, 1), u"a");  // emptied by the program, not by the view
}

// A picture cell object holding `image` encoded as `format`.
std::shared_ptr<core::TCellObject> PictureObject(const QImage& image, const char* format) {
  // Encodes the image through an in-memory QBuffer. The format is stored lower-case, matching the
  // spelling the hand-made objects below use.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  auto object = std::make_shared<core::TCellObject>();
  object->PictureFormat = QByteArray(format).toLower().toStdString();
  object->PictureData.assign(bytes.begin(), bytes.end());
  return object;
}

// MergeCells here takes column, row, column count and row count: 2 columns by 3 rows at grid (2,
// 2), which is model (1, 1). Cell (3, 4) inside the area shares the area's rectangle.
TEST_F(GridViewTest, MergedAreasAreSpansThatFollowTheDocument) {
  grid_.MergeCells(2, 2, 2, 3);
  view_->SyncFromDocument();
  EXPECT_EQ(view_->rowSpan(1, 1), 3);
  EXPECT_EQ(view_->columnSpan(1, 1), 2);
  EXPECT_EQ(view_->visualRect(view_->IndexOf(3, 4)), view_->visualRect(view_->IndexOf(2, 2)));

  // Grid row 3 lies inside rows 2 to 4, so the span grows to 4 rows. Inserting at row 1 moves the
  // base to model row 2. Removing the base row then drops the area entirely.
  view_->InsertRows(3, 1, [&] { grid_.InsertRows(3, 1); });  // inside the area: it grows
  EXPECT_EQ(view_->rowSpan(1, 1), 4);
  view_->InsertRows(1, 1, [&] { grid_.InsertRows(1, 1); });  // above it: it moves down
  EXPECT_EQ(view_->rowSpan(1, 1), 1);
  EXPECT_EQ(view_->rowSpan(2, 1), 4);
  view_->RemoveRows(3, 1, [&] { grid_.RemoveRows(3, 1); });  // its base row: it goes
  for (int row = 0; row < 6; ++row) EXPECT_EQ(view_->rowSpan(row, 1), 1) << row;

  // Repaint re-reads spans as well: one is added here, and after Clear it is gone.
  grid_.MergeCells(1, 1, 4, 1);
  view_->Repaint();
  EXPECT_EQ(view_->columnSpan(0, 0), 4);
  grid_.Clear();
  view_->Repaint();
  EXPECT_EQ(view_->columnSpan(0, 0), 1);

  core::Grid merged(4, 4);  // a view made over a grid that has areas already
  merged.MergeCells(1, 1, 2, 2);
  TGridView fresh(merged, AlignLikeTheWindow);
  EXPECT_EQ(fresh.rowSpan(0, 0), 2);
}

// Typing into any cell of a merged area writes its base cell, in an editor
// over the whole area.
TEST_F(GridViewTest, AMergedAreaIsEditedAsItsBaseCell) {
  // Editing grid (3, 3) inside the 2 by 2 area moves the current index to the base and sizes the
  // editor to the area. The commit reports grid (2, 2), and Return skips both area columns to
  // reach grid column 4.
  grid_.Editing = true;
  grid_.MergeCells(2, 2, 2, 2);
  view_->SyncFromDocument();
  QSignalSpy edited(view_->Model(), &TGridModel::CellEdited);
  view_->setCurrentIndex(view_->IndexOf(3, 3));
  view_->edit(view_->IndexOf(3, 3));
  auto* editor = view_->findChild<TCellEditor*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->geometry().topLeft(), view_->visualRect(view_->IndexOf(2, 2)).topLeft());
  EXPECT_GT(editor->width(), core::Grid::DefaultColWidth);  // both columns
  EXPECT_EQ(view_->currentIndex(), view_->IndexOf(2, 2));
  editor->setPlainText(QStringLiteral("base"));
  view_->CommitEditor();
  ASSERT_EQ(edited.size(), 1);
  EXPECT_EQ(edited[0][0].toInt(), 2);
  EXPECT_EQ(edited[0][1].toInt(), 2);
  QTest::keyClick(view_.get(), Qt::Key_Return);  // moving on leaves the whole area
  EXPECT_EQ(view_->currentIndex(), view_->IndexOf(4, 2));
}

// Only the vertical bits are compared. No sync call runs between assignments, so each VAlignment
// shows in the very next data request.
TEST_F(GridViewTest, VerticalAlignmentIsTheGrids) {
  const std::pair<core::TVAlignment, Qt::Alignment> cases[] = {
      {core::TVAlignment::Top, Qt::AlignTop},
      {core::TVAlignment::Center, Qt::AlignVCenter},
      {core::TVAlignment::Bottom, Qt::AlignBottom},
  };
  for (const auto& [alignment, want] : cases) {
    grid_.VAlignment = alignment;
    const QVariant align = view_->Model()->data(view_->IndexOf(1, 1), Qt::TextAlignmentRole);
    EXPECT_EQ(align.value<Qt::Alignment>() & Qt::AlignVertical_Mask, want);
  }
}

// The view rendered into an image: a picture fills its merged area, stretched;
// a picture that cannot be decoded leaves the cell as it is, without a crash;
// a metafile shows its frame.
TEST_F(GridViewTest, APicturePaintsStretchedOverItsAreaAndBrokenOnesPaintNothing) {
  // A 4 by 4 picture merged over 2 by 2 cells must colour the area's corners and centre, so it is
  // stretched across the whole area.
  QImage red(4, 4, QImage::Format_RGB32);
  red.fill(Qt::red);
  grid_.SetCellObject(2, 2, PictureObject(red, "PNG"));
  grid_.MergeCells(2, 2, 2, 2);
  // These bytes and the PNG cut in half must leave their cell centres in the palette's base
  // colour.
  auto garbage = std::make_shared<core::TCellObject>();
  garbage->PictureFormat = "png";
  garbage->PictureData = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8, 9};
  grid_.SetCellObject(4, 2, garbage);
  auto metafile = std::make_shared<core::TCellObject>();
  metafile->PictureFormat = "emf";
  metafile->PictureData.assign(200, 0x01);
  grid_.SetCellObject(4, 4, metafile);
  auto truncated = PictureObject(red, "PNG");
  truncated->PictureData.resize(truncated->PictureData.size() / 2);
  grid_.SetCellObject(1, 5, truncated);
  view_->SyncFromDocument();

  // Rendering the viewport into an image reads back the pixels the view paints, without any screen
  // capture.
  QImage shot(view_->viewport()->size(), QImage::Format_RGB32);
  view_->viewport()->render(&shot);
  const QRect area = view_->visualRect(view_->IndexOf(2, 2));
  ASSERT_GT(area.width(), core::Grid::DefaultColWidth);  // the whole area
  ASSERT_GT(area.height(), core::Grid::StandardRowHeight);
  for (QPoint p : {area.topLeft() + QPoint(2, 2), area.center(), area.bottomRight() - QPoint(2, 2)})
    EXPECT_EQ(shot.pixel(p), QColor(Qt::red).rgb()) << p.x() << "," << p.y();
  const QColor background = view_->palette().color(QPalette::Base);
  for (auto [col, row] : {std::pair{4, 2}, {1, 5}}) {
    const QPoint p = view_->visualRect(view_->IndexOf(col, row)).center();
    EXPECT_EQ(shot.pixel(p), background.rgb()) << col << "," << row;
  }
  // The frame, grey, smoothed by the stretch.
  EXPECT_LT(qRed(shot.pixel(view_->visualRect(view_->IndexOf(4, 4)).topLeft() + QPoint(1, 1))),
            200);
}

}  // namespace
}  // namespace app
