// A small list of strings with a delimited-text setter, as the main window's
// word list `SL` uses it: delimiter space, quote char ", strict delimiting off.
// It splits with the same routine as CountWords, so after
// SetDelimitedText(text) Count() equals what VisitWords finds in text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {

class TStringList {
 public:
  // Replaces the whole contents by the words of text; quoted words lose their
  // quotes and each doubled quote inside them becomes one.
  void SetDelimitedText(std::u16string_view text);

  int Count() const { return static_cast<int>(strings_.size()); }
  const std::u16string& operator[](int index) const { return strings_.at(index); }
  void Clear() { strings_.clear(); }

 private:
  std::vector<std::u16string> strings_;
};

}  // namespace core
