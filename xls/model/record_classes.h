// The model's record factory table: the record class for each id. Records the
// model interprets get their own class; the rest are the record layer's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/base_record.h"

namespace xls {

std::unique_ptr<TBaseRecord> CreateRecord(uint16_t id, std::vector<uint8_t> data);

}  // namespace xls
