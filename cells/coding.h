// Little-endian fields inside byte blocks or appended to byte lists, IEEE
// doubles and RK numbers: the one place every layer of the .xls engine reads
// and writes numbers.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace cells {

inline uint16_t GetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t GetU32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void SetU16(uint8_t* p, uint16_t value) {
  p[0] = value & 0xFF;
  p[1] = value >> 8;
}
inline void SetU32(uint8_t* p, uint32_t value) {
  p[0] = value & 0xFF;
  p[1] = (value >> 8) & 0xFF;
  p[2] = (value >> 16) & 0xFF;
  p[3] = value >> 24;
}
inline uint64_t GetU64(const uint8_t* p) {
  return GetU32(p) | static_cast<uint64_t>(GetU32(p + 4)) << 32;
}
inline void SetU64(uint8_t* p, uint64_t value) {
  SetU32(p, static_cast<uint32_t>(value));
  SetU32(p + 4, static_cast<uint32_t>(value >> 32));
}
inline double GetDouble(const uint8_t* p) {
  uint64_t bits = GetU64(p);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
inline void SetDouble(uint8_t* p, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  SetU64(p, bits);
}

// The append forms: the field added at the end of a growing byte list.
inline void AppendU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
inline void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  AppendU16(out, static_cast<uint16_t>(value));
  AppendU16(out, static_cast<uint16_t>(value >> 16));
}
inline void AppendDouble(std::vector<uint8_t>& out, double value) {
  out.resize(out.size() + 8);
  SetDouble(out.data() + out.size() - 8, value);
}

// An RK number: bit 1 set means a signed 30-bit integer in the upper bits,
// else the upper 30 bits of a double whose low 34 bits are zero; bit 0 set
// means the value was multiplied by 100.
inline double RKToDouble(uint32_t rk) {
  double value;
  if (rk & 2) {
    value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return (rk & 1) ? value / 100 : value;
}

// The RK form of value when it has one: the double form is tried before the
// integer form, factor 1 before factor 100 (so 1.0 is 0x3FF00000 and 1.23 is
// 123.0 in the double form with bit 0 set). A form is taken only when it reads
// back as exactly the same double: x * 100 can round to a whole number whose
// hundredth is a neighbour of x, and such a number is stored as a double.
inline std::optional<uint32_t> DoubleToRK(double value) {
  uint64_t valueBits;
  std::memcpy(&valueBits, &value, sizeof valueBits);
  auto exact = [&](uint32_t rk) {
    const double back = RKToDouble(rk);
    uint64_t backBits;
    std::memcpy(&backBits, &back, sizeof backBits);
    return backBits == valueBits;
  };
  for (int factor : {1, 100}) {
    const uint32_t scaled = factor == 100 ? 1 : 0;
    const double y = static_cast<double>(static_cast<long double>(value) * factor);
    uint64_t bits;
    std::memcpy(&bits, &y, sizeof bits);
    if ((bits & 0x3FFFFFFFFull) == 0) {
      const uint32_t rk = static_cast<uint32_t>(bits >> 32) | scaled;
      if (exact(rk)) return rk;
    } else if (y == std::floor(y) && y >= -536870912.0 && y <= 536870911.0) {
      const uint32_t rk = (static_cast<uint32_t>(static_cast<int32_t>(y)) << 2) | 2 | scaled;
      if (exact(rk)) return rk;
    }
  }
  return std::nullopt;
}

}  // namespace cells
