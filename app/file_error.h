// The file layers' errors as the window shows them: a Japanese sentence that
// names the file (and, for a formula, the cell and the part that failed),
// with the English original kept for the details and for varnel-batch.
#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "core/grid.h"
#include "text/delimited_reader.h"

namespace app {

class EFileError : public core::EVarnelError {
 public:
  // what() stays the English original.
  EFileError(const std::string& english, std::u16string japanese)
      : core::EVarnelError(english), japanese_(std::move(japanese)) {}
  const std::u16string& Japanese() const { return japanese_; }

 private:
  std::u16string japanese_;
};

// The Japanese sentence for an error raised while reading or writing the file
// `fileName` (bytes as the file system holds them; the sentence names its
// last component). A formula error takes the formula's text from `grid`.
std::u16string ReadErrorText(std::string_view english, std::string_view fileName);
std::u16string WriteErrorText(std::string_view english, std::string_view fileName,
                              const core::Grid& grid);
// The Japanese sentence for what reading delimited text warned of, naming the
// file and the line.
std::u16string ReadWarningText(const text::TReadWarning& warning, std::string_view fileName);

}  // namespace app
