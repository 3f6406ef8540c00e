// The grid's data area as JSON:
// {"rowCount": R, "colCount": C, "cells": [[row 1 …], …]} with rows 1 … R − 1
// and columns 1 … C − 1, every cell a string, UTF-8.
#pragma once

#include <ostream>
#include <string>

#include "core/grid.h"

namespace cli {

void WriteGridJson(std::ostream& out, const core::Grid& grid);

// A JSON string literal: quotes, backslashes and control characters escaped,
// a lone surrogate replaced by U+FFFD.
std::string JsonString(std::u16string_view text);

}  // namespace cli
