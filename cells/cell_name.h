// A1 cell names: "B3" is column 2 of row 3, both counted from 1; columns go
// A .. Z, AA .. ZZ, AAA ...
#pragma once

#include <string>

namespace cells {

// Appends the column's letters ("AB" for column 28).
void AppendColumnName(int col, std::string& out);
// Appends the cell's name, column letters then row number.
void AppendCellName(int col, int row, std::string& out);
std::string CellName(int col, int row);

}  // namespace cells
