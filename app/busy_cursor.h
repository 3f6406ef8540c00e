// The busy cursor for the length of a command, restored on every way out.
#pragma once

#include "app/platform.h"

namespace app {

class TBusyCursor {
 public:
  explicit TBusyCursor(TPlatform& platform) : platform_(platform) { platform_.SetBusyCursor(true); }
  ~TBusyCursor() { platform_.SetBusyCursor(false); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

 private:
  TPlatform& platform_;
};

}  // namespace app
