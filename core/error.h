// The one error type of the file layers. what() is the UTF-8 message text that
// the window shows in its error box and varnel-batch prints.
#pragma once

#include <stdexcept>

namespace core {

class EVarnelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace core
