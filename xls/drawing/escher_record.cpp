/*
 * Reads one Escher record, header and checked body, out of a byte span, finds a container's first
 * child of a given type, and writes record headers.
 */
#include "xls/drawing/escher_record.h"

#include "cells/coding.h"

namespace xls {

std::optional<TEscherRecord> ReadEscherRecord(std::span<const uint8_t> bytes, size_t offset) {
  // The offset test comes first so that bytes.size() - offset cannot wrap around when offset lies
  // past the end.
  if (offset > bytes.size() || bytes.size() - offset < escher::HeaderSize) return std::nullopt;
  const uint8_t* p = bytes.data() + offset;
  TEscherRecord record;
  const uint16_t verInst = cells::GetU16(p);
  record.Ver = verInst & 0xF;
  record.Inst = verInst >> 4;
  record.Type = cells::GetU16(p + 2);
  record.Offset = offset;
  const size_t remaining = bytes.size() - offset - escher::HeaderSize;
  size_t length = cells::GetU32(p + 4);
  // E.g. with 20 bytes and offset 4, 8 bytes remain after the header. A container claiming 100
  // gets an 8-byte body; an atom claiming 100 is not read.
  if (length > remaining) {
    if (!record.IsContainer()) return std::nullopt;
    length = remaining;
  }
  record.Body = bytes.subspan(offset + escher::HeaderSize, length);
  return record;
}

std::optional<TEscherRecord> FindEscherChild(std::span<const uint8_t> container, uint16_t type) {
  size_t offset = 0;
  while (std::optional<TEscherRecord> record = ReadEscherRecord(container, offset)) {
    if (record->Type == type) return record;
    // End() is at least 8 past Offset, so the scan always advances and stops at the first record
    // it cannot read.
    offset = record->End();
  }
  return std::nullopt;
}

void AppendEscherHeader(std::vector<uint8_t>& out, uint16_t ver, uint16_t inst, uint16_t type,
                        size_t length) {
  cells::AppendU16(out, static_cast<uint16_t>(ver | inst << 4));
  cells::AppendU16(out, type);
  cells::AppendU32(out, static_cast<uint32_t>(length));
}

}  // namespace xls
