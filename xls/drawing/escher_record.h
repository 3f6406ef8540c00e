// Office drawing (Escher) records: an 8-byte header (version in the low 4
// bits and instance in the high 12 bits of the first u16, the record type,
// the body length) followed by the body; a record of version 0xF is a
// container whose body is its child records laid end to end. Reading never
// trusts a length: every body is checked against what remains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace xls {

namespace escher {
inline constexpr uint16_t DggContainer = 0xF000;
inline constexpr uint16_t BStoreContainer = 0xF001;
inline constexpr uint16_t DgContainer = 0xF002;
inline constexpr uint16_t SpgrContainer = 0xF003;
inline constexpr uint16_t SpContainer = 0xF004;
inline constexpr uint16_t Dgg = 0xF006;
inline constexpr uint16_t Bse = 0xF007;
inline constexpr uint16_t Dg = 0xF008;
inline constexpr uint16_t Spgr = 0xF009;
inline constexpr uint16_t Sp = 0xF00A;
inline constexpr uint16_t Opt = 0xF00B;
inline constexpr uint16_t ClientTextbox = 0xF00D;
inline constexpr uint16_t ClientAnchor = 0xF010;
inline constexpr uint16_t ClientData = 0xF011;
inline constexpr uint16_t BlipFirst = 0xF018;
inline constexpr uint16_t BlipLast = 0xF117;
inline constexpr uint16_t SplitMenuColors = 0xF11E;
inline constexpr uint8_t ContainerVersion = 0xF;
inline constexpr size_t HeaderSize = 8;
}  // namespace escher

struct TEscherRecord {
  uint16_t Ver = 0, Inst = 0, Type = 0;
  size_t Offset = 0;              // of the header, within the bytes it was read from
  std::span<const uint8_t> Body;  // the body, cut to what the bytes hold for a container
  size_t End() const { return Offset + escher::HeaderSize + Body.size(); }
  bool IsContainer() const { return Ver == escher::ContainerVersion; }
};

// The record whose header starts at offset, or nothing when fewer than 8
// bytes remain or an atom's body runs past the end. A container that claims
// more than remains is cut to the end, so that the records it does hold are
// still read.
std::optional<TEscherRecord> ReadEscherRecord(std::span<const uint8_t> bytes, size_t offset);

// Appends a record header; the body of `length` bytes follows it.
void AppendEscherHeader(std::vector<uint8_t>& out, uint16_t ver, uint16_t inst, uint16_t type,
                        size_t length);

// Calls visit(record) for each record laid end to end in bytes, in order,
// until the bytes end or a record cannot be read.
template <class F>
void ForEachEscherRecord(std::span<const uint8_t> bytes, F&& visit) {
  size_t offset = 0;
  while (std::optional<TEscherRecord> record = ReadEscherRecord(bytes, offset)) {
    visit(*record);
    offset = record->End();
  }
}

// The first child of container of the given type, if any.
std::optional<TEscherRecord> FindEscherChild(std::span<const uint8_t> container, uint16_t type);

}  // namespace xls
