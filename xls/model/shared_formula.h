// Shared formulas: a FORMULA whose tokens are only ptgExp (data size 27,
// token length 5, token 0x01) names the SHRFMLA keyed by the row and column
// it holds. Expanding it gives the formula the shared tokens with their
// relative references made absolute for the formula's own cell, so that it
// is saved as an ordinary formula.
//
// SHRFMLA: first row u16, last row u16, first column u8, last column u8, two
// bytes, then the token length u16 at 8, the tokens and any extra data.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "xls/biff/base_record.h"

namespace xls {

// The (row, column) key of the shared formula a FORMULA's data names, if it
// is a reference to one.
std::optional<std::pair<uint16_t, uint16_t>> SharedFormulaKey(const std::vector<uint8_t>& formula);

// The FORMULA data with the shared tokens for its cell: bytes 0-19 of the
// formula, then the SHRFMLA data from offset 8 on. A cell outside the shared
// range or tokens beyond the record refuse the file; a token that cannot be
// converted raises "Formula at Row %d, column %d is not supported. Token Id: 0x%2x".
std::vector<uint8_t> ExpandSharedFormula(const std::vector<uint8_t>& formula,
                                         const TBaseRecord& shrfmla);

}  // namespace xls
