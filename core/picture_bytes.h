// TPictureBytes: a picture's bytes, held once however many cells, anchors,
// undo steps or copies show it. The bytes never change once held: every
// change (assign, resize) makes a buffer of its own, so that one holder never
// changes what another sees. Reads as a const std::vector<uint8_t>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace core {

class TPictureBytes {
 public:
  TPictureBytes() = default;
  TPictureBytes(std::vector<uint8_t> bytes)  // NOLINT: a vector is taken as it is
      : bytes_(bytes.empty() ? nullptr
                             : std::make_shared<const std::vector<uint8_t>>(std::move(bytes))) {}
  TPictureBytes(std::initializer_list<uint8_t> bytes) : TPictureBytes(std::vector<uint8_t>(bytes)) {}

  operator const std::vector<uint8_t>&() const { return bytes_ ? *bytes_ : Empty(); }
  const std::vector<uint8_t>& Bytes() const { return *this; }
  const uint8_t* data() const { return Bytes().data(); }
  size_t size() const { return bytes_ ? bytes_->size() : 0; }
  bool empty() const { return size() == 0; }
  std::vector<uint8_t>::const_iterator begin() const { return Bytes().begin(); }
  std::vector<uint8_t>::const_iterator end() const { return Bytes().end(); }

  template <class TIt>
  void assign(TIt first, TIt last) {
    *this = std::vector<uint8_t>(first, last);
  }
  void assign(size_t count, uint8_t value) { *this = std::vector<uint8_t>(count, value); }
  void resize(size_t count) {
    std::vector<uint8_t> bytes = Bytes();
    bytes.resize(count);
    *this = std::move(bytes);
  }

  friend bool operator==(const TPictureBytes& a, const TPictureBytes& b) {
    return a.bytes_ == b.bytes_ || a.Bytes() == b.Bytes();
  }
  friend bool operator==(const TPictureBytes& a, const std::vector<uint8_t>& b) {
    return a.Bytes() == b;
  }

 private:
  static const std::vector<uint8_t>& Empty() {
    static const std::vector<uint8_t> empty;
    return empty;
  }
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
};

}  // namespace core
