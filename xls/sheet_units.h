// The sheet's size units (sheet/sheet_units.h) under the names the .xls
// layer uses.
#pragma once

#include "sheet/sheet_units.h"

namespace xls {

using sheet::ColUnit;
using sheet::Nearest;
using sheet::RowUnit;

}  // namespace xls
