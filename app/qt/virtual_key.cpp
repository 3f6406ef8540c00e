/*
 * Maps a Qt key code and its modifiers to a virtual-key number through a fixed order of checks,
 * returning at the first match. The order is keypad keys (only with the keypad modifier), then
 * digits and letters, function keys, named editing and navigation keys, punctuation, and last a
 * catch-all for other character keys. Because of this order, Key_Plus with the keypad modifier
 * gives 107, not the 187 it gives from the main keyboard.
 */
#include "app/qt/virtual_key.h"

namespace app {

namespace {

// Punctuation keys by the character they type, with the virtual-key number of
// the key that types it on a US keyboard.
int PunctuationKey(int qtKey) {
  // A shifted character and its unshifted character on the same key share one number. Shifted
  // digit-row symbols return the digit's code, so Key_Exclam gives '1' (49).
  switch (qtKey) {
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
      return 186;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
      return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less:
      return 188;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
      return 189;
    case Qt::Key_Period:
    case Qt::Key_Greater:
      return 190;
    case Qt::Key_Slash:
    case Qt::Key_Question:
      return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
      return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
      return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
      return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
      return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
      return 222;
    case Qt::Key_ParenRight:
      return '0';
    case Qt::Key_Exclam:
      return '1';
    case Qt::Key_At:
      return '2';
    case Qt::Key_NumberSign:
      return '3';
    case Qt::Key_Dollar:
      return '4';
    case Qt::Key_Percent:
      return '5';
    case Qt::Key_AsciiCircum:
      return '6';
    case Qt::Key_Ampersand:
      return '7';
    case Qt::Key_Asterisk:
      return '8';
    case Qt::Key_ParenLeft:
      return '9';
    default:
      return 0;
  }
}

// Keypad digits count up from 96, so Key_7 gives 96 + 7 = 103. Period and comma both give 110.
// Returns 0 for keys that are not on the keypad, so the caller falls through.
int KeypadKey(int qtKey) {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 96 + (qtKey - Qt::Key_0);
  switch (qtKey) {
    case Qt::Key_Asterisk:
      return 106;
    case Qt::Key_Plus:
      return 107;
    case Qt::Key_Minus:
      return 109;
    case Qt::Key_Period:
    case Qt::Key_Comma:
      return 110;
    case Qt::Key_Slash:
      return 111;
    default:
      return 0;
  }
}

}  // namespace

int VirtualKey(int qtKey, Qt::KeyboardModifiers modifiers) {
  if (modifiers & Qt::KeypadModifier) {
    // Only a nonzero result returns here. Keypad Enter is not in KeypadKey, so it falls through to
    // the switch below and gives 13.
    if (int key = KeypadKey(qtKey)) return key;
  }
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
    return qtKey;  // Qt uses the ASCII codes, as the virtual keys do
  // F1 gives 112, F2 gives 113, and so on up to F24, which gives 135.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
    // Shift+Tab arrives as Key_Backtab and gets the same number as Tab.
    case Qt::Key_Backtab:
      return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Pause:
      return 19;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Space:
      return 32;
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_End:
      return 35;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    case Qt::Key_Insert:
      return 45;
    case Qt::Key_Delete:
      return 46;
    default:
      break;
  }
  // Runs after the named keys, so Space has already returned 32 before punctuation is checked.
  if (int key = PunctuationKey(qtKey)) return key;
  // Any other key that types a character (yen sign, kana, accented letters):
  // the code of a key handled by an input method.
  if (qtKey > 0x7F && qtKey < Qt::Key_Escape) return 229;
  // Modifier presses such as Key_Shift lie above Key_Escape and match no table, so they end here.
  return 0;
}

}  // namespace app
