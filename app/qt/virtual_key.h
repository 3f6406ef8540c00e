// Qt key codes as the classic virtual-key numbers that TForm1::GridKeyDown
// expects (Insert 45, Delete 46, Down 40, character keys 48 and above).
#pragma once

#include <Qt>

namespace app {

// The virtual-key number of a Qt key, or 0 for a key that has none (modifier
// presses, system keys), which is not passed on.
int VirtualKey(int qtKey, Qt::KeyboardModifiers modifiers);

}  // namespace app
