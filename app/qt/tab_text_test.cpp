/*
 * Checks TTabText both ways. Format must quote only the cells that need it and leave out cells
 * outside the rectangle. Parse must read back what Format writes. Parse must also accept text from
 * other programs: final breaks, CR LF, empty cells and stray quotes.
 */
#include "app/qt/tab_text.h"

#include <gtest/gtest.h>

#include "app/qt/grid_model.h"

namespace app {
namespace {

TEST(TabTextTest, FormatsTheRectangleAndQuotesOnlyWhatNeedsIt) {
  core::Grid grid(4, 4);
  grid.SetCell(1, 1, u"東京");
  grid.SetCell(2, 1, u"a\tb");
  grid.SetCell(1, 2, u"two\nlines");
  grid.SetCell(2, 2, u"say \"hi\"");
  grid.SetCell(3, 3, u"outside");
  // The cell at (3, 3) lies outside the rectangle and must not appear. Of the rest, only the plain
  // cell is written without quotes.
  EXPECT_EQ(TTabText::Format(grid, {1, 1, 2, 2}),
            QStringLiteral("東京\t\"a\tb\"\n\"two\nlines\"\t\"say \"\"hi\"\"\""));
}

TEST(TabTextTest, ParseReadsWhatFormatWrites) {
  core::Grid grid(3, 3);
  grid.SetCell(1, 1, u"x\r\ny");
  grid.SetCell(2, 1, u"\"");
  grid.SetCell(2, 2, u"end");
  // The CR LF inside the quoted cell stays in the cell instead of breaking the row. The unset cell
  // at (1, 2) comes back as an empty string.
  const QList<QStringList> rows = TTabText::Parse(TTabText::Format(grid, {1, 1, 2, 2}));
  const QList<QStringList> expected{{QStringLiteral("x\r\ny"), QStringLiteral("\"")},
                                    {QString(), QStringLiteral("end")}};
  EXPECT_EQ(rows, expected);
}

TEST(TabTextTest, ParsesTextFromOtherPrograms) {
  struct TCase {
    QString Text;
    QList<QStringList> Rows;
  };
  // Empty text gives no rows. "a\t\n\tb" shows that a tab at either end of a line still produces
  // an empty cell.
  const TCase cases[] = {
      {QString(), {}},
      {QStringLiteral("one"), {{QStringLiteral("one")}}},
      // A final line break ends the last row, CR LF counts as one break.
      {QStringLiteral("a\tb\r\nc\td\r\n"),
       {{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c"), QStringLiteral("d")}}},
      {QStringLiteral("a\t\n\tb"),
       {{QStringLiteral("a"), QString()}, {QString(), QStringLiteral("b")}}},
      // A quote inside a cell that did not start with one is plain text.
      {QStringLiteral("5\" disk"), {{QStringLiteral("5\" disk")}}},
  };
  for (const TCase& c : cases) EXPECT_EQ(TTabText::Parse(c.Text), c.Rows) << c.Text.toStdString();
}

}  // namespace
}  // namespace app
