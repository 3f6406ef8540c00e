// Cells as tab-separated text for the clipboard: columns joined by tabs, rows
// by line breaks, and a cell holding a tab, a line break or a double quote
// put in double quotes (doubled inside), as spreadsheets exchange them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/grid.h"

namespace app {

struct TTabText {
  // The cells of `rect` (inclusive, grid coordinates), one line per row.
  static QString Format(const core::Grid& grid, const core::TGridRect& rect);
  // The rows and cells of a clipboard text; a final line break ends the last
  // row and does not start another.
  static QList<QStringList> Parse(const QString& text);
};

}  // namespace app
