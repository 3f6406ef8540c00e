// The column search bar's state as plain data: the window's logic changes it
// (TForm1's search actions) and the Qt search bar draws it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace app {

struct TSearchBar {
  bool Visible = false;
  std::u16string Text;
  bool ButtonsEnabled = false;      // find-next and find-previous: off while Text is empty
  bool NotFound = false;            // the text box is red: the last search from scratch failed
  std::optional<int> LastFoundRow;  // row of the remembered last found cell

  // Called after TForm1 changed any of the fields above.
  std::function<void()> OnChange;
};

}  // namespace app
