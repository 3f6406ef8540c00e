// Builds small BIFF8 workbook streams record by record for tests, and lists
// the records of a stream (id and data) the plain way, headers only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cells/coding.h"
#include "xls/biff/record_ids.h"

namespace xls::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes U16(uint16_t v) {
  Bytes out;
  cells::AppendU16(out, v);
  return out;
}
inline Bytes U32(uint32_t v) {
  Bytes out;
  cells::AppendU32(out, v);
  return out;
}
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// A compressed string of Latin-1 text with a count of countBytes bytes.
inline Bytes Narrow(const std::string& text, int countBytes = 2) {
  Bytes out = countBytes == 1 ? Bytes{uint8_t(text.size())} : U16(uint16_t(text.size()));
  out.push_back(0);
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

struct TRecord {
  uint16_t Id;
  Bytes Data;
};

class TStreamBuilder {
 public:
  TStreamBuilder& Add(uint16_t id, const Bytes& data = {}) {
    Bytes head = Cat({U16(id), U16(uint16_t(data.size()))});
    bytes_.insert(bytes_.end(), head.begin(), head.end());
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  TStreamBuilder& Bof(uint16_t type) {
    return Add(rid::Bof, Cat({U16(0x0600), U16(type), Bytes(12)}));
  }
  TStreamBuilder& Eof() { return Add(rid::Eof); }
  // WINDOW1 with the active sheet and first visible tab 0, one selected tab.
  TStreamBuilder& Window1() {
    return Add(rid::Window1, Cat({U16(0), U16(0), U16(1000), U16(800), U16(0x38), U16(0), U16(0),
                                  U16(1), U16(600)}));
  }
  TStreamBuilder& BoundSheet(const std::string& name, uint16_t flags = 0) {
    return Add(rid::BoundSheet, Cat({U32(0), U16(flags), Narrow(name, 1)}));
  }
  TStreamBuilder& Window2(bool selected) {
    return Add(rid::Window2, Cat({U16(selected ? 0x06B6 : 0x04B6), Bytes(16)}));
  }
  // A sheet section with a WINDOW2 and the given records.
  TStreamBuilder& Sheet(bool selected, const std::vector<TRecord>& records = {}) {
    Bof(0x0010);
    for (const TRecord& r : records) Add(r.Id, r.Data);
    Window2(selected);
    return Eof();
  }
  operator const Bytes&() const { return bytes_; }

 private:
  Bytes bytes_;
};

inline TRecord LabelSst(uint16_t row, uint16_t col, uint32_t index) {
  return {rid::LabelSst, Cat({U16(row), U16(col), U16(15), U32(index)})};
}

// The records of a stream in order, by their headers alone.
inline std::vector<TRecord> Records(const Bytes& stream) {
  std::vector<TRecord> records;
  for (size_t at = 0; at + 4 <= stream.size();) {
    const uint16_t size = cells::GetU16(&stream[at + 2]);
    records.push_back({cells::GetU16(&stream[at]),
                       Bytes(stream.begin() + at + 4, stream.begin() + at + 4 + size)});
    at += 4 + size;
  }
  return records;
}

}  // namespace xls::testing
