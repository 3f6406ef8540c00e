// A cell's text, kept compact: one pointer to a heap block holding the length
// and the UTF-16 code units, or null for the empty text. A million-row table
// holds several million of these, so the handle stays eight bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

class TCellText {
 public:
  TCellText() = default;
  explicit TCellText(std::u16string_view text) { Assign(text); }
  TCellText(const TCellText& other) { Assign(other.View()); }
  TCellText(TCellText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  TCellText& operator=(const TCellText& other) {
    if (this != &other) Assign(other.View());
    return *this;
  }
  TCellText& operator=(TCellText&& other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~TCellText() { Release(); }

  std::u16string_view View() const {
    if (!block_) return {};
    return {reinterpret_cast<const char16_t*>(block_ + 1), *block_};
  }
  bool Empty() const { return block_ == nullptr; }
  void Assign(std::u16string_view text);

 private:
  void Release();
  uint32_t* block_ = nullptr;  // length, then the code units
};

}  // namespace core
