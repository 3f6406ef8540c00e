/*
 * Converts grid cells to clipboard text and back. Format walks the rectangle row by row and quotes
 * a cell only when needed. Parse reads the text in one pass, a character at a time, tracking
 * whether it is inside a quoted cell.
 */
#include "app/qt/tab_text.h"

#include "app/qt/qt_string.h"

namespace app {

namespace {

// Quotes a cell only if it holds a tab, CR, LF or quote. Say "hi" becomes "say ""hi""", while a
// plain cell is returned untouched.
QString Quoted(QString cell) {
  if (!cell.contains(u'\t') && !cell.contains(u'\n') && !cell.contains(u'\r') &&
      !cell.contains(u'"'))
    return cell;
  cell.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + cell + u'"';
}

}  // namespace

QString TTabText::Format(const core::Grid& grid, const core::TGridRect& rect) {
  QString text;
  for (int row = rect.Top; row <= rect.Bottom; ++row) {
    if (row > rect.Top) text += u'\n';
    for (int col = rect.Left; col <= rect.Right; ++col) {
      if (col > rect.Left) text += u'\t';
      text += Quoted(ToQString(grid.Cell(col, row)));
    }
  }
  return text;
}

QList<QStringList> TTabText::Parse(const QString& text) {
  QList<QStringList> rows;
  QStringList row;
  QString cell;
  // cellStarted marks that the current cell already holds text or began with a quote; after that a
  // quote is kept as text.
  bool quoted = false, cellStarted = false;
  auto endCell = [&] {
    row << cell;
    cell.clear();
    cellStarted = false;
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c != u'"') {
        cell += c;
      } else if (i + 1 < text.size() && text[i + 1] == u'"') {
        cell += c;
        ++i;
      } else {
        // Closing the quote leaves the cell open: any characters up to the next tab or break are
        // appended unquoted.
        quoted = false;
      }
      continue;
    }
    if (c == u'"' && !cellStarted) {
      quoted = cellStarted = true;
    } else if (c == u'\t') {
      endCell();
    } else if (c == u'\n' || c == u'\r') {
      // CR LF is taken as a single break; a lone CR or LF also ends the row.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      endCell();
      rows << row;
      row.clear();
    } else {
      cell += c;
      cellStarted = true;
    }
  }
  // A row is flushed at the end only if something is pending. A final break therefore adds no
  // empty row, and empty text gives no rows at all.
  if (cellStarted || !row.isEmpty() || quoted) {
    endCell();
    rows << row;
  }
  return rows;
}

}  // namespace app
