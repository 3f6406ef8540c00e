/*
 * Checks VirtualKey against a table of sample keys with their modifiers, then sweeps every
 * printable ASCII code to check that each one maps to a character-key number.
 */
#include "app/qt/virtual_key.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// The cases cover keypad precedence (keypad Key_7 gives 103), letters keeping their code under
// Shift or Control, and modifier presses giving 0.
TEST(VirtualKeyTest, MapsQtKeysToTheCodesTheGridHandlerExpects) {
  struct TCase {
    int QtKey;
    Qt::KeyboardModifiers Modifiers;
    int Expected;
  };
  const TCase cases[] = {
      {Qt::Key_Insert, Qt::NoModifier, 45},     {Qt::Key_Delete, Qt::NoModifier, 46},
      {Qt::Key_Down, Qt::NoModifier, 40},       {Qt::Key_Up, Qt::NoModifier, 38},
      {Qt::Key_Return, Qt::NoModifier, 13},     {Qt::Key_Enter, Qt::KeypadModifier, 13},
      {Qt::Key_Tab, Qt::NoModifier, 9},         {Qt::Key_Escape, Qt::NoModifier, 27},
      {Qt::Key_Space, Qt::NoModifier, 32},      {Qt::Key_A, Qt::ShiftModifier, 'A'},
      {Qt::Key_Z, Qt::ControlModifier, 'Z'},    {Qt::Key_0, Qt::NoModifier, '0'},
      {Qt::Key_7, Qt::KeypadModifier, 103},     {Qt::Key_Plus, Qt::KeypadModifier, 107},
      {Qt::Key_F2, Qt::NoModifier, 113},        {Qt::Key_Minus, Qt::NoModifier, 189},
      {Qt::Key_Exclam, Qt::ShiftModifier, '1'}, {Qt::Key_yen, Qt::NoModifier, 229},
      {Qt::Key_Shift, Qt::ShiftModifier, 0},    {Qt::Key_Control, Qt::ControlModifier, 0},
  };
  // On a failure, the message shows the Qt key in hex.
  for (const TCase& c : cases)
    EXPECT_EQ(VirtualKey(c.QtKey, c.Modifiers), c.Expected) << "Qt key 0x" << std::hex << c.QtKey;
}

TEST(VirtualKeyTest, EveryKeyThatTypesACharacterCountsAsACharacterKey) {
  // The grid handler opens the editor for codes of 48 and more.
  for (int key = 0x21; key <= 0x7E; ++key) {
    // Key_A through Key_Z already cover the letters with the uppercase codes.
    if (key >= 0x61 && key <= 0x7A) continue;  // Qt has no codes of its own for small letters
    // For example, '!' (0x21) gives '1' (49) and '-' gives 189. Space is left out because its 32
    // is below 48.
    EXPECT_GE(VirtualKey(key, Qt::NoModifier), 48) << "character " << char(key);
  }
}

}  // namespace
}  // namespace app
