#include "xls/model/cell_records.h"

#include "xls/biff/biff_errors.h"
#include "xls/biff/record_ids.h"
#include "xls/model/sheet_errors.h"

namespace xls {

size_t TCellRecord::MinDataSize(uint16_t id) {
  switch (id) {
    case rid::Blank:
      return TBlankRecord::DataBytes;
    case rid::Number:
      return TNumberRecord::DataBytes;
    case rid::Rk:
      return TRKRecord::DataBytes;
    case rid::BoolErr:
      return TBoolErrRecord::DataBytes;
    case rid::LabelSst:
      return 10;
    case rid::Label:
    case rid::RString:
      return 9;  // row, column, XF, count and option byte
    case rid::Formula:
      return 22;
    default:
      return 0;
  }
}

std::vector<uint8_t> TCellRecord::CellData(size_t size, uint16_t row, uint16_t column,
                                           uint16_t xf) {
  std::vector<uint8_t> data(size);
  SetU16(data.data(), row);
  SetU16(data.data() + 2, column);
  SetU16(data.data() + 4, xf);
  return data;
}

std::unique_ptr<TBlankRecord> TBlankRecord::CreateFromData(uint16_t row, uint16_t column,
                                                           uint16_t xf) {
  return std::make_unique<TBlankRecord>(rid::Blank, CellData(DataBytes, row, column, xf));
}

std::unique_ptr<TNumberRecord> TNumberRecord::CreateFromData(uint16_t row, uint16_t column,
                                                             uint16_t xf) {
  return std::make_unique<TNumberRecord>(rid::Number, CellData(DataBytes, row, column, xf));
}

std::unique_ptr<TRKRecord> TRKRecord::CreateFromData(uint16_t row, uint16_t column, uint16_t xf) {
  return std::make_unique<TRKRecord>(rid::Rk, CellData(DataBytes, row, column, xf));
}

TCellVariant TRKRecord::GetValue() const {
  return RKToDouble(RK());
}

std::unique_ptr<TBoolErrRecord> TBoolErrRecord::CreateFromData(uint16_t row, uint16_t column,
                                                               uint16_t xf) {
  return std::make_unique<TBoolErrRecord>(rid::BoolErr, CellData(DataBytes, row, column, xf));
}

TCellVariant TBoolErrRecord::GetValue() const {
  if (!IsError()) return Data[6] != 0;
  return std::u16string(ErrorCodeText(Data[6]).value_or(u"#NULL!"));
}

void TBoolErrRecord::SetBoolean(bool value) {
  Data[6] = value ? 1 : 0;
  Data[7] = 0;
}

void TBoolErrRecord::SetError(std::u16string_view text) {
  const std::optional<uint8_t> code = ErrorTextCode(text);
  if (!code) RaiseInvalidCellErrorCode(text);
  Data[6] = *code;
  Data[7] = 1;
}

std::vector<std::unique_ptr<TCellRecord>> ExpandMultipleCells(const TBaseRecord& record) {
  const bool isRk = record.Id == rid::MulRk;
  const size_t step = isRk ? 6 : 2;
  const std::vector<uint8_t>& d = record.Data;
  if (d.size() < 6 + step || (d.size() - 6) % step != 0) RaiseRecordInvalid(record.Id);
  const uint16_t row = GetU16(d.data());
  const uint16_t first = GetU16(d.data() + 2);
  const size_t count = (d.size() - 6) / step;
  const uint16_t last = GetU16(d.data() + d.size() - 2);
  if (last > MaxColumn) RaiseInvalidColumn(last);
  if (last < first || last - first + 1u != count) RaiseRecordInvalid(record.Id);

  std::vector<std::unique_ptr<TCellRecord>> cells;
  cells.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = d.data() + 4 + i * step;
    const uint16_t column = static_cast<uint16_t>(first + i);
    if (isRk) {
      auto rk = TRKRecord::CreateFromData(row, column, GetU16(p));
      rk->SetRK(GetU32(p + 2));
      cells.push_back(std::move(rk));
    } else {
      cells.push_back(TBlankRecord::CreateFromData(row, column, GetU16(p)));
    }
  }
  return cells;
}

}  // namespace xls
